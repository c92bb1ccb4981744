// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

/**
 * A file name as the system gives it (command-line argument, directory entry): UTF-8 where the
 * bytes are UTF-8, and each other byte kept as the lone surrogate U+DC80 + (byte - 0x80), so
 * that encodeFileName gives the very same bytes back. Such a name shows as is except for those
 * bytes, and opens the file it names.
 */
QString decodeFileName(QByteArrayView bytes);

/** The bytes to hand to the system for `name`: UTF-8, each lone U+DC80-U+DCFF as its byte. */
QByteArray encodeFileName(const QString& name);
