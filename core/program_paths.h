// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

/**
 * `programFile` with its extension (from the last dot of the file name on) replaced by
 * `extension` (given with its dot, e.g. ".ini"); a name without a dot gets it appended.
 */
QString fileBesideProgram(const QString& programFile, const QString& extension);

/**
 * The application title: the program file's name without its folder, cut at its first dot,
 * every letter after the first in lower case.
 */
QString applicationTitle(const QString& programFile);

/**
 * The folder where an installed program keeps the user's settings: "Quelbrix" in the user's
 * configuration folder (normally ~/.config/Quelbrix). It does not depend on the name of the
 * process that asks, so the window and quelbrix-gen agree.
 */
QString userConfigFolder();

/**
 * Where the options, template and caption files of one program file live.
 *
 * Portable use: when the options or template file lies beside the program file, or its folder
 * is writable, the files beside the program are used. An installed program (a "share/quelbrix"
 * folder beside its "bin" folder) or one in a folder the user may not write keeps them in the
 * configuration folder instead, under the same names.
 */
class SettingsPlace {
public:
    /** `configFolder` empty: userConfigFolder(). */
    explicit SettingsPlace(const QString& programFile, const QString& configFolder = QString());

    bool portable() const { return m_portable; }
    const QString& folder() const { return m_portable ? m_programFolder : m_configFolder; }

    /** The settings file with `extension` (".ini", ".tpl", ".en"): beside the program or in
     * the configuration folder. */
    QString file(const QString& extension) const;

    /** Creates the configuration folder when it is the place and missing; false on failure. */
    bool prepare() const;

    /**
     * Caption files in the order they are tried: beside the program, then in the configuration
     * folder, each with the extensions given; then the installed translation for `language`
     * (e.g. "de") when the program is installed.
     */
    QStringList captionFiles(const QStringList& extensions, const QString& language) const;

    /** The installed translations folder: share/quelbrix/translations beside the bin folder. */
    QString installedTranslations() const;

private:
    QString m_programFile;
    QString m_programFolder;
    QString m_configFolder;
    bool m_portable = true;
};
