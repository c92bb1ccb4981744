// SPDX-License-Identifier: MIT
#include "fake_dialogs.h"
#include "test_files.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace window_driver;

namespace {

// Tests the hint that appears when the first lines of a CSV source disagree with the separator and
// quoting set in the window, and its button, which applies what they suggest. Selecting or
// dropping a file and pasting records make the window look at the lines; a later change of the
// settings shows or hides the hint again. The fixture shows the window first, because hintShown
// relies on isVisible, which is false for a child of a hidden window.
struct HintWindow : MainWindowFixture {
    HintWindow() {
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    bool hintShown() const { return button(form, "ButtonUseCsvLook")->isVisible(); }
};

TEST(CsvLookHintTest, ASpreadsheetFileGetsAHintWhoseButtonAppliesBoth) {
    HintWindow w;
    TForm1& f = *w.form;
    setTemplate(f, QStringLiteral("@@NAME@@"));
    // A spreadsheet's own export: comma, a quoted comma and a doubled quote.
    f.selectCsvFile(fixturePath("csv/excel-comma.csv"));
    ASSERT_TRUE(w.hintShown());
    EXPECT_EQ(label(f, "LabelCsvLook")->text(),
              QStringLiteral("The first lines look like standard CSV separated by comma."));
    // The & makes U the button's letter, which the Alt+U further down relies on.
    EXPECT_EQ(button(f, "ButtonUseCsvLook")->text(), QStringLiteral("&Use , and standard quoting"));
    EXPECT_TRUE(w.dialogs.shown.isEmpty()); // a hint, never a box

    QTest::mouseClick(button(f, "ButtonUseCsvLook"), Qt::LeftButton);
    EXPECT_EQ(comboBox(f, "ComboBoxDelimiter")->currentText(), QStringLiteral(","));
    EXPECT_TRUE(checkBox(f, "CheckBoxStandardCsv")->isChecked());
    EXPECT_FALSE(w.hintShown());

    // Changing the settings back by hand brings it back; setting them by hand hides it.
    checkBox(f, "CheckBoxStandardCsv")->setChecked(false);
    EXPECT_TRUE(w.hintShown());
    checkBox(f, "CheckBoxStandardCsv")->setChecked(true);
    EXPECT_FALSE(w.hintShown());

    // Its letter presses it from the keyboard.
    comboBox(f, "ComboBoxDelimiter")->setCurrentIndex(1);
    ASSERT_TRUE(w.hintShown());
    // Shortcuts reach only the active window, so the test activates it and waits until that has
    // happened.
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // The focus is on another control, so the key can press the button only through its letter.
    comboBox(f, "ComboBoxDelimiter")->setFocus();
    QTest::keyClick(&f, Qt::Key_U, Qt::AltModifier);
    // A shortcut presses a button with a short animation and the click comes at its end, so the
    // hint does not go at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.hintShown(); }));
    EXPECT_EQ(comboBox(f, "ComboBoxDelimiter")->currentText(), QStringLiteral(","));
}

TEST(CsvLookHintTest, OnlyFilesThatDisagreeWithTheSettingsGetOne) {
    const struct {
        const char* label;
        QByteArray bytes;
        // The item's place in the separator box: 0 is TAB, 1 the semicolon and 2 the comma.
        int separatorItem;
        bool standard;
        // Quoting alone can bring the hint. With ";" already set, the file with a line break in
        // quotes gets it while standard quoting is off and loses it when it is on. A file of one
        // column has no separator to suggest.
        bool hint;
        const char* button;
    } cases[] = {
        {"the separator in use, no quotes", "ID\tName\r\n1\tAnn\r\n", 0, false, false, ""},
        {"a semicolon file under TAB", "ID;Name\r\n1;Ann\r\n", 0, false, true,
         "&Use ; and standard quoting"},
        {"a line break in quotes", "ID;Note\r\n1;\"two\r\nlines\"\r\n", 1, false, true,
         "&Use ; and standard quoting"},
        {"a line break in quotes, standard quoting on", "ID;Note\r\n1;\"two\r\nlines\"\r\n", 1,
         true, false, ""},
        {"a TAB file under a comma", "a\tb\r\n1\t2,5\r\n", 2, false, true,
         "&Use [TAB] and standard quoting"},
        {"one column", "Name\r\nAnn\r\n", 0, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new window for each case, so that no setting or hint of the case before is left.
        HintWindow w;
        comboBox(w.form, "ComboBoxDelimiter")->setCurrentIndex(c.separatorItem);
        checkBox(w.form, "CheckBoxStandardCsv")->setChecked(c.standard);
        // Selected after both settings are made, so the lines are compared with this case's
        // settings and not with the ones the window started with.
        w.form->selectCsvFile(w.dir.write(QStringLiteral("in.csv"), c.bytes));
        EXPECT_EQ(w.hintShown(), c.hint);
        // Without a hint the button's text has no meaning, so the empty text in those cases is not
        // compared.
        if (c.hint) {
            EXPECT_EQ(button(w.form, "ButtonUseCsvLook")->text(), QLatin1String(c.button));
        }
    }
}

TEST(CsvLookHintTest, PastedOrDroppedRecordsAreLookedAtAndTheMemoStartsWithoutHint) {
    HintWindow w;
    TForm1& f = *w.form;
    richEdit(f, "RichEditRecords")->setFocus();
    // Comma and quotes, while the window still has TAB as its separator, so the paste has
    // something to disagree with.
    QApplication::clipboard()->setText(QStringLiteral("ID,Name\n1,\"Miller, Ann\"\n"));
    QTest::keyClick(richEdit(f, "RichEditRecords"), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(w.hintShown());
    // Typing is no reason to look again, and the hint stays as it was.
    QTest::keyClicks(richEdit(f, "RichEditRecords"), QStringLiteral("x"));
    EXPECT_TRUE(w.hintShown());

    f.selectCsvFile(w.dir.write(QStringLiteral("tab.csv"), "ID\tName\r\n1\tAnn\r\n"));
    // The TAB file fits the separator in use, so the hint left by the pasted records has to go.
    EXPECT_FALSE(w.hintShown());
    f.selectCsvFile(w.dir.write(QStringLiteral("comma.csv"), "ID,Name\r\n1,Ann\r\n"));
    EXPECT_TRUE(w.hintShown());
    radioButton(f, "RadioButtonMemo")->setChecked(true);
    // The memo still holds the pasted comma records, but switching to it does not look at them
    // again.
    EXPECT_FALSE(w.hintShown());

    // A dropped file is looked at as a selected one.
    QMimeData drag;
    drag.setUrls({QUrl::fromLocalFile(w.dir.path(QStringLiteral("comma.csv")))});
    QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
    // The events go straight to the page, the enter before the drop as in a real drag.
    QApplication::sendEvent(tabSheet(f, "TabSheetCSV"), &enter);
    QApplication::sendEvent(tabSheet(f, "TabSheetCSV"), &drop);
    // The memo was the source until now; the drop switches it to the file, as choosing one does.
    EXPECT_TRUE(radioButton(f, "RadioButtonFile")->isChecked());
    EXPECT_TRUE(w.hintShown());

    // A file that cannot be read gets no hint; the run says what is wrong with it.
    f.selectCsvFile(w.dir.path(QStringLiteral("gone.csv")));
    EXPECT_FALSE(w.hintShown());
    EXPECT_TRUE(w.dialogs.shown.isEmpty());
}

} // namespace
