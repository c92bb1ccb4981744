// SPDX-License-Identifier: MIT
#include "core/ini_profile.h"

#include "core/app_error.h"
#include "core/file_output.h"
#include "core/text_file.h"
#include "core/text_rules.h"

#include <optional>

namespace {

/** The section name when `line` is a section header. */
std::optional<QStringView> sectionName(const QString& line) {
    const QStringView t = trimmedBlanks(line);
    // The size test comes first so that a lone "[" is not taken as both brackets. "[]" passes and
    // gives an empty name.
    if (t.size() < 2 || t.front() != QLatin1Char('[') || t.back() != QLatin1Char(']'))
        return std::nullopt;
    // Blanks inside the brackets are dropped too, so "[ Window ]" is found as "Window".
    return trimmedBlanks(t.mid(1, t.size() - 2));
}

/** The key of an entry line, or nothing for comments, blanks and other lines. */
std::optional<QStringView> entryKey(const QString& line) {
    const QStringView t = trimmedBlanks(line);
    if (t.isEmpty() || t.front() == QLatin1Char(';'))
        return std::nullopt;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    // The key ends at the first "=", so "a=b=c" has the key "a" and readString() gives "b=c".
    return trimmedBlanks(t.left(eq));
}

} // namespace

IniProfile::IniProfile(const QString& path) : m_path(path) {
    try {
        TextFileReader reader(path);
        while (!reader.atEnd())
            m_lines << reader.readLine();
    } catch (const FileError& e) {
        m_lines.clear(); // every entry reads as missing
        // Only a file that does not exist counts as missing. Any other failure keeps its message,
        // so a caller can tell the two empty profiles apart before saving.
        if (e.code() == ENOENT)
            m_missing = true;
        else
            m_readError = e.message();
    }
}

// The first match wins: when a section name occurs twice, entries under the second header are
// neither read nor replaced.
qsizetype IniProfile::findSection(const QString& section) const {
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const auto name = sectionName(m_lines.at(i));
        if (name && name->compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Gives the index of the next header, or the number of lines when the section is the last one.
qsizetype IniProfile::sectionEnd(qsizetype header) const {
    qsizetype i = header + 1;
    while (i < m_lines.size() && !sectionName(m_lines.at(i)))
        ++i;
    return i;
}

qsizetype IniProfile::findKey(qsizetype header, const QString& key) const {
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const auto k = entryKey(m_lines.at(i));
        if (k && k->compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The fallback stands in for a missing section or key only; an entry with nothing after "=" gives
// an empty string.
QString IniProfile::readString(const QString& section, const QString& key,
                               const QString& fallback) const {
    const qsizetype header = findSection(section);
    const qsizetype line = header < 0 ? -1 : findKey(header, key);
    if (line < 0)
        return fallback;
    const QString& text = m_lines.at(line);
    // findKey() returns only lines that contain "=", so the search here cannot fail.
    return trimmedBlanks(QStringView(text).mid(text.indexOf(QLatin1Char('=')) + 1)).toString();
}

void IniProfile::writeString(const QString& section, const QString& key, const QString& value) {
    const QString entry = key + QLatin1Char('=') + value;
    qsizetype header = findSection(section);
    if (header < 0) {
        m_lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
        return;
    }
    const qsizetype line = findKey(header, key);
    if (line >= 0) {
        // The whole line is replaced, so the key takes the caller's spelling and any indentation
        // goes.
        m_lines[line] = entry;
        return;
    }
    // After the section's last non-blank line, so blank lines before the next section stay there.
    qsizetype at = sectionEnd(header);
    // With the header at 0, "a=1" at 1, a blank at 2 and the next header at 3, the entry goes in
    // at 2. The lower bound keeps it below the header when the section holds only blanks.
    while (at > header + 1 && trimmedBlanks(m_lines.at(at - 1)).isEmpty())
        --at;
    m_lines.insert(at, entry);
}

void IniProfile::save() const {
    // A failure never leaves half a file.
    saveWholeFile(m_path, textFileBytes(m_lines), SaveMessage::UnableToWrite);
}
