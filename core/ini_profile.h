// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

/**
 * An INI file kept line by line: sections and keys are found without regard to case, blanks
 * around a value are not part of it, a written entry replaces its line in place or is added at
 * the end of its section (a new section at the end of the file), and every other line stays as
 * it was. Changes are made in memory and written in one go.
 */
class IniProfile {
public:
    /** Reads `path`; a missing or unreadable file gives an empty profile. */
    explicit IniProfile(const QString& path);

    /**
     * Why a file that is there could not be read (the text-file layer's message), or empty
     * when it was read or does not exist. Saving over such a file would lose what it holds.
     */
    const QString& readError() const { return m_readError; }
    /** Whether there was no file to read. */
    bool missing() const { return m_missing; }

    QString readString(const QString& section, const QString& key, const QString& fallback) const;
    void writeString(const QString& section, const QString& key, const QString& value);

    /**
     * Writes the whole file (CR LF, UTF-8), whole or not at all; throws AppError "Unable to
     * write to <path>" when it cannot.
     */
    void save() const;
    /** The file's lines as they stand, changes included. */
    const QStringList& lines() const { return m_lines; }

private:
    /** Index of the section's header line, or -1. */
    qsizetype findSection(const QString& section) const;
    /** Index of the key's line within the section starting after `header`, or -1. */
    qsizetype findKey(qsizetype header, const QString& key) const;
    /** One past the section's last line. */
    qsizetype sectionEnd(qsizetype header) const;

    QString m_path;
    QStringList m_lines;
    QString m_readError;
    bool m_missing = false;
};
