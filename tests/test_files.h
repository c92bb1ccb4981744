// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

/** A file of the project's examples/ folder. */
inline QString examplePath(const char* name) {
    return QStringLiteral(QUELBRIX_SOURCE_DIR "/examples/") + QLatin1String(name);
}

/** A file of the tests' fixtures folder. */
inline QString fixturePath(const char* name) {
    return QStringLiteral(QUELBRIX_SOURCE_DIR "/tests/fixtures/") + QLatin1String(name);
}

/** A file's bytes, or a text that names it when it cannot be read (so a comparison fails). */
inline QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing) ") + path.toUtf8();
}
