// SPDX-License-Identifier: MIT
#include "core/options_file.h"
#include "options/option_table.h"

#include "core/temp_dir.h"
#include "qstring_printer.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Feeds small options files to readRunSettings and compares the result with what a case expects. A
// case holds the raw file bytes and a function that edits a default RunSettings, so it spells out
// just the fields that should move and an empty function means "still the defaults". The single
// test writes the bytes to a temporary file, reads them back and compares field by field, which
// also catches a setting that changed when it should not have.
struct SettingsCase {
    const char* name;
    QByteArray ini;
    std::function<void(RunSettings&)> expect; // applied to the defaults
};

TEST(ReadRunSettingsTest, ReadsWhatTheWindowSavedAndKeepsDefaultsForTheRest) {
    const SettingsCase cases[] = {
        {"no file content", "", [](RunSettings&) {}},
        {"the window's first save",
         "[OptionsCombobox]\r\nComboBoxDelimiter=0\r\n[Options_Edit]\r\nEditPrefixSuffix=\\@@\\\r\n"
         "EditFind1=\\'NULL'\\\r\nEditReplace1=\\NULL\\\r\nEditFind2=\\\\\r\nEditReplace2=\\\\\r\n"
         "[Options_Checkbox]\r\nCheckBoxTemplateComment=1\r\nCheckBoxQuotes=1\r\nCheckBoxCRLF=0\r\n"
         "CheckBoxReplace1=1\r\nCheckBoxReplace2=0\r\nCheckBoxReplace3=0\r\n",
         [](RunSettings&) {}},
        {"everything changed",
         "[OptionsCombobox]\r\nComboBoxDelimiter=2\r\n[Options_Edit]\r\nEditPrefixSuffix=\\##\\\r\n"
         "EditFind1=\\x\\\r\nEditReplace1=\\\\\r\nEditFind3=\\\"\"\\\r\nEditReplace3=\\&quot;\\\r\n"
         "[Options_Checkbox]\r\nCheckBoxTemplateComment=0\r\nCheckBoxQuotes=0\r\nCheckBoxCRLF=1\r\n"
         "CheckBoxReplace1=0\r\nCheckBoxReplace3=1\r\n",
         [](RunSettings& s) {
             // Separator item 2 is the comma, after TAB at 0 and the semicolon at 1.
             s.separator = QLatin1Char(',');
             s.prefixSuffix = QStringLiteral("##");
             s.templateComment = false;
             s.expansion.doubleQuotes = false;
             s.expansion.emptyLineAfter = true;
             s.expansion.rows[0] = {false, QStringLiteral("x"), QString()};
             s.expansion.rows[2] = {true, QStringLiteral("\"\""), QStringLiteral("&quot;")};
         }},
        {"names in any case, blanks around values, hex numbers",
         "[optionscombobox]\r\n  comboboxdelimiter = 0x1 \r\n[OPTIONS_EDIT]\r\n"
         "editprefixsuffix=  \\%\\  \r\n[options_checkbox]\r\ncheckboxquotes= 0\r\n",
         [](RunSettings& s) {
             s.separator = QLatin1Char(';');
             s.prefixSuffix = QStringLiteral("%");
             s.expansion.doubleQuotes = false;
         }},
        {"a separator the box does not hold selects nothing: TAB",
         "[OptionsCombobox]\r\nComboBoxDelimiter=3\r\n", [](RunSettings&) {}},
        {"a negative separator index too", "[OptionsCombobox]\r\nComboBoxDelimiter=-1\r\n",
         [](RunSettings&) {}},
        {"non-numbers count as missing",
         "[OptionsCombobox]\r\nComboBoxDelimiter=one\r\n[Options_Checkbox]\r\n"
         "CheckBoxTemplateComment=no\r\nCheckBoxReplace2=1x\r\n",
         [](RunSettings&) {}},
        {"any number but 0 ticks a box", "[Options_Checkbox]\r\nCheckBoxCRLF=-5\r\n",
         [](RunSettings& s) { s.expansion.emptyLineAfter = true; }},
        {"an empty value keeps the default, two characters give an empty text",
         "[Options_Edit]\r\nEditPrefixSuffix=\r\nEditFind1=\\\\\r\n",
         [](RunSettings& s) { s.expansion.rows[0].find.clear(); }},
        {"one character gives an empty text", "[Options_Edit]\r\nEditPrefixSuffix=x\r\n",
         [](RunSettings& s) { s.prefixSuffix.clear(); }},
        {"the outer characters are dropped whatever they are",
         "[Options_Edit]\r\nEditReplace1=<null>\r\n",
         [](RunSettings& s) { s.expansion.rows[0].replace = QStringLiteral("null"); }},
        {"the group texts, escapes kept for the run to decode",
         "[Options_Edit]\r\nEditBetweenRecords=\\,\\\r\nEditAfterLast=\\;\\n\\\r\n"
         "EditGroupHeader=\\INSERT INTO t VALUES\\\r\nEditGroupFooter=\\]\\\r\n"
         "EditGroupSize=\\1000\\\r\n",
         [](RunSettings& s) {
             s.groups = {QStringLiteral(","), QStringLiteral(";\\n"),
                         QStringLiteral("INSERT INTO t VALUES"), QStringLiteral("]"),
                         QStringLiteral("1000")};
         }},
        {"escaping, empty values as NULL and LF line ends",
         "[OptionsCombobox]\r\nComboBoxEscape=2\r\nComboBoxLineEnds=1\r\n[Options_Checkbox]\r\n"
         "CheckBoxEmptyNull=1\r\n",
         [](RunSettings& s) {
             // Item indexes map to enum values here: 2 in the escape box is Json and 1 in the
             // line-end box is Lf.
             s.expansion.escape = ValueEscape::Json;
             s.expansion.emptyAsNull = true;
             s.lineEnds = LineEnds::Lf;
         }},
        {"escape and line-end indexes beyond their boxes mean the first item",
         "[OptionsCombobox]\r\nComboBoxEscape=4\r\nComboBoxLineEnds=-1\r\n", [](RunSettings&) {}},
        {"other sections do not count", "[Elsewhere]\r\nComboBoxDelimiter=1\r\n",
         [](RunSettings&) {}},
    };
    TempDir dir;
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Expected values start from a new default object for each case, so edits made for one
        // case cannot leak into the next.
        RunSettings expected;
        c.expect(expected);
        const RunSettings s =
            readRunSettings(OptionsFile(dir.write(QStringLiteral("q.ini"), c.ini)));
        // Fields are compared one at a time so that a failure names the setting, and SCOPED_TRACE
        // adds the name of the case.
        EXPECT_EQ(s.separator, expected.separator);
        EXPECT_EQ(s.prefixSuffix, expected.prefixSuffix);
        EXPECT_EQ(s.templateComment, expected.templateComment);
        EXPECT_EQ(s.expansion.doubleQuotes, expected.expansion.doubleQuotes);
        EXPECT_EQ(s.expansion.emptyLineAfter, expected.expansion.emptyLineAfter);
        EXPECT_EQ(s.expansion.escape, expected.expansion.escape);
        EXPECT_EQ(s.expansion.emptyAsNull, expected.expansion.emptyAsNull);
        EXPECT_EQ(s.lineEnds, expected.lineEnds);
        // The index is printed because the three replacement rows share these checks. Index 0
        // stands for the entries ending in 1, such as EditFind1.
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(s.expansion.rows[i].enabled, expected.expansion.rows[i].enabled) << i;
            EXPECT_EQ(s.expansion.rows[i].find, expected.expansion.rows[i].find) << i;
            EXPECT_EQ(s.expansion.rows[i].replace, expected.expansion.rows[i].replace) << i;
        }
        EXPECT_EQ(s.groups.between, expected.groups.between);
        EXPECT_EQ(s.groups.afterLast, expected.groups.afterLast);
        EXPECT_EQ(s.groups.header, expected.groups.header);
        EXPECT_EQ(s.groups.footer, expected.groups.footer);
        EXPECT_EQ(s.groups.size, expected.groups.size);
    }
}

} // namespace
