// SPDX-License-Identifier: MIT
#include "fake_dialogs.h"

#include <QApplication>
#include <QKeySequence>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <map>

using namespace window_driver;

namespace {

// Drives the real main window through QTest key clicks and wheel events and checks where the page,
// the focus and the check boxes end up. Each test builds its own MainWindowFixture, so no state
// passes between tests; the ones that depend on focus first call showActive, then pick a page with
// showPage before sending keys. The mnemonic collision test sends no keys: it compares the
// captions collected by captionedOnPage, once with the window's own captions and once with the
// German ones.
const char* const GermanCaptions = QUELBRIX_SOURCE_DIR "/translations/Quelbrix.de";

void showActive(TForm1& w) {
    w.show();
    // Keyboard focus needs an active window: without one QApplication::focusWidget() can be null,
    // and the tests send many of their keys to it.
    QApplication::setActiveWindow(&w);
    // A failed ASSERT leaves only this helper, not the test that called it, which is why callers
    // wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

std::string pageName(const TForm1& w) {
    return pageControl(w, "PageControl1")->currentWidget()->objectName().toStdString();
}

TEST(KeyboardTest, NoKeyOrWheelEverShowsTheMessagePage) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    ASSERT_NO_FATAL_FAILURE(showActive(w));
    QTabBar* tabs = pageControl(w, "PageControl1")->tabBar();

    // Ctrl+Tab and Ctrl+Shift+Tab where every control leaves them (the page control), each
    // twice round; the arrows on the focused tab bar, which stop at the ends.
    const std::vector<std::string> forward{"TabSheetTemplate", "TabSheetGenerateCode",
                                           "TabSheetGroups", "TabSheetColumns", "TabSheetCSV"};
    // Both lists start from TabSheetCSV, so going backward the first press already wraps round to
    // TabSheetColumns.
    const std::vector<std::string> backward{"TabSheetColumns", "TabSheetGroups",
                                            "TabSheetGenerateCode", "TabSheetTemplate",
                                            "TabSheetCSV"};
    const struct {
        const char* label;
        QWidget* target;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Presses in the first round only; the loop below sends twice as many.
        int presses;
        bool roundAbout; // past the last page to the first again
        // The page expected after each press of the first round, so its size must equal presses.
        std::vector<std::string> pages;
    } ways[] = {
        {"Ctrl+Tab", pageControl(w, "PageControl1"), Qt::Key_Tab, Qt::ControlModifier, 5, true,
         forward},
        {"Ctrl+Shift+Tab", pageControl(w, "PageControl1"), Qt::Key_Backtab,
         Qt::ControlModifier | Qt::ShiftModifier, 5, true, backward},
        {"Right on the tab bar",
         tabs,
         Qt::Key_Right,
         Qt::NoModifier,
         4,
         false,
         {"TabSheetTemplate", "TabSheetGenerateCode", "TabSheetGroups", "TabSheetColumns"}},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.label);
        // Each way has to start on the CSV page, because the expected lists count from there.
        showPage(w, "TabSheetCSV");
        way.target->setFocus();
        std::vector<std::string> seen;
        for (int i = 0; i < way.presses * 2; ++i) {
            QTest::keyClick(way.target, way.key, way.modifiers);
            seen.push_back(pageName(w));
        }
        std::vector<std::string> expected = way.pages;
        // Second round: Ctrl+Tab has 5 presses, so i runs from 5 to 9 and i % 5 repeats pages 0 to
        // 4. Right has 4, so its last four presses must all stay on TabSheetColumns.
        for (int i = way.presses; i < way.presses * 2; ++i)
            expected.push_back(way.roundAbout ? way.pages[size_t(i % way.presses)]
                                              : way.pages.back());
        EXPECT_EQ(seen, expected);
    }
    // And back from the last page with the left arrow.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(tabs, Qt::Key_Left);
    // Relies on the arrow case being last in the table: it leaves TabSheetColumns current, four
    // steps to the right of the CSV page.
    EXPECT_EQ(pageName(w), "TabSheetCSV");

    // The wheel over the tab bar, and a direct call, pass over it as well.
    showPage(w, "TabSheetGenerateCode");
    for (int i = 0; i < 4; ++i) {
        QWheelEvent wheel(QPointF(5, 5), tabs->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers before it returns, so the check below sees the page after this very
        // notch, and a brief stop on the message page would be noticed.
        QApplication::sendEvent(tabs, &wheel);
        EXPECT_NE(pageControl(w, "PageControl1")->currentWidget(), tabSheet(w, "TabSheetMessages"));
    }
    // The wheel may have moved the page, and the landing place expected below holds for a start
    // from TabSheetGenerateCode.
    showPage(w, "TabSheetGenerateCode");
    pageControl(w, "PageControl1")->setCurrentWidget(tabSheet(w, "TabSheetMessages"));
    EXPECT_EQ(pageName(w), "TabSheetGroups");
    EXPECT_FALSE(tabSheet(w, "TabSheetMessages")->isVisible());
}

/** Every control of a page that can carry a mnemonic, with the bottom strip seen on each page. */
QList<QWidget*> captionedOnPage(TForm1& w, QWidget* page) {
    // Visibility is not tested, so a control that is hidden at the moment still counts with its
    // letter. Panel1 belongs to no single page, so its controls are added whichever page is asked
    // for.
    QList<QWidget*> out;
    for (QObject* c : w.components()) {
        auto* widget = qobject_cast<QWidget*>(c);
        if (!widget || !(qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget)))
            continue;
        if (page->isAncestorOf(widget) || panel(w, "Panel1")->isAncestorOf(widget))
            out << widget;
    }
    return out;
}

