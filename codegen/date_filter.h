// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

/** Whether `value` was a date in the plain format `in`, then written into `out` in `outFormat`. */
bool plainDateInto(QStringView value, const QString& in, const QString& outFormat, QString& out);
/** plainDateInto on UTF-8: the bytes written at the start of `out`, or -1. */
qsizetype plainDateInto(QByteArrayView value, const QString& in, const QString& outFormat,
                        QByteArray& out);

/** `value` read in the date format `in`, written in `out`; an empty value stays empty. */
QString convertDate(QStringView value, const QString& in, const QString& out);
