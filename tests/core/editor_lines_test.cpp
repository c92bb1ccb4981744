// SPDX-License-Identifier: MIT
// The output editor's line-break rule, which saved code follows.

#include "core/editor_lines.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>
#include <utility>

namespace {

// Pins which characters end a line in the editor, how a text looks once the editor's lines are
// saved with CR LF, and the step that turns CR LF into LF beforehand.
TEST(EditorLinesTest, BreaksWhereThePlainTextEditorDoes) {
    // CR LF is one break, but LF CR is two, so "\n\r" gives three empty lines. U+2029, U+FDD0 and
    // U+FDD1 break as well, while U+2028 and the no-break space stay in the line.
    const std::pair<const char16_t*, QStringList> cases[] = {
        {u"", {""}},
        {u"a", {"a"}},
        {u"a\r\n", {"a", ""}},
        {u"a\r\r\nb", {"a", "", "b"}},
        {u"\n\r", {"", "", ""}},
        {u"a\u2029b\uFDD0c\uFDD1d", {"a", "b", "c", "d"}},
        {u"a\u2028b\u00A0\tc", {QString::fromUtf16(u"a\u2028b\u00A0\tc")}},
    };
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(splitEditorLines(QString::fromUtf16(text)), lines);
}

TEST(EditorLinesTest, SavedOutputHasOnlyCrLfBreaks) {
    // The output goes to the editor with CR LF made LF; the editor's lines are saved with CR LF.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"", u""},
        {u"a\r\nb\r\n", u"a\r\nb\r\n"},
        {u"a\rb\r\n", u"a\r\nb\r\n"},
        {u"a\nb\r\n", u"a\r\nb\r\n"},
        {u"x\r\r\n", u"x\r\n"},
        {u"x\r\r\r\n", u"x\r\n\r\n"},
        {u"x\r\n\n", u"x\r\n\r\n"},
        {u"a\u2029b\r\n", u"a\r\nb\r\n"},
        {u"a\uFDD0b\uFDD1c", u"a\r\nb\r\nc"},
        {u"a\u2028b\r\n", u"a\u2028b\r\n"},
    };
    // In "x\r\r\n" the CR LF first becomes LF, which leaves "x\r\n"; the editor sees one break
    // there, so one CR is lost. With one more CR two breaks remain.
    for (const auto& [output, saved] : cases) {
        const QString text = QString::fromUtf16(output);
        EXPECT_EQ(textAsEditorSaves(text), QString::fromUtf16(saved));
        // The check must be true exactly when saving would leave the text as it is.
        EXPECT_EQ(hasOnlyCrLfBreaks(text), text == QString::fromUtf16(saved));
    }
}

TEST(EditorLinesTest, CrLfBecomesLfInPlace) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"", u""},
        {u"a\r\nb\r\n", u"a\nb\n"},
        {u"\r\n\r\n", u"\n\n"},
        {u"a\rb\n", u"a\rb\n"},
        {u"x\r\r\n", u"x\r\n"},
        {u"x\r\n\n\r", u"x\n\n\r"},
    };
    for (const auto& [in, out] : cases) {
        QString text = QString::fromUtf16(in);
        // The replacement is a single pass: the "\r\n" that "x\r\r\n" turns into is not folded
        // again, and a lone CR is kept.
        crLfToLf(text);
        EXPECT_EQ(text, QString::fromUtf16(out));
    }
}

} // namespace
