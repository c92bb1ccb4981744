// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

/*
 * Cell values as the user sees them: numbers without spurious digits, dates and times of the
 * serial numbers spreadsheets keep.
 */

/** How a cell's number format shows its number. */
enum class NumberLook : unsigned char { Number, Date, DateTime, Time };

/** The look of a format code: a date or time when d, m, y, h or s stand outside quotes and []. */
NumberLook formatCodeLook(QStringView code);
/** The look of a built-in number format of .xlsx. */
NumberLook builtInFormatLook(int id);

/**
 * `number` (as a file writes it: "12", "0.10000000000000001", "1E-3") the shortest way that reads
 * back as the same double, with no exponent below 1e15. Text that is no number is kept as it is.
 */
void appendNumber(QByteArray& out, QByteArrayView number);

/** A serial day number (1900 or 1904 date system) as yyyy-MM-dd, with HH:mm:ss, or HH:mm:ss. */
void appendSerialDate(QByteArray& out, double serial, NumberLook look, bool date1904);

/** An ISO 8601 date or date and time ("2024-03-01T10:20:30.5") as yyyy-MM-dd [HH:mm:ss]. */
void appendIsoDateTime(QByteArray& out, QByteArrayView iso, NumberLook look);

/**
 * An ISO 8601 duration ("PT12H30M05S", "-PT1H", "P1DT2H") as HH:mm:ss, the hours in full
 * ("100:40:39", "-01:00:00"); false, with nothing written, when it is none or beyond 2^40 s.
 */
bool appendIsoDuration(QByteArray& out, QByteArrayView duration);
