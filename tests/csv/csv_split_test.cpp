// SPDX-License-Identifier: MIT
#include "csv/csv_split.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// Runs splitCsvLine over a table of lines, each with its separator and expected fields, so that
// the table states the splitting rule by example.
struct SplitCase {
    const char16_t* line;
    char16_t sep;
    QStringList fields;
};

class SplitCsvLineTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCsvLineTest, SplitsAsTheRuleSays) {
    const SplitCase& c = GetParam();
    // The list starts filled so that a split that only appends fails: "a;b;c" must leave three
    // fields, not four.
    QStringList fields{QStringLiteral("left over from an earlier split")};
    splitCsvLine(QString::fromUtf16(c.line), fields, QChar(c.sep));
    EXPECT_EQ(fields, c.fields) << QString::fromUtf16(c.line).toStdString();
}

// A quote opens a field only as its first character, and the field ends at a quote directly before
// the separator or the line's end. So "ab" ;c stays open through the blank, takes the separator in
// and loses its last character c, giving ab" ; as one field. Doubled quotes stay doubled.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitCsvLineTest,
    testing::Values(
        SplitCase{u"a;b;c", u';', {"a", "b", "c"}}, SplitCase{u"a;;c;", u';', {"a", "", "c", ""}},
        SplitCase{u"", u';', {""}}, SplitCase{u"ID", u';', {"ID"}},
        SplitCase{u" a ; b ", u';', {" a ", " b "}}, SplitCase{u"\"x;y\";z", u';', {"x;y", "z"}},
        SplitCase{u"\"say \"\"hi\"\"\";2", u';', {"say \"\"hi\"\"", "2"}},
        SplitCase{u"\"\";x", u';', {"", "x"}}, SplitCase{u"\";x", u';', {"", "x"}},
        SplitCase{u" \"q\";r", u';', {" \"q\"", "r"}}, SplitCase{u"\"ab\" ;c", u';', {"ab\" ;"}},
        SplitCase{u"\"abc", u';', {"ab"}}, SplitCase{u"\"", u';', {""}},
        SplitCase{u"\"a\";", u';', {"a", ""}}, SplitCase{u"a;b;;", u'\t', {"a;b;;"}},
        SplitCase{u"a,b,c", u';', {"a,b,c"}},
        SplitCase{u"1\t\"x\ty\"\t\xe9", u'\t', {"1", "x\ty", QString(QChar(0xe9))}},
        // Without the closing quote the last character goes whole, even beyond U+FFFF.
        SplitCase{u"\"ab\U0001F600", u';', {"ab"}}, SplitCase{u"\"\U0001F600", u';', {""}},
        SplitCase{u"\"\U0001F600x", u';', {QString::fromUtf16(u"\U0001F600")}},
        SplitCase{u"\"a\U0001F600\";b", u';', {QString::fromUtf16(u"a\U0001F600"), "b"}}));

} // namespace
