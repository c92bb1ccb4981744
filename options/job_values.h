// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// How a job file keeps one value on its line: as it is, between double quotes (taken as they
// are, no escapes) where blanks at its ends or a first quote would go, and escaped, between e"
// and ", only where neither would read back: a line break, a NUL or another control character
// but the tab, a byte of a file name that is not UTF-8 (decodeFileName), or a value that would
// read as an escaped one. Escapes: \\ \" \n \r \t \0 \xHH (HH beyond 7F: a file name's byte).

/**
 * The value that `raw` (the text after "=", blanks around it taken off) stands for: a
 * well-formed escaped value decoded, quotes around any other taken off, anything else as it is.
 */
QString jobValueOf(const QString& raw);

/** `value` as the line keeps it: jobValueOf gives it back, and it holds no line break. */
QString jobValueWritten(const QString& value);

/** `value` escaped, whether it needs it or not. */
QString jobValueEscaped(const QString& value);

/** Whether `raw` can stand on its line as it is and give `value` back. */
bool jobValueWritableAsIs(const QString& raw, const QString& value);
