// SPDX-License-Identifier: MIT
#include "csv/separators.h"

// Looks separators up in the Separators table, from an index, a word or the shown text to the
// character, and from a character to its name. The searches take the first match, and a miss has
// its own fallback in each function.
QStringList separatorItemTexts() {
    QStringList items;
    for (const SeparatorEntry& s : Separators)
        items.append(s.itemText);
    return items;
}

QChar separatorAtIndex(int index) {
    return index >= 0 && index < int(Separators.size()) ? QChar(Separators[index].character)
                                                        : QChar(TabChar);
}

std::optional<QChar> separatorForWord(const QString& word) {
    for (const SeparatorEntry& s : Separators)
        if (word.compare(s.word, Qt::CaseInsensitive) == 0)
            return QChar(s.character);
    return std::nullopt;
}

QChar selectedSeparator(const QString& displayedText) {
    // The item text decides, case and all: only the exact "[TAB]" item means TAB.
    for (const SeparatorEntry& s : Separators)
        if (displayedText == s.itemText)
            return QChar(s.character);
    // Other text stands for its first UTF-16 unit: "|x" gives "|", and "[tab]" in lower case gives
    // "[".
    return displayedText.isEmpty() ? QChar(TabChar) : displayedText.at(0);
}

QString separatorDisplayName(QChar sep) {
    for (const SeparatorEntry& s : Separators)
        if (sep == QChar(s.character))
            return s.displayName;
    return QString(sep);
}
