// SPDX-License-Identifier: MIT
#pragma once

#include <QChar>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

inline constexpr char16_t TabChar = u'\t';

/** One separator the window offers: its item in the separator box and its names. */
struct SeparatorEntry {
    char16_t character;
    /** The item text of the separator box. */
    QLatin1StringView itemText;
    /** The name of the separator in use in messages (separatorDisplayName). */
    QLatin1StringView displayName;
    /** The word for it: the separator a correction switches to, and the command line's value. */
    QLatin1StringView word;
};

/** The separators in the order of the separator box's items; the index is the item index. */
inline constexpr std::array<SeparatorEntry, 3> Separators{{
    {TabChar, QLatin1StringView("[TAB]"), QLatin1StringView("[TAB]"), QLatin1StringView("TAB")},
    {u';', QLatin1StringView(";"), QLatin1StringView("semicolon"), QLatin1StringView("semicolon")},
    {u',', QLatin1StringView(","), QLatin1StringView("comma"), QLatin1StringView("comma")},
}};

/** The separator box's items, in order. */
QStringList separatorItemTexts();

/** The separator of the box's item `index`; no item (any other index) means TAB. */
QChar separatorAtIndex(int index);

/** The separator named by `word` without regard to case ("tab", "Semicolon"...), if any. */
std::optional<QChar> separatorForWord(const QString& word);

/** The separator for the text the separator box shows: "[TAB]" (or nothing) is TAB. */
QChar selectedSeparator(const QString& displayedText);

/** The separator's name in messages: "[TAB]", "semicolon", "comma", or the character itself. */
QString separatorDisplayName(QChar sep);
