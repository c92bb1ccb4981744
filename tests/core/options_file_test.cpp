// SPDX-License-Identifier: MIT
#include "core/options_file.h"

#include "qstring_printer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace {

// Checks how the state of form controls is stored, one ini section for each kind of control, and
// read back as optional values. An empty optional means there is nothing usable in the file, which
// callers must keep apart from false, 0 or an empty text.
TEST(OptionsFileTest, WritesEachKindInItsSection) {
    TempDir dir;
    OptionsFile options(dir.path(QStringLiteral("q.ini")));
    options.setComboBox(QStringLiteral("ComboBoxDelimiter"), -1);
    options.setRadioButton(QStringLiteral("RadioButtonMemo"), false);
    // An edit's text is written between two backslashes, which keeps the trailing blank of ", "
    // from being lost at the end of the line.
    options.setEdit(QStringLiteral("EditSepAllFields"), QStringLiteral(", "));
    // An empty text is written as the two backslashes alone, so it reads back as an empty text and
    // not as a missing one.
    options.setEdit(QStringLiteral("EditFind2"), QString());
    options.setCheckBox(QStringLiteral("CheckBoxQuotes"), true);
    ASSERT_NO_THROW(options.save());
    EXPECT_EQ(dir.read(QStringLiteral("q.ini")),
              QByteArray("[OptionsCombobox]\r\nComboBoxDelimiter=-1\r\n"
                         "[Options_Radiobutton]\r\nRadioButtonMemo=0\r\n"
                         "[Options_Edit]\r\nEditSepAllFields=\\, \\\r\nEditFind2=\\\\\r\n"
                         "[Options_Checkbox]\r\nCheckBoxQuotes=1\r\n"));

    // What was written reads back, the edit's trailing blank included.
    const OptionsFile back(dir.path(QStringLiteral("q.ini")));
    EXPECT_EQ(back.comboBox(QStringLiteral("comboboxdelimiter")), -1);
    EXPECT_EQ(back.radioButton(QStringLiteral("RadioButtonMemo")), false);
    EXPECT_EQ(back.edit(QStringLiteral("EditSepAllFields")), QStringLiteral(", "));
    EXPECT_EQ(back.edit(QStringLiteral("EditFind2")), QString());
    EXPECT_EQ(back.checkBox(QStringLiteral("CheckBoxQuotes")), true);
    // Each kind reads only its own section.
    EXPECT_FALSE(back.checkBox(QStringLiteral("RadioButtonMemo")));
    // This asks whether the optional holds anything; a stored empty text would make the check
    // fail.
    EXPECT_FALSE(back.edit(QStringLiteral("Missing")));
}

TEST(OptionsFileTest, HandWrittenValues) {
    TempDir dir;
    const OptionsFile options(
        dir.write(QStringLiteral("q.ini"),
                  "[Options_Edit]\r\nA=abc\r\nB=x\r\nC=\r\n"
                  "[Options_Checkbox]\r\nTwo=2\r\nNeg=-1\r\nZero=0\r\nWord=yes\r\n"));
    // The first and last characters are cut off whatever they are: "abc" gives "b", and the single
    // "x" gives an empty text.
    EXPECT_EQ(options.edit(QStringLiteral("A")), QStringLiteral("b"));
    EXPECT_EQ(options.edit(QStringLiteral("B")), QString());
    EXPECT_FALSE(options.edit(QStringLiteral("C"))); // empty: the edit keeps its text
    EXPECT_EQ(options.checkBox(QStringLiteral("Two")), true);
    // Any number other than 0 counts as checked, a negative one too.
    EXPECT_EQ(options.checkBox(QStringLiteral("Neg")), true);
    EXPECT_EQ(options.checkBox(QStringLiteral("Zero")), false);
    // A word is no number, so the result is no value rather than false.
    EXPECT_FALSE(options.checkBox(QStringLiteral("Word")));
}

TEST(OptionsFileTest, NumbersAreDecimalOrHex) {
    // The whole text must be a number, so "12abc" has none. A sign is accepted before decimal
    // digits, not after the 0x prefix, and the prefix needs at least one digit.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"0", 0}, {"-1", -1}, {"17", 17},   {"0x1F", 31}, {"0X1f", 31}, {"12abc", {}},
        {"", {}}, {"0x", {}}, {"0x-1", {}}, {"0x+1", {}}, {"1.5", {}},  {"one", {}},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(parseOptionNumber(QString::fromLatin1(text)), number) << text;
}

} // namespace
