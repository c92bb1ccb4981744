// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>

#include <optional>

/*
 * The plain shapes of typed values, on UTF-8 where every character they look for is one byte:
 * the column profile reads values by them, and sql(TYPE) writes literals by them.
 */

/** How many ASCII digits stand in `v` from `at` on. */
qsizetype digitsAt(QByteArrayView v, qsizetype at);
/** yyyy-MM-dd, a real day. */
bool isIsoDate(QByteArrayView v);
/** HH:mm, HH:mm:ss or HH:mm:ss.f (up to nine digits), a time of day. */
bool isIsoTime(QByteArrayView v);
/** A day and a time of it, between them a blank or a T. */
bool isIsoTimestamp(QByteArrayView v);
/** true, false, t, f, yes, no (letter case ignored): what a boolean column holds. */
bool isBooleanWord(QByteArrayView v);
/** Also y, n, on, off, 1, 0: what sql(boolean) takes; nothing for anything else. */
std::optional<bool> booleanOf(QByteArrayView v);
/** A sign, then digits. */
bool isWholeNumber(QByteArrayView v);
/** A sign, then digits with a decimal point among or before them. */
bool isDecimalNumber(QByteArrayView v);
/** A decimal number with an exponent or without one. */
bool isFloatNumber(QByteArrayView v);
