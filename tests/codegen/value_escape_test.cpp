// SPDX-License-Identifier: MIT
#include "codegen/value_escape.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace {

TEST(ValueEscapeTest, EachModeEscapesItsCharactersAndLeavesLettersAlone) {
    // A hex escape takes in every hex digit after it, so the letter behind \x01 has to be one like
    // k, not a to f.
    const QString value = QString::fromUtf8("a&b<c>d\"e'f\\g\nh\ri\tj\x01k\x7f"
                                            "Zürich");
    const struct {
        ValueEscape mode;
        const char* escaped;
    } cases[] = {
        {ValueEscape::None, "a&b<c>d\"e'f\\g\nh\ri\tj\x01k\x7f"
                            "Zürich"},
        {ValueEscape::Html, "a&amp;b&lt;c&gt;d&quot;e&#39;f\\g\nh\ri\tj\x01k\x7f"
                            "Zürich"},
        {ValueEscape::Json, "a&b<c>d\\\"e'f\\\\g\\nh\\ri\\tj\\u0001k\x7f"
                            "Zürich"},
        {ValueEscape::C, "a&b<c>d\\\"e\\'f\\\\g\\nh\\ri\\tj\\u0001k\\u007fZürich"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        EXPECT_EQ(escapeValue(value, c.mode), QString::fromUtf8(c.escaped));
        EXPECT_EQ(needsEscape(value, c.mode), c.mode != ValueEscape::None);
        // ü lies beyond ASCII, yet no mode may count it as a character to escape.
        EXPECT_FALSE(needsEscape(QString::fromUtf8("Zürich 42"), c.mode));
    }
    EXPECT_EQ(escapeValue(QStringLiteral("\b\f"), ValueEscape::C), QStringLiteral("\\b\\f"));
    EXPECT_EQ(escapeValue(QStringLiteral("\b\f"), ValueEscape::Json),
              QStringLiteral("\\u0008\\u000c"));
}

TEST(ValueEscapeTest, NamesAndIndexes) {
    EXPECT_EQ(valueEscapeNamed(u"json"), ValueEscape::Json);
    EXPECT_EQ(valueEscapeNamed(u"c"), ValueEscape::C);
    EXPECT_FALSE(valueEscapeNamed(u"xml"));
    EXPECT_EQ(valueEscapeAt(1), ValueEscape::Html);
    // Four modes take indexes 0 to 3, so 4 is the first one refused.
    EXPECT_FALSE(valueEscapeAt(4));
    EXPECT_FALSE(valueEscapeAt(-1));
    // Every item of the window has the name that reads back as it, in the items' order.
    const QStringList names = valueEscapeNames();
    EXPECT_EQ(names, (QStringList{"none", "html", "json", "c"}));
    for (int i = 0; const auto mode = valueEscapeAt(i); ++i) {
        // Stops the test before names[i] could read past the list.
        ASSERT_LT(i, names.size());
        EXPECT_EQ(valueEscapeName(*mode), names[i]);
        EXPECT_EQ(valueEscapeNamed(names[i]), mode);
    }
}

} // namespace
