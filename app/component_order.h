// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

/**
 * The main window's component names in component order: the order in which the options file and
 * caption files list them, whichever part of the window creates them.
 */
QStringList mainWindowComponentOrder();
