// SPDX-License-Identifier: MIT
#pragma once

#include "core/ini_profile.h"

#include <QString>
#include <QStringList>
#include <optional>

/**
 * The window's options file: one section per kind of control, each entry keyed by the control's
 * name. An edit's text is stored between two backslashes, a check box or radio button as "1" or
 * "0", a combo box as its item index ("-1" for none). A read gives nothing for an entry that is
 * missing or not of its form, so the reader keeps its own default. Unknown lines stay as they are.
 */
class OptionsFile {
public:
    /** Reads `path`; a missing or unreadable file has no entries. */
    explicit OptionsFile(const QString& path);

    /** The edit's text: the stored value less its two outer characters, whatever they are. */
    std::optional<QString> edit(const QString& name) const;
    /** Any whole number other than 0 means ticked. */
    std::optional<bool> checkBox(const QString& name) const;
    /** Any whole number other than 0 means selected. */
    std::optional<bool> radioButton(const QString& name) const;
    /** The stored item index as it is, also when the box has no such item. */
    std::optional<int> comboBox(const QString& name) const;

    /** A folder the window's file questions start in, kept by `key`; stored like an edit. */
    std::optional<QString> folder(const QString& key) const;

    /**
     * A value of the main window's own place (size, position, page...), kept by `key` in a
     * section of its own that older files simply lack.
     */
    std::optional<QString> windowValue(const QString& key) const;
    /** The same read as a whole number. */
    std::optional<int> windowNumber(const QString& key) const;
    void setWindowValue(const QString& key, const QString& value);
    /**
     * The jobs opened or saved last, most recent first, as kept in a section of their own
     * ("Job1", "Job2"...; older files lack it and older versions keep it as it is).
     */
    QStringList recentJobs() const;
    /** Keeps `jobs` (at most RecentJobsKept), emptying the entries of those that fell off. */
    void setRecentJobs(const QStringList& jobs);
    static constexpr int RecentJobsKept = 8;

    void setEdit(const QString& name, const QString& text);
    void setFolder(const QString& key, const QString& path);
    void setCheckBox(const QString& name, bool checked);
    void setRadioButton(const QString& name, bool selected);
    void setComboBox(const QString& name, int index);

    /** Why a file that is there could not be read, or empty (see IniProfile::readError). */
    const QString& readError() const { return m_ini.readError(); }
    /** Whether there was no file to read. */
    bool missing() const { return m_ini.missing(); }

    /**
     * Writes the whole file; throws AppError "Unable to write to <path>" when it cannot (the old
     * file then stays).
     */
    void save() const;

private:
    std::optional<QString> wrapped(const QString& section, const QString& name) const;
    std::optional<int> number(const QString& section, const QString& name) const;

    IniProfile m_ini;
};

/** A whole number as the options file stores it: decimal, or hexadecimal after "0x". */
std::optional<int> parseOptionNumber(const QString& text);
