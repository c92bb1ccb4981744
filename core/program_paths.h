// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

/**
 * `programFile` with its extension (from the last dot of the file name on) replaced by
 * `extension` (given with its dot, e.g. ".ini"); a name without a dot gets it appended.
 */
QString fileBesideProgram(const QString& programFile, const QString& extension);

/**
 * The application title: the program file's name without its folder, cut at its first dot,
 * every letter after the first in lower case.
 */
QString applicationTitle(const QString& programFile);
