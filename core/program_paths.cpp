// SPDX-License-Identifier: MIT
#include "core/program_paths.h"

namespace {
qsizetype fileNameStart(const QString& path) {
    return path.lastIndexOf(QLatin1Char('/')) + 1;
}
} // namespace

QString fileBesideProgram(const QString& programFile, const QString& extension) {
    const qsizetype nameStart = fileNameStart(programFile);
    const qsizetype dot = programFile.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= nameStart ? programFile.left(dot) : programFile;
    return stem + extension;
}

QString applicationTitle(const QString& programFile) {
    QString name = programFile.mid(fileNameStart(programFile));
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}
