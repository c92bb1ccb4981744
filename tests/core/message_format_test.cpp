// SPDX-License-Identifier: MIT
#include "core/app_error.h"
#include "core/message_format.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

// Checks the filling of %s and %d from a list of arguments, and that a text and arguments that do
// not fit together raise an AppError.
TEST(MessageFormatTest, FillsPlaceholdersInOrder) {
    EXPECT_EQ(
        formatMessage(QStringLiteral("CSV separator seems to be ok.%sExtracted field names: %d"),
                      {lineBreak(), 3}),
        QStringLiteral("CSV separator seems to be ok.\r\nExtracted field names: 3"));
    // An inserted text is not searched again, so the argument "%d" stays as it is and -7 goes to
    // the next placeholder. "%%" gives one percent sign and uses no argument.
    EXPECT_EQ(formatMessage(QStringLiteral("%s-%s %d%%"),
                            {QStringLiteral("a"), QStringLiteral("%d"), -7}),
              QStringLiteral("a-%d -7%"));
    // Arguments left over are ignored, whereas too few are an error.
    EXPECT_EQ(formatMessage(QStringLiteral("no placeholders"), {QStringLiteral("extra")}),
              QStringLiteral("no placeholders"));
}

TEST(MessageFormatTest, PlaceholdersThatDoNotFitThrow) {
    // The argument's type must match the placeholder: nothing is converted between text and
    // number.
    const struct {
        const char* text;
        QVariantList args;
    } cases[] = {
        {"%s and %s", {QStringLiteral("one")}}, // too few arguments
        {"count %d", {QStringLiteral("text")}}, // text for a number
        {"name %s", {256}},                     // number for a text
        {"trailing %", {}},
        {"unknown %x", {1}},
    };
    for (const auto& c : cases)
        EXPECT_THROW(formatMessage(QString::fromUtf8(c.text), c.args), AppError) << c.text;
}
