// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

/** Whether `value` was a date in the plain format `in`, then written into `out` in `outFormat`. */
bool plainDateInto(QStringView value, const QString& in, const QString& outFormat, QString& out);
/** plainDateInto on UTF-8: the bytes written at the start of `out`, or -1. */
qsizetype plainDateInto(QByteArrayView value, const QString& in, const QString& outFormat,
                        QByteArray& out);

/** `value` read in the date format `in`, written in `out`; an empty value stays empty. */
QString convertDate(QStringView value, const QString& in, const QString& out);

/**
 * `when` written in `format` as QDateTime::toString (QDate::toString) writes it, in pieces of
 * about `pieceSize` characters: Qt's time grows with the square of a long format.
 */
QString formatDateTime(const QDateTime& when, QStringView format, qsizetype pieceSize = 64);
QString formatDate(const QDate& when, QStringView format, qsizetype pieceSize = 64);

// The filter date's functions, which its row in filterRows() names.
namespace valuefilters {

QStringView dateText(const ValueStep& step, QStringView value, QString& out);
std::optional<QByteArrayView> dateUtf8(const ValueStep& step, QByteArrayView utf8, QByteArray& out);
std::pair<qsizetype, qsizetype> dateGrowth(const ValueStep& step);

} // namespace valuefilters
