// SPDX-License-Identifier: MIT
#include "core/final_dot.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// Checks when a message gets a closing dot, judged by its last character alone.
TEST(FinalDotTest, OnlyAfterCharactersThatSortAfterIt) {
    // The slash (0x2F) lies just above the dot (0x2E) and gets one; ')', '!', the blank and the
    // dot itself do not. An empty text stays empty.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"File not found", "File not found."},
                 {"Done.", "Done."},
                 {"Stop!", "Stop!"},
                 {"(x)", "(x)"},
                 {"a/", "a/."},
                 {"ends with blank ", "ends with blank "},
                 {"", ""},
                 {"Zürich", "Zürich."},
                 {"1", "1."}};
    for (const auto& c : cases)
        EXPECT_EQ(withFinalDot(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

} // namespace
