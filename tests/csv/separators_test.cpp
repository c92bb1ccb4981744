// SPDX-License-Identifier: MIT
#include "csv/separators.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// Checks how a separator is found from the combo box text, an item index or a command word, and
// how it is named in messages.
TEST(SelectedSeparatorTest, TabItemOrFirstCharacter) {
    EXPECT_EQ(selectedSeparator(QStringLiteral("[TAB]")), QChar(u'\t'));
    EXPECT_EQ(selectedSeparator(QStringLiteral(";")), QChar(u';'));
    EXPECT_EQ(selectedSeparator(QStringLiteral(",")), QChar(u','));
    // The item text is matched with its case, so this is not the TAB item and its first character
    // counts.
    EXPECT_EQ(selectedSeparator(QStringLiteral("[tab]")), QChar(u'['));
    // No selection: the first item's separator.
    EXPECT_EQ(selectedSeparator(QString()), QChar(u'\t'));
}

TEST(SeparatorDisplayNameTest, NamesForMessages) {
    EXPECT_EQ(separatorDisplayName(u'\t'), QStringLiteral("[TAB]"));
    EXPECT_EQ(separatorDisplayName(u';'), QStringLiteral("semicolon"));
    EXPECT_EQ(separatorDisplayName(u','), QStringLiteral("comma"));
    EXPECT_EQ(separatorDisplayName(u'|'), QStringLiteral("|"));
}

TEST(SeparatorTableTest, ItemsIndexesAndWords) {
    EXPECT_EQ(separatorItemTexts(), (QStringList{"[TAB]", ";", ","}));
    // Indexes outside 0 to 2 fall back to the TAB, as no selection does.
    const std::pair<int, char16_t> indexes[] = {
        {0, u'\t'}, {1, u';'}, {2, u','}, {3, u'\t'}, {-1, u'\t'}};
    for (const auto& [index, sep] : indexes)
        EXPECT_EQ(separatorAtIndex(index), QChar(sep)) << index;
    // Words match in either case but only as a whole, and an item text such as "[TAB]" is not a
    // word.
    const std::pair<const char*, std::optional<char16_t>> words[] = {
        {"tab", u'\t'}, {"TAB", u'\t'}, {"Semicolon", u';'}, {"COMMA", u','}, {"[TAB]", {}},
        {";", {}},      {"", {}},       {"tabs", {}}};
    for (const auto& [word, sep] : words) {
        const auto found = separatorForWord(QString::fromLatin1(word));
        EXPECT_EQ(found.has_value(), sep.has_value()) << word;
        // Both must hold a value before either is read; a mismatch has already failed above.
        if (found && sep) {
            EXPECT_EQ(*found, QChar(*sep)) << word;
        }
    }
}

} // namespace
