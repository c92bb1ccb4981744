// SPDX-License-Identifier: MIT
#include "fake_dialogs.h"

#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

using namespace window_driver;

namespace {

// A failed ASSERT returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
// stop the test as well.
void showAndSettle(TForm1& w) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents();
}

/** How many whole lines the template editor shows now. */
int templateLines(const TForm1& w) {
    const TRichEdit* editor = richEdit(w, "RichEditCodeTemplate");
    // The document margin lies above and below the text, so it comes off twice. The division then
    // drops a line that is only partly visible: 100 pixels at a spacing of 16 give 6.
    const int text = editor->viewport()->height() - int(2 * editor->document()->documentMargin());
    return text / QFontMetrics(editor->font()).lineSpacing();
}

TEST(WindowPlaceTest, AFirstStartGivesTheTemplateFifteenLinesWhereTheScreenHasRoom) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    ASSERT_NO_FATAL_FAILURE(showAndSettle(w));
    const QRect screen = w.screen()->availableGeometry();
    // The frame geometry counts the title bar and borders too, so these must also fit on the
    // screen.
    EXPECT_TRUE(screen.contains(w.frameGeometry())) << w.width() << "x" << w.height();
    showPage(w, "TabSheetTemplate");
    QCoreApplication::processEvents();
    // Only a screen too low for it gives fewer, and then the window takes its height.
    if (templateLines(w) < 15)
        EXPECT_GE(w.frameGeometry().height(), screen.height() - 60);
    else
        EXPECT_GE(templateLines(w), 15);
    // The template's lines must not come from squeezing the preview to nothing.
    EXPECT_GT(richEdit(w, "RichEditPreview")->height(), 0);
}

TEST(WindowPlaceTest, SizePlacePageAndPreviewHeightComeBack) {
    MainWindowFixture f;
    {
        TForm1& w = *f.form;
        ASSERT_NO_FATAL_FAILURE(showAndSettle(w));
        // Takes the larger value in each direction: a minimum of 800x400 would give 800x420.
        w.resize(w.minimumSize().expandedTo(QSize(700, 420)));
        w.move(20, 30);
        showPage(w, "TabSheetTemplate");
        QCoreApplication::processEvents();
        auto* splitter = w.findChild<QSplitter*>();
        ASSERT_NE(splitter, nullptr);
        const int both = splitter->sizes().value(0) + splitter->sizes().value(1);
        // Keeps the sum, so 400 becomes 340 and 60.
        splitter->setSizes({both - 60, 60});
        showPage(w, "TabSheetGroups");
    }
    // The expected values are read back before closing, as the window or splitter may have
    // adjusted what was asked for.
    const QPoint place = f.form->pos();
    const QSize size = f.form->size();
    const QList<int> split = f.form->findChild<QSplitter*>()->sizes();
    f.close();
    const QByteArray ini = f.dir.read(QStringLiteral("Quelbrix.ini"));
    EXPECT_TRUE(ini.contains("[Window]\r\n")) << ini.toStdString();

    f.open();
    TForm1& w = *f.form;
    ASSERT_NO_FATAL_FAILURE(showAndSettle(w));
    EXPECT_EQ(w.size(), size);
    EXPECT_EQ(w.pos(), place);
    EXPECT_EQ(pageControl(w, "PageControl1")->currentWidget(), tabSheet(w, "TabSheetGroups"));
    // The split is compared once its page is in front and laid out again.
    showPage(w, "TabSheetTemplate");
    QCoreApplication::processEvents();
    EXPECT_EQ(w.findChild<QSplitter*>()->sizes(), split);
}

TEST(WindowPlaceTest, APlaceOffEveryScreenOrAHandEditedPageIsPutRight) {
    MainWindowFixture f;
    // Closing writes the window's section, so it comes before the file is replaced.
    f.close();
    f.dir.write(QStringLiteral("Quelbrix.ini"),
                "[Window]\r\nLeft=9000\r\nTop=-7000\r\nWidth=99999\r\nHeight=500\r\n"
                "Page=TabSheetMessages\r\n");
    f.open();
    TForm1& w = *f.form;
    ASSERT_NO_FATAL_FAILURE(showAndSettle(w));
    const QRect screen = w.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(w.frameGeometry()))
        << w.frameGeometry().x() << "," << w.frameGeometry().y() << " " << w.frameGeometry().width()
        << "x" << w.frameGeometry().height();
    // The page named in the file is not taken; TabSheetCSV is in front instead.
    EXPECT_EQ(pageControl(w, "PageControl1")->currentWidget(), tabSheet(w, "TabSheetCSV"));
}

} // namespace
