// SPDX-License-Identifier: MIT
#include "core/program_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// Derives, from the program file's path, the application title and the places where its settings
// files live. The path helpers work on the text alone, with "/" as the separator. SettingsPlace
// looks at the disk once, when built, and keeps its choice in m_portable; file() and prepare()
// follow that choice, so a file that turns up later does not move the settings. captionFiles()
// lists candidates from both places whatever the choice was.
qsizetype fileNameStart(const QString& path) {
    // Without a slash lastIndexOf gives -1, so the start is 0 and the whole path counts as the
    // name.
    return path.lastIndexOf(QLatin1Char('/')) + 1;
}

/** What "make install" puts beside the bin folder; a build tree or a copied folder lacks it. */
const QString InstalledData = QStringLiteral("/../share/quelbrix");
} // namespace

QString fileBesideProgram(const QString& programFile, const QString& extension) {
    const qsizetype nameStart = fileNameStart(programFile);
    const qsizetype dot = programFile.lastIndexOf(QLatin1Char('.'));
    // A dot before the name belongs to a folder: "/opt/my.app/tool" with ".ini" becomes
    // "/opt/my.app/tool.ini", not "/opt/my.ini".
    const QString stem = dot >= nameStart ? programFile.left(dot) : programFile;
    return stem + extension;
}

QString applicationTitle(const QString& programFile) {
    QString name = programFile.mid(fileNameStart(programFile));
    // The first dot cuts here, the last one in fileBesideProgram: "TOOL.v2.bin" has the title
    // "Tool" but the options file "TOOL.v2.ini".
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

QString userConfigFolder() {
    // AppConfigLocation would follow the asking process's name, and quelbrix-gen is not Quelbrix.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quelbrix");
}

SettingsPlace::SettingsPlace(const QString& programFile, const QString& configFolder)
    : m_programFile(programFile), m_programFolder(QFileInfo(programFile).absolutePath()),
      m_configFolder(configFolder.isEmpty() ? userConfigFolder() : configFolder) {
    const bool filesBeside =
        QFileInfo::exists(fileBesideProgram(programFile, QStringLiteral(".ini"))) ||
        QFileInfo::exists(fileBesideProgram(programFile, QStringLiteral(".tpl")));
    // An installed program stays out of its bin folder even for a user who may write there.
    const bool installed = QFileInfo(m_programFolder + InstalledData).isDir();
    m_portable = filesBeside || (!installed && QFileInfo(m_programFolder).isWritable());
}

QString SettingsPlace::file(const QString& extension) const {
    if (m_portable)
        return fileBesideProgram(m_programFile, extension);
    return m_configFolder + QLatin1Char('/') +
           fileBesideProgram(m_programFile.mid(fileNameStart(m_programFile)), extension);
}

bool SettingsPlace::prepare() const {
    // mkpath also succeeds when the folder is already there, so this may be called before every
    // save.
    return m_portable || QDir().mkpath(m_configFolder);
}

QString SettingsPlace::installedTranslations() const {
    return QDir::cleanPath(m_programFolder + InstalledData + QStringLiteral("/translations"));
}

QStringList SettingsPlace::captionFiles(const QStringList& extensions,
                                        const QString& language) const {
    const QString name = m_programFile.mid(fileNameStart(m_programFile));
    QStringList files;
    // The candidates are not checked for existence; whoever opens them has to skip the missing
    // ones.
    for (const QString& extension : extensions)
        files << fileBesideProgram(m_programFile, extension);
    for (const QString& extension : extensions)
        files << m_configFolder + QLatin1Char('/') + fileBesideProgram(name, extension);
    if (!language.isEmpty() && QFileInfo(installedTranslations()).isDir())
        files << installedTranslations() + QLatin1Char('/') +
                     fileBesideProgram(name, QLatin1Char('.') + language);
    return files;
}
