// SPDX-License-Identifier: MIT
#pragma once
// Hand-made spreadsheet packages: a zip of the parts a test writes, written with QuaZip.

#include <QByteArray>
#include <QList>
#include <QString>
#include <quazip.h>
#include <quazipfile.h>
#include <utility>

/** A zip of `parts` (name, bytes) at `path`; returns `path`. */
inline QString writeZip(const QString& path, const QList<std::pair<QString, QByteArray>>& parts) {
    QuaZip zip(path);
    zip.open(QuaZip::mdCreate);
    for (const auto& [part, bytes] : parts) {
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(part));
        file.write(bytes);
        file.close();
    }
    zip.close();
    return path;
}