TEST(KeyboardTest, NoTwoMnemonicsOfOnePageCollide) {
    // The null entry stands for the captions built into the window. The cast gives both list
    // entries the same type, without which the list's type could not be deduced.
    for (const char* captions : {static_cast<const char*>(nullptr), GermanCaptions}) {
        SCOPED_TRACE(captions ? "German captions" : "own captions");
        MainWindowFixture f;
        TForm1& w = *f.form;
        if (captions)
            w.loadCaptions(QString::fromUtf8(captions));
        // The hint about a spreadsheet file brings its button onto the page.
        w.selectCsvFile(f.dir.write(QStringLiteral("sheet.csv"), "a,b\r\n\"x, y\",2\r\n"));
        ASSERT_FALSE(captionOf(button(w, "ButtonUseCsvLook")).isEmpty());
        for (QWidget* page : std::initializer_list<QWidget*>{
                 tabSheet(w, "TabSheetCSV"), tabSheet(w, "TabSheetTemplate"),
                 tabSheet(w, "TabSheetGenerateCode"), tabSheet(w, "TabSheetGroups")}) {
            SCOPED_TRACE(page->objectName().toStdString());
            // Starts empty for each page: two pages may use the same letter, but two controls seen
            // together may not.
            std::map<int, QString> taken;
            for (QWidget* c : captionedOnPage(w, page)) {
                // Gives Alt plus the letter after a single "&", or an empty sequence if the
                // caption has none.
                const QKeySequence key = QKeySequence::mnemonic(captionOf(c));
                if (key.isEmpty())
                    continue;
                // emplace keeps the first owner of a key. On a duplicate, fresh is false and it
                // points to that owner, so the message can name both controls.
                const auto [it, fresh] = taken.emplace(key[0].toCombined(), c->objectName());
                EXPECT_TRUE(fresh)
                    << c->objectName().toStdString() << " and " << it->second.toStdString()
                    << " share " << key.toString().toStdString();
            }
            // Keeps the test from passing merely because the captions lost their mnemonics.
            EXPECT_GE(taken.size(), 4u);
        }
    }
}

TEST(KeyboardTest, MnemonicsTickTheirBoxesAndReachTheirControls) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    ASSERT_NO_FATAL_FAILURE(showActive(w));
    richEdit(w, "RichEditCodeTemplate")->setFocus();

    // Alt+R ticks standard quoting; the records editor has a letter of its own.
    showPage(w, "TabSheetCSV");
    richEdit(w, "RichEditRecords")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
    // A mnemonic clicks the box as a pressed-and-released button, a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return checkBox(w, "CheckBoxStandardCsv")->isChecked(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    // Alt+D was the last key, so the focus found here is where that mnemonic put it.
    EXPECT_EQ(QApplication::focusWidget(), richEdit(w, "RichEditRecords"));

    showPage(w, "TabSheetGenerateCode");
    // Alt+R ticked standard quoting on the CSV page and now has to reach another box, since only
    // controls on the visible page answer.
    const std::pair<Qt::Key, TCheckBox*> rows[] = {{Qt::Key_R, checkBox(w, "CheckBoxReplace1")},
                                                   {Qt::Key_P, checkBox(w, "CheckBoxReplace2")},
                                                   {Qt::Key_I, checkBox(w, "CheckBoxReplace3")}};
    for (const auto& [key, box] : rows) {
        // The box's starting state is not assumed; the key only has to flip it.
        const bool before = box->isChecked();
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->isChecked() != before; }))
            << box->objectName().toStdString();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), comboBox(w, "ComboBoxEscape"));
    EXPECT_EQ(comboBox(w, "ComboBoxEscape")->itemText(0), QStringLiteral("no escaping"));
}

TEST(KeyboardTest, TabLeavesTheOutputEditorButIsATabInTheTemplate) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    ASSERT_NO_FATAL_FAILURE(showActive(w));
    showPage(w, "TabSheetGenerateCode");
    richEdit(w, "RichEditCode")->setPlainText(QStringLiteral("code"));
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        // Set again for each key, because the previous one moved the focus away.
        richEdit(w, "RichEditCode")->setFocus();
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier.
        QTest::keyClick(richEdit(w, "RichEditCode"), key,
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_NE(QApplication::focusWidget(), richEdit(w, "RichEditCode"));
        // A tab typed into the editor would show up here as a changed text.
        EXPECT_EQ(output(w), QStringLiteral("code"));
    }
    showPage(w, "TabSheetTemplate");
    richEdit(w, "RichEditCodeTemplate")->setFocus();
    QTest::keyClick(richEdit(w, "RichEditCodeTemplate"), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), richEdit(w, "RichEditCodeTemplate"));
    // Comparing the whole text also requires the template to be empty when the window opens.
    EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->toPlainText(), QStringLiteral("\t"));
}

} // namespace
