// SPDX-License-Identifier: MIT
#include "app/editor_fill.h"
#include "fake_dialogs.h"
#include "widgets/editor_text.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

using namespace window_driver;

namespace {

// Tests the text handling of the editors: paste and drop bring in plain text only, copy gives the
// exact characters, long lines stay whole, and EditorFill puts a large text in completely or not
// at all. This function builds the mixed content of markup, text and picture that the paste and
// drop tests share. Who calls it owns the object: setMimeData hands it to the clipboard, and the
// drop test keeps it in a unique_ptr until its events are done.
QMimeData* richClipboardContent() {
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<b>bold</b> <i>text</i>"));
    data->setText(QStringLiteral("bold text"));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    data->setImageData(picture);
    return data;
}

TEST(EditorTest, PasteInsertsPlainTextOnlyAndLeavesTheClipboardAsItWas) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QClipboard* clipboard = QApplication::clipboard();

    for (TRichEdit* editor : {richEdit(w, "RichEditRecords"), richEdit(w, "RichEditCodeTemplate"),
                              richEdit(w, "RichEditCode")}) {
        SCOPED_TRACE(editor->objectName().toStdString());
        // Filled anew for each editor, so a clipboard changed by one paste cannot spoil the check
        // of the next.
        clipboard->setMimeData(richClipboardContent());
        // An editor on a page that is not shown cannot take the focus, so its page comes to the
        // front first.
        pageControl(w, "PageControl1")->setCurrentWidget(editor->parentWidget());
        editor->setFocus();
        editor->setPlainText(QStringLiteral("[]"));
        editor->moveCursor(QTextCursor::Start);
        // The cursor now stands between the brackets, which shows that a paste goes in at the
        // cursor and keeps the text on both sides.
        editor->moveCursor(QTextCursor::Right);
        // Ctrl arrives as a key of its own before the V, as from a real keyboard, so the test also
        // covers what the editor does on that first key.
        QTest::keyPress(editor, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QTest::keyRelease(editor, Qt::Key_Control);
        // The other key for pasting. It has to take the same way, and the two pastes together give
        // "bold text" twice.
        QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
        EXPECT_EQ(editor->toPlainText(), QStringLiteral("[bold textbold text]"));
        // toPlainText cannot show formatting, so the document's HTML is searched for the weight
        // that bold text would have.
        EXPECT_FALSE(editor->document()->toHtml().contains(QLatin1String("font-weight:700")));
        const QMimeData* after = clipboard->mimeData();
        // Markup and picture are still offered, so the paste did not swap the clipboard's content
        // for plain text to get its result.
        EXPECT_TRUE(after->hasHtml());
        EXPECT_TRUE(after->hasImage());
        EXPECT_EQ(after->html(), QStringLiteral("<b>bold</b> <i>text</i>"));
    }
}

TEST(EditorTest, MarkupWithoutPlainTextIsInsertedAsItsText) {
    MainWindowFixture f;
    auto* data = new QMimeData;
    // No plain text is set, so the editor has to derive it: the tags go and &amp; becomes "&". The
    // clipboard takes the object over, so the test does not delete it.
    data->setHtml(QStringLiteral("<p>a &amp; <b>b</b></p>"));
    QApplication::clipboard()->setMimeData(data);
    richEdit(f.form, "RichEditCodeTemplate")->paste();
    EXPECT_EQ(richEdit(f.form, "RichEditCodeTemplate")->toPlainText(), QStringLiteral("a & b"));
}

TEST(EditorTest, DropInsertsPlainText) {
    MainWindowFixture f;
    TRichEdit* editor = richEdit(f.form, "RichEditCodeTemplate");
    f.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    showPage(f.form, "TabSheetTemplate");
    std::unique_ptr<QMimeData> data(richClipboardContent());
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // The viewport is the part of a text editor that receives drags. Enter and move are sent
    // before the drop, as the editor decides there whether it accepts the data.
    QApplication::sendEvent(editor->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &drop);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("bold text"));
}

TEST(EditorTest, CopyPutsTheExactCharactersOnTheClipboard) {
    MainWindowFixture f;
    TRichEdit* editor = richEdit(f.form, "RichEditCode");
    // The first gap is a no-break space, which QTextEdit's toPlainText turns into an ordinary one;
    // a copy made that way would fail here. The line break has to arrive as "\n", not as the
    // paragraph mark Qt uses inside a document.
    const QString text = QString::fromUtf8("a\u00a0b\nc\td");
    editor->setPlainText(text);
    editor->selectAll();
    editor->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasHtml());
}

TEST(EditorTest, LinesHaveNoLengthLimit) {
    MainWindowFixture f;
    const QString line(100000, QLatin1Char('v'));
    setRecords(f.form, QStringLiteral("ID\n") + line);
    EXPECT_EQ(editorLines(richEdit(f.form, "RichEditRecords")),
              (QStringList{QStringLiteral("ID"), line}));
}

TEST(EditorTest, AFillPutsTheWholeTextInOrNothingWhenCancelled) {
    QString lines;
    for (int i = 0; i < 40000; ++i)
        lines += QStringLiteral("line %1 of some code\n").arg(i);
    const QString oneLine(1 << 19, u'x'); // longer than a slice, without a line break
    for (const QString& text : {lines, oneLine}) {
        for (const bool replace : {true, false}) {
            SCOPED_TRACE(testing::Message() << "replace " << replace << ", " << text.size());
            // A new editor for each text and mode, so the undo steps of one case cannot reach into
            // the next.
            TRichEdit editor(nullptr);
            editor.setPlainText(QStringLiteral("old\n"));
            EditorFill fill(&editor, text, replace);
            qsizetype reported = 0;
            // Progress may stand still but never falls, and it counts in characters of the text.
            // The result true means that the whole text is in.
            EXPECT_TRUE(fill.run([&](qsizetype done, qsizetype total) {
                EXPECT_EQ(total, text.size());
                EXPECT_GE(done, reported);
                reported = done;
            }));
            EXPECT_EQ(reported, text.size());
            // Without replace the text goes behind what was there, so "old" and its line break
            // stay in front.
            EXPECT_EQ(editor.toPlainText(), replace ? text : QStringLiteral("old\n") + text);
            // One edit: Ctrl+Z takes an appended text back whole.
            if (!replace) {
                editor.undo();
                EXPECT_EQ(editor.toPlainText(), QStringLiteral("old\n"));
            }

            editor.setPlainText(QStringLiteral("old\n"));
            EditorFill cancelled(&editor, text, replace);
            // Cancelled from inside a progress report, when a part of the text may already be in.
            // The fill has to return false and leave the old text, both when it replaces and when
            // it appends.
            EXPECT_FALSE(cancelled.run([&](qsizetype, qsizetype) { cancelled.cancel(); }));
            EXPECT_EQ(editor.toPlainText(), QStringLiteral("old\n"));
        }
    }
}

} // namespace
