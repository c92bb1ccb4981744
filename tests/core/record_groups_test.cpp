// SPDX-License-Identifier: MIT
#include "codegen/record_groups.h"
#include "core/app_error.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Checks the settings for grouping records: escapes in the separator texts, the parsing of the
// group size, and the error raised when that size cannot be used.
TEST(RecordGroupsTest, EscapesGiveTabLineBreakAndBackslashOnly) {
    // An unknown escape, a capital letter after the backslash and a lone backslash at the end are
    // all left unchanged. In C:\temp\x the \t does become a tab, while \x stays.
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"", ""},
        {"plain, text", "plain, text"},
        {"\\t|\\n|\\\\", "\t|\r\n|\\"},
        {"},\\n", "},\r\n"},
        // A backslash pair is taken first: "\\n" is a backslash and an n.
        {"\\\\n", "\\n"},
        {"\\\\\\n", "\\\r\n"},
        {"C:\\temp\\x", "C:\temp\\x"},
        {"\\r \\q \\", "\\r \\q \\"},
        {"\\N\\T", "\\N\\T"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeGroupEscapes(QString::fromUtf8(c.text)), QString::fromUtf8(c.decoded))
            << c.text;
}

TEST(RecordGroupsTest, GroupSizeIsAWholeNumberOfZeroOrMore) {
    // A number too big for qint64 is not refused but lowered to this value, so a huge group size
    // still works as one.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    // Blanks around the digits and leading zeros are accepted. Signs, inner blanks and digits
    // outside ASCII are not, and an empty text gives no size instead of 0.
    const struct {
        const char* text;
        std::optional<qint64> size;
    } cases[] = {
        {"0", 0},
        {"1", 1},
        {" 1000 ", 1000},
        {"007", 7},
        {"9223372036854775807", largest},
        {"99999999999999999999999", largest},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-1", std::nullopt},
        {"+2", std::nullopt},
        {"2.5", std::nullopt},
        {"1e3", std::nullopt},
        {"1 000", std::nullopt},
        {"ten", std::nullopt},
        {"\xd9\xa3", std::nullopt}, // an Arabic-Indic three
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseGroupSize(QString::fromUtf8(c.text)), c.size) << c.text;
}

TEST(RecordGroupsTest, ABadSizeIsRefusedWithTheTextShownAndKeptShort) {
    RecordGroupSettings settings;
    settings.size = QStringLiteral("x2");
    try {
        // The caller supplies the message, and its %s receives the size exactly as it was typed.
        PrepareRecordGroups(settings, QStringLiteral("bad: \"%s\""));
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("bad: \"x2\""));
    }
    // A text this long must not fill the message: its first 255 characters are shown, followed by
    // three dots.
    settings.size = QString(100000, u'x');
    try {
        PrepareRecordGroups(settings, QStringLiteral("%s"));
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QString(255, u'x') + QStringLiteral("..."));
    }
}

} // namespace
