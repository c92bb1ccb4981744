// SPDX-License-Identifier: MIT
#pragma once

#include "core/final_dot.h"

#include <QString>
#include <functional>

class Dialogs;

/**
 * Runs a handler. An exception ends it and shows the error box (title, error icon, OK) with the
 * exception's message; nothing crosses Qt's event loop.
 */
void runGuarded(Dialogs& dialogs, const QString& title, const std::function<void()>& handler);
