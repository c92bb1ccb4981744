// SPDX-License-Identifier: MIT
// Spreadsheets in the real window: chosen like a CSV file, a sheet picked in ComboBoxSheet.
#include "fake_dialogs.h"
#include "test_files.h"
#include "widgets/editor_text.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace window_driver;

namespace {

// Takes the bare file name, such as values.xlsx, and looks for it in the sheets folder of the
// fixtures.
QString sheetFixture(const char* name) {
    return fixturePath("sheets/") + QLatin1String(name);
}

// The window is shown because isVisible() is false for widgets of a hidden window, and the tests
// check the visibility of ComboBoxSheet. The template comment is off so that the output holds
// nothing but the records' lines.
struct SheetWindow : MainWindowFixture {
    SheetWindow() {
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        checkBox(form, "CheckBoxTemplateComment")->setChecked(false);
        setTemplate(form, QStringLiteral("INSERT INTO t VALUES ('@@code@@', @@count@@);"));
    }
    // The answer is queued before the click, since the file dialog is asked while the click is
    // being handled.
    void select(const QString& path) {
        dialogs.openAnswers << path;
        QTest::mouseClick(button(form, "BitBtnSelectCSVFile"), Qt::LeftButton);
    }
    // The editor's text is fetched with CR LF line ends, so expected texts need \r\n as well.
    QString generate() {
        QTest::mouseClick(button(form, "ButtonGenerateCode"), Qt::LeftButton);
        return editorText(richEdit(form, "RichEditCode"), QStringLiteral("\r\n"));
    }
};

TEST(SheetWindowTest, ASheetChosenInTheBoxGivesTheCodeOfItsCsvWhateverTheCsvSettings) {
    SheetWindow w;
    // A separator and quoting that would read the CSV wrong: they do not apply to a sheet.
    comboBox(w.form, "ComboBoxDelimiter")->setCurrentIndex(1);
    checkBox(w.form, "CheckBoxStandardCsv")->setChecked(false);
    w.select(sheetFixture("values.xlsx"));
    EXPECT_TRUE(radioButton(w.form, "RadioButtonFile")->isChecked());
    ASSERT_TRUE(comboBox(w.form, "ComboBoxSheet")->isVisible());
    EXPECT_EQ(comboBox(w.form, "ComboBoxSheet")->currentText(), QStringLiteral("Data"));
    EXPECT_FALSE(button(w.form, "ButtonUseCsvLook")->isVisible()); // no hint about separators
    comboBox(w.form, "ComboBoxSheet")->setCurrentIndex(1);
    // The quotes come from the template, which puts them around the code field but not the count:
    // a and 2.5 become 'a' and 2.5.
    EXPECT_EQ(w.generate(), QStringLiteral("INSERT INTO t VALUES ('a', 1);\r\n"
                                           "INSERT INTO t VALUES ('b', 2.5);\r\n"));
    EXPECT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join('\n').toStdString();
    // The preview reads the same sheet.
    checkBox(w.form, "CheckBoxPreview")->setChecked(true);
    QTest::qWait(50);
    // Polls instead of checking once, because the preview is filled some time after the box is
    // ticked.
    QTRY_VERIFY(
        richEdit(w.form, "RichEditPreview")->toPlainText().contains(QLatin1String("('b', 2.5)")));

    // A workbook of one sheet has nothing to choose; the box goes.
    w.select(sheetFixture("dates1904.xlsx"));
    EXPECT_FALSE(comboBox(w.form, "ComboBoxSheet")->isVisible());
}

TEST(SheetWindowTest, TheSheetComesBackWithTheFileAndAFaultyFileSaysWhatIsWrong) {
    SheetWindow w;
    w.select(sheetFixture("values.ods"));
    comboBox(w.form, "ComboBoxSheet")->setCurrentIndex(1);
    w.close();
    w.open();
    // No file is selected in the reopened window, so both the path and the sheet must have been
    // stored on closing.
    EXPECT_EQ(comboBox(w.form, "ComboBoxSheet")->currentText(), QStringLiteral("Zweite Tabelle"));

    // Plain CSV text under a spreadsheet's name: the name has it treated as a workbook, and its
    // content then fails.
    const QString fake = w.dir.write(QStringLiteral("fake.xlsx"), "code,count\r\na,1\r\n");
    // A second window with its own dialogs, so the count of errors below is not mixed with
    // anything from w.
    SheetWindow v;
    v.select(fake);
    EXPECT_FALSE(comboBox(v.form, "ComboBoxSheet")->isVisible());
    v.generate();
    // One message for choosing and generating together, so the fault is not reported twice.
    ASSERT_EQ(v.dialogs.errors().size(), 1);
    EXPECT_TRUE(v.dialogs.errors()[0].contains(QLatin1String("fake.xlsx: not a spreadsheet")))
        << v.dialogs.errors()[0].toStdString();
}

} // namespace
