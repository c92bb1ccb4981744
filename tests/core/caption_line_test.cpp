// SPDX-License-Identifier: MIT
#include "core/caption_line.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

// Pins how a tab-separated line becomes name, class name and caption, and how two component names
// are compared.
TEST(CaptionLineTest, SplitsAtTheFirstTwoTabs) {
    // A line needs two tabs: "\t\t" is accepted with three empty parts, "Label1\tTLabel" is
    // refused. Later tabs belong to the caption, so "a\tb\t" stays whole.
    const struct {
        const char* line;
        bool ok;
        const char* name;
        const char* className;
        const char* caption;
    } cases[] = {
        {"Form1\tTForm1\tCreate code from CSV data", true, "Form1", "TForm1",
         "Create code from CSV data"},
        {"Label1\tTLabel\t", true, "Label1", "TLabel", ""},
        {"Label1\tTLabel\ta\tb\t", true, "Label1", "TLabel", "a\tb\t"},
        {"\t\t", true, "", "", ""},
        {"Label1\tTLabel", false, "", "", ""},
        {"no tabs", false, "", "", ""},
    };
    for (const auto& c : cases) {
        const CaptionLine r = splitCaptionLine(QString::fromUtf8(c.line));
        EXPECT_EQ(r.ok, c.ok) << c.line;
        // For a refused line only ok is checked; the parts have no promised content.
        if (c.ok) {
            EXPECT_EQ(r.name, QString::fromUtf8(c.name));
            EXPECT_EQ(r.className, QString::fromUtf8(c.className));
            EXPECT_EQ(r.caption, QString::fromUtf8(c.caption));
        }
    }
}

TEST(CaptionLineTest, NamesMatchFoldingOnlyAToZ) {
    EXPECT_TRUE(sameComponentName(QStringLiteral("form1"), QStringLiteral("Form1")));
    EXPECT_TRUE(sameComponentName(QStringLiteral("BUTTONABOUT"), QStringLiteral("ButtonAbout")));
    // Case folding stops at ASCII, so an umlaut matches only itself.
    EXPECT_FALSE(sameComponentName(QString::fromUtf8("Ä"), QString::fromUtf8("ä")));
    // Names are not trimmed, and one trailing blank makes them differ.
    EXPECT_FALSE(sameComponentName(QStringLiteral("Form1 "), QStringLiteral("Form1")));
}
