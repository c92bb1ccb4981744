// SPDX-License-Identifier: MIT
#include "core/options_file.h"

namespace {

// The combo box's section has no underscore: files written so far spell it that way.
const QString EditSection = QStringLiteral("Options_Edit");
const QString CheckBoxSection = QStringLiteral("Options_Checkbox");
const QString RadioButtonSection = QStringLiteral("Options_Radiobutton");
const QString ComboBoxSection = QStringLiteral("OptionsCombobox");
const QString FolderSection = QStringLiteral("Options_Folders");
const QString WindowSection = QStringLiteral("Window");
const QString JobsSection = QStringLiteral("Jobs");

// Indexes count from 0 and the keys from 1: index 0 is "Job1".
QString recentJobKey(int index) {
    return QStringLiteral("Job%1").arg(index + 1);
}

/** Between backslashes, so blanks at either end survive the trimming read. */
QString wrap(const QString& text) {
    return QLatin1Char('\\') + text + QLatin1Char('\\');
}

QString flagText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// Nothing is returned for text that is not a number, the empty string included, which is how a
// missing entry comes out as no value.
std::optional<int> parseOptionNumber(const QString& t) {
    bool ok = false;
    int value = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = t.mid(2);
        // A sign or no digits at all after "0x" leaves ok false, so "0x-5" and "0x" give nothing.
        if (!digits.isEmpty() && !digits.startsWith(QLatin1Char('+')) &&
            !digits.startsWith(QLatin1Char('-')))
            value = int(digits.toUInt(&ok, 16));
    } else {
        value = t.toInt(&ok, 10);
    }
    return ok ? std::optional<int>(value) : std::nullopt;
}

OptionsFile::OptionsFile(const QString& path) : m_ini(path) {}

// Undoes wrap() by position, taking one character off each end. A missing entry and one with
// nothing after "=" both give no value, while two backslashes alone give an empty text that is
// present.
std::optional<QString> OptionsFile::wrapped(const QString& section, const QString& name) const {
    const QString value = m_ini.readString(section, name, QString());
    if (value.isEmpty())
        return std::nullopt;
    return value.mid(1, value.size() - 2);
}

std::optional<QString> OptionsFile::edit(const QString& name) const {
    return wrapped(EditSection, name);
}

std::optional<QString> OptionsFile::folder(const QString& key) const {
    return wrapped(FolderSection, key);
}

// Reads a missing entry as the empty string, which parseOptionNumber() turns into no value, so
// callers can keep their own default.
std::optional<int> OptionsFile::number(const QString& section, const QString& name) const {
    return parseOptionNumber(m_ini.readString(section, name, QString()));
}

std::optional<bool> OptionsFile::checkBox(const QString& name) const {
    const auto n = number(CheckBoxSection, name);
    // Any number but 0 means checked; no number stays distinct from unchecked.
    return n ? std::optional<bool>(*n != 0) : std::nullopt;
}

std::optional<bool> OptionsFile::radioButton(const QString& name) const {
    const auto n = number(RadioButtonSection, name);
    return n ? std::optional<bool>(*n != 0) : std::nullopt;
}

std::optional<int> OptionsFile::comboBox(const QString& name) const {
    return number(ComboBoxSection, name);
}

// Window values are stored without backslashes, so blanks at their ends are lost on reading and an
// empty value counts as missing.
std::optional<QString> OptionsFile::windowValue(const QString& key) const {
    const QString value = m_ini.readString(WindowSection, key, QString());
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

std::optional<int> OptionsFile::windowNumber(const QString& key) const {
    return number(WindowSection, key);
}

void OptionsFile::setWindowValue(const QString& key, const QString& value) {
    m_ini.writeString(WindowSection, key, value);
}

QStringList OptionsFile::recentJobs() const {
    QStringList jobs;
    for (int i = 0; i < RecentJobsKept; ++i) {
        const std::optional<QString> job = wrapped(JobsSection, recentJobKey(i));
        // Emptied slots are skipped and the rest move up: with "Job1" empty and "Job2" set, the
        // job of "Job2" comes first in the list.
        if (job && !job->isEmpty())
            jobs << *job;
    }
    return jobs;
}

// Rewrites the slots from the front of the list; jobs past RecentJobsKept are not stored.
void OptionsFile::setRecentJobs(const QStringList& jobs) {
    for (int i = 0; i < RecentJobsKept; ++i) {
        // value() gives an empty string past the end of the list, so slots left over from a longer
        // list are emptied below.
        const QString job = jobs.value(i);
        // An entry once written stays, emptied: the section keeps its shape from save to save.
        if (!job.isEmpty() || wrapped(JobsSection, recentJobKey(i)))
            m_ini.writeString(JobsSection, recentJobKey(i), job.isEmpty() ? QString() : wrap(job));
    }
}

// An empty text is written as two backslashes, so edit() gives it back as an empty text and not as
// a missing one.
void OptionsFile::setEdit(const QString& name, const QString& text) {
    m_ini.writeString(EditSection, name, wrap(text));
}

void OptionsFile::setFolder(const QString& key, const QString& path) {
    m_ini.writeString(FolderSection, key, wrap(path));
}

void OptionsFile::setCheckBox(const QString& name, bool checked) {
    m_ini.writeString(CheckBoxSection, name, flagText(checked));
}

void OptionsFile::setRadioButton(const QString& name, bool selected) {
    m_ini.writeString(RadioButtonSection, name, flagText(selected));
}

// Written in decimal, so a negative index such as -1 reads back unchanged through number().
void OptionsFile::setComboBox(const QString& name, int index) {
    m_ini.writeString(ComboBoxSection, name, QString::number(index));
}

// The setters change only the lines in memory; nothing reaches the disk before this call, which
// passes on the AppError of a failed write.
void OptionsFile::save() const {
    m_ini.save();
}
