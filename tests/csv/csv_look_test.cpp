// SPDX-License-Identifier: MIT
#include "csv/csv_look.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace {

TEST(CsvLookTest, SeparatorAndQuotedFieldsOfTheFirstLines) {
    // The flag is set where quotes protect something: a separator, a quote or a line break. Quotes
    // around plain values leave it off. In the case where even records win, semicolons give 3, 2
    // and 2 fields and commas 2, 2 and 2, so the comma is chosen.
    const struct {
        const char* label;
        QStringList lines;
        std::optional<QChar> separator;
        bool quotedFields;
    } cases[] = {
        {"a spreadsheet's comma file", {"ID,Name", "1,\"Miller, Ann\"", "2,Bo"}, u',', true},
        {"a doubled quote", {"ID,Name", "1,\"O\"\"Brien\""}, u',', true},
        {"a line break in quotes", {"ID;Note", "1;\"two", "lines\"", "2;x"}, u';', true},
        {"quotes around plain values", {"\"ID\",\"Name\"", "\"1\",\"Ann\""}, u',', false},
        {"tabs, commas inside values", {"ID\tPrice", "1\t2,50", "2\t3,10"}, u'\t', false},
        {"decimal commas with semicolons", {"ID;Price", "1;2,50", "2;3,10"}, u';', false},
        {"the header decides, records agree", {"a;b;c", "1;2;3", "4;5,5;6"}, u';', false},
        {"even records beat more fields in the header", {"a;b;c,d", "1;2,3", "4;5,6"}, u',', false},
        {"one column", {"Name", "Ann", "Bo"}, std::nullopt, false},
        {"nothing", {}, std::nullopt, false},
        {"a quote left open at the end is a record cut short",
         {"ID,Name", "1,Ann", "2,\"Bo"},
         u',',
         false},
        {"a quote inside an unquoted value is a character", {"ID,Size", "1,5\" disk"}, u',', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Both answers come from one call, and the trace above names the case for either check.
        const CsvLook look = lookAtLines(c.lines);
        EXPECT_EQ(look.separator, c.separator);
        EXPECT_EQ(look.quotedFields, c.quotedFields);
    }
}

TEST(CsvLookTest, FirstLinesStopAtTheirLimits) {
    // There are more short lines than wanted, so the line count is what stops the collecting.
    EditorLines many(QStringList(1000, QStringLiteral("a,b")));
    EXPECT_EQ(firstLines(many, LookLines, LookChars).size(), LookLines);
    // Here the character limit acts first: the wide line is cut to 1000 characters and the next
    // line is not taken.
    EditorLines wide(QStringList{QString(100000, u'x'), QStringLiteral("next")});
    const QStringList lines = firstLines(wide, LookLines, 1000);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first().size(), 1000);
}

} // namespace
