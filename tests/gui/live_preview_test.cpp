// SPDX-License-Identifier: MIT
#include "app/placeholder_highlighter.h"
#include "fake_dialogs.h"

#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

/** A little longer than the pause after the last change. */
constexpr int Settle = TForm1::LiveUpdateDelayMs + 100;

/** Types `text` key by key; a line break is the Return key. */
void type(QWidget* editor, const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, lines[i]);
    }
}

struct LiveWindow : MainWindowFixture {
    LiveWindow() {
        form->ComboBoxDelimiter->setCurrentIndex(1); // ";"
        form->show();
        form->PageControl1->setCurrentWidget(form->TabSheetCSV);
    }
    void typeRecords(const QString& text) {
        form->PageControl1->setCurrentWidget(form->TabSheetCSV);
        form->RichEditRecords->setFocus();
        type(form->RichEditRecords, text);
    }
    void typeTemplate(const QString& text) {
        form->PageControl1->setCurrentWidget(form->TabSheetTemplate);
        form->RichEditCodeTemplate->setFocus();
        type(form->RichEditCodeTemplate, text);
    }
    void settle() { QTest::qWait(Settle); }
};

enum class Look { Known, Unknown, OpenMark };

/** One highlighted piece of a template line. */
struct Range {
    int line;
    int start;
    int length;
    Look look;
    bool operator==(const Range&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Range& r) {
    const char* looks[] = {"known", "unknown", "open mark"};
    return os << "{line " << r.line << ", " << r.start << "+" << r.length << " "
              << looks[int(r.look)] << "}";
}

/** The highlighted pieces of every line, told apart by their looks. */
std::vector<Range> highlights(const QPlainTextEdit* editor) {
    std::vector<Range> out;
    for (QTextBlock b = editor->document()->firstBlock(); b.isValid(); b = b.next()) {
        for (const QTextLayout::FormatRange& f : b.layout()->formats()) {
            Look look = Look::Unknown;
            if (f.format == PlaceholderHighlighter::knownFormat())
                look = Look::Known;
            else if (f.format == PlaceholderHighlighter::openMarkFormat())
                look = Look::OpenMark;
            else
                EXPECT_EQ(f.format, PlaceholderHighlighter::unknownFormat());
            out.push_back({b.blockNumber(), f.start, f.length, look});
        }
    }
    return out;
}

TEST(PlaceholderHighlightTest, TypedPlaceholdersShowWhetherTheHeaderHasThem) {
    LiveWindow w;
    w.typeRecords(QStringLiteral("ID;Name\n1;Ann"));
    w.typeTemplate(QStringLiteral("x @@id@@ @@Nope@@ @@@@ @@ Name@@ @@NAME"));
    w.settle();
    EXPECT_EQ(highlights(w.form->RichEditCodeTemplate),
              (std::vector<Range>{{0, 2, 6, Look::Known},     // matched as the run matches names
                                  {0, 9, 8, Look::Unknown},   // not in the header
                                  {0, 23, 9, Look::Unknown},  // the blank is part of the name
                                  {0, 33, 2, Look::OpenMark}, // never closed
                                  {0, 35, 4, Look::Unknown}}));
    // "@@@@" is an empty name, which the run leaves alone: not marked.

    // Another header: the same template is read again.
    w.form->ComboBoxDelimiter->setCurrentIndex(2); // ",": the header is one name "ID;Name"
    w.settle();
    EXPECT_EQ(highlights(w.form->RichEditCodeTemplate)[0].look, Look::Unknown);
    // Another prefix/suffix.
    w.form->ComboBoxDelimiter->setCurrentIndex(1);
    w.form->EditPrefixSuffix->setText(QStringLiteral("$"));
    w.settle();
    EXPECT_TRUE(highlights(w.form->RichEditCodeTemplate).empty());
}

TEST(PlaceholderHighlightTest, PlaceholdersAcrossLinesPairAsTheRunPairsThem) {
    LiveWindow w;
    w.typeRecords(QStringLiteral("ID;NAME"));
    // The run reads "ID", line break, "b " as one name, then a line break as the next, and
    // finds the last mark unclosed.
    w.typeTemplate(QStringLiteral("a @@ID\nb @@NAME@@\n@@ID@@"));
    w.settle();
    EXPECT_EQ(highlights(w.form->RichEditCodeTemplate),
              (std::vector<Range>{{0, 2, 2, Look::OpenMark},
                                  {0, 4, 2, Look::Unknown},
                                  {1, 0, 4, Look::Unknown},
                                  {1, 8, 2, Look::OpenMark},
                                  {2, 0, 2, Look::Unknown},
                                  {2, 4, 2, Look::OpenMark}}));
    // Closing the first line's placeholder there puts every later mark back in its pair.
    QTextCursor c(w.form->RichEditCodeTemplate->document()->firstBlock());
    c.movePosition(QTextCursor::EndOfBlock);
    w.form->RichEditCodeTemplate->setTextCursor(c);
    QTest::keyClicks(w.form->RichEditCodeTemplate, QStringLiteral("@@"));
    EXPECT_EQ(highlights(w.form->RichEditCodeTemplate),
              (std::vector<Range>{
                  {0, 2, 6, Look::Known}, {1, 2, 8, Look::Known}, {2, 0, 6, Look::Known}}));
}

TEST(PlaceholderHighlightTest, TheTextItsUndoAndTheSavedTemplateStayAsTheyAre) {
    LiveWindow w;
    w.typeTemplate(QStringLiteral("(@@ID@@, @@X)"));
    QTextDocument* doc = w.form->RichEditCodeTemplate->document();
    const int undoSteps = doc->availableUndoSteps();
    doc->setModified(false);
    w.typeRecords(QStringLiteral("ID"));
    w.settle(); // the header changes: the whole template is highlighted again
    EXPECT_EQ(highlights(w.form->RichEditCodeTemplate).front().look, Look::Known);
    EXPECT_EQ(doc->availableUndoSteps(), undoSteps);
    EXPECT_FALSE(doc->isModified());
    EXPECT_EQ(w.form->RichEditCodeTemplate->toPlainText(), QStringLiteral("(@@ID@@, @@X)"));
    w.close();
    EXPECT_EQ(w.dir.read(QStringLiteral("Quelbrix.tpl")), QByteArray("(@@ID@@, @@X)"));
}

TEST(PlaceholderHighlightTest, FileModeTakesTheNamesFromTheFilesFirstLine) {
    LiveWindow w;
    w.dir.write(QStringLiteral("in.csv"), "CITY;ZIP\r\nBern;3000\r\n");
    w.form->EditFileName->setText(w.dir.path(QStringLiteral("in.csv")));
    w.form->RadioButtonFile->setChecked(true);
    w.typeTemplate(QStringLiteral("@@zip@@ @@ID@@"));
    w.settle();
    const std::vector<Range> h = highlights(w.form->RichEditCodeTemplate);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].look, Look::Known);
    EXPECT_EQ(h[1].look, Look::Unknown);
    // A file that cannot be read has no names at all.
    w.form->EditFileName->setText(w.dir.path(QStringLiteral("missing.csv")));
    w.settle();
    EXPECT_EQ(highlights(w.form->RichEditCodeTemplate)[0].look, Look::Unknown);
}

} // namespace
