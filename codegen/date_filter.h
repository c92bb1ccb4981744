// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

/** A code unit of text, or a byte of UTF-8 (which holds the same ASCII characters). */
inline char16_t unitAt(QStringView v, qsizetype i) {
    return v[i].unicode();
}
inline char16_t unitAt(QByteArrayView v, qsizetype i) {
    return static_cast<unsigned char>(v[i]);
}

/**
 * A UTF-8 buffer of at least `size` bytes. Buffers between steps only grow, so that a value
 * costs no resize (the steps return views of the bytes they wrote).
 */
char* roomFor(QByteArray& buffer, qsizetype size);

/** Whether `value` was a date in the plain format `in`, then written into `out` in `outFormat`. */
bool plainDateInto(QStringView value, const QString& in, const QString& outFormat, QString& out);
/** plainDateInto on UTF-8: the bytes written at the start of `out`, or -1. */
qsizetype plainDateInto(QByteArrayView value, const QString& in, const QString& outFormat,
                        QByteArray& out);

/** `value` read in the date format `in`, written in `out`; an empty value stays empty. */
QString convertDate(QStringView value, const QString& in, const QString& out);
