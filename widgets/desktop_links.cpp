// SPDX-License-Identifier: MIT
#include "widgets/desktop_links.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {
// Answers the program's link requests with Linux desktop services while keeping Windows-style keys
// and result codes: 42 stands for success and 2 for failure, on either side of the ShellExecute
// limit of 32. Finding the HTML program takes two queries, first .htm for a desktop entry's name,
// then that name with the command suffix for its command line.
constexpr int Started = 42;
constexpr int NotFound = 2; // the classic "file not found"
const QString CommandSuffix = QStringLiteral("\\shell\\Open\\command");

QString desktopEntryCommand(const QString& entry) {
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // The first Exec line wins; "Exec=firefox %u" gives "firefox %u", since the prefix is five
        // characters long.
        if (line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    }
    return {};
}
} // namespace

int DesktopLinks::shellOpen(const QString& link) {
    // A bare host name ("example.org") is a web address, as the desktop user means it.
    return QDesktopServices::openUrl(QUrl::fromUserInput(link)) ? Started : NotFound;
}

std::optional<QString> DesktopLinks::queryAssociation(const QString& key) {
    if (key.endsWith(CommandSuffix)) {
        // "firefox.desktop\shell\Open\command" is cut to "firefox.desktop", the file to locate.
        const QString command = desktopEntryCommand(key.chopped(CommandSuffix.size()));
        return command.isEmpty() ? std::nullopt : std::optional<QString>(command);
    }
    if (key.compare(QLatin1String(".htm"), Qt::CaseInsensitive) != 0 &&
        key.compare(QLatin1String(".html"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    // A query tool that is not installed, takes over three seconds or fails counts as no
    // association.
    if (!query.waitForFinished(3000) || query.exitCode() != 0)
        return std::nullopt;
    const QString entry = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    return entry.isEmpty() ? std::nullopt : std::optional<QString>(entry);
}

int DesktopLinks::findExecutable(const QString& command, QString& program) {
    QString name = command;
    // A command cut out of a quoted one may still start with its opening quote, which is no part
    // of the path.
    if (name.startsWith(QLatin1Char('"')))
        name.remove(0, 1);
    const QFileInfo info(name);
    program = info.isAbsolute() ? (info.isExecutable() ? info.filePath() : QString())
                                : QStandardPaths::findExecutable(name);
    return program.isEmpty() ? NotFound : Started;
}

int DesktopLinks::startProgram(const QString& program, const QString& argument) {
    // As a list element the argument reaches the program whole, blanks included.
    return QProcess::startDetached(program, {argument}) ? Started : NotFound;
}
