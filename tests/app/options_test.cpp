// SPDX-License-Identifier: MIT
#include "fake_dialogs.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace window_driver;

namespace {

// Checks what the window keeps between runs by closing and reopening it on the same folder:
// close() saves the files and open() builds a window from them. Tests therefore change files
// between the two calls and read them after close(). DefaultOptions is the whole options file of
// an untouched window, compared byte for byte, so a new setting must be added at its exact place,
// with CRLF. Edit texts stand between two backslashes, which keeps an empty text (two backslashes)
// apart from a missing value.
const QByteArray DefaultOptions =
    "[OptionsCombobox]\r\nComboBoxDelimiter=0\r\nComboBoxEscape=0\r\nComboBoxLineEnds="
    "0\r\nComboBoxSheet=-1\r\nComboBoxDialect=0\r\n"
    "[Options_Radiobutton]\r\nRadioButtonMemo=1\r\nRadioButtonFile=0\r\n"
    "[Options_Edit]\r\nEditFileName=\\\\\r\nEditPrefixSuffix=\\@@\\\r\nEditQuote=\\'\\\r\n"
    "EditPrefixUserDef=\\<td>\\\r\nEditSuffixUserDef=\\</td>\\\r\nEditSepAllFields=\\, \\\r\n"
    "EditFind1=\\'NULL'\\\r\nEditReplace1=\\NULL\\\r\nEditFind2=\\\\\r\nEditReplace2=\\\\\r\n"
    "EditFind3=\\\\\r\nEditReplace3=\\\\\r\nEditBetweenRecords=\\\\\r\nEditAfterLast=\\\\\r\n"
    "EditGroupHeader=\\\\\r\nEditGroupFooter=\\\\\r\nEditGroupSize=\\0\\\r\n"
    "EditFileNameTemplate=\\\\\r\n"
    "EditWhere=\\\\\r\n"
    "EditGroupBy=\\\\\r\n"
    "[Options_Checkbox]\r\nCheckBoxSortFieldNames=0\r\nCheckBoxTemplateComment=1\r\n"
    "CheckBoxQuotes=1\r\nCheckBoxCodeClear=1\r\nCheckBoxCRLF=0\r\nCheckBoxReplace1=1\r\n"
    "CheckBoxReplace2=0\r\nCheckBoxReplace3=0\r\nCheckBoxPreview=1\r\nCheckBoxStandardCsv=0\r\n"
    "CheckBoxEmptyNull=0\r\nCheckBoxNoHeader=0\r\n";

TEST(OptionsTest, FirstRunWritesBothFilesInComponentOrder) {
    MainWindowFixture f;
    EXPECT_TRUE(richEdit(f.form, "RichEditCodeTemplate")->toPlainText().isEmpty());
    f.close();
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
    EXPECT_EQ(f.dir.read(QStringLiteral("Quelbrix.ini")), DefaultOptions);
    // The template file is written even when the template is empty, so its existence is checked
    // apart from its content. The records file behaves differently and is removed when there are
    // no records.
    EXPECT_TRUE(QFile::exists(f.dir.path(QStringLiteral("Quelbrix.tpl"))));
    EXPECT_EQ(f.dir.read(QStringLiteral("Quelbrix.tpl")), QByteArray());
}

TEST(OptionsTest, EverySettingAndTheTemplateComeBack) {
    MainWindowFixture f;
    TForm1* w = f.form.get();
    comboBox(w, "ComboBoxDelimiter")->setCurrentIndex(2);
    // An emptied edit must come back empty and not as its default "@@". It is saved as two
    // backslashes, whereas an entry with nothing after the equals sign would keep the default.
    lineEdit(w, "EditPrefixSuffix")->clear();
    // The spaces at both ends survive because the surrounding backslashes mark where the text
    // begins and stops.
    lineEdit(w, "EditSepAllFields")->setText(QStringLiteral(" ; "));
    // The text itself holds backslashes, one of them at the end. Only the outermost character on
    // each side is removed on loading, so inner ones need no escaping.
    lineEdit(w, "EditFind2")->setText(QString::fromUtf8("Zürich \\x\\"));
    lineEdit(w, "EditFileName")->setText(QStringLiteral("/data/in.csv"));
    radioButton(w, "RadioButtonFile")->setChecked(true);
    checkBox(w, "CheckBoxQuotes")->setChecked(false);
    checkBox(w, "CheckBoxCRLF")->setChecked(true);
    checkBox(w, "CheckBoxStandardCsv")->setChecked(true);
    comboBox(w, "ComboBoxEscape")->setCurrentIndex(3);
    checkBox(w, "CheckBoxEmptyNull")->setChecked(true);
    comboBox(w, "ComboBoxLineEnds")->setCurrentIndex(1);
    setTemplate(w, QStringLiteral("INSERT @@ID@@;\n\n"));
    setRecords(w, QStringLiteral("not kept"));
    // Generated code is no setting: the output has to be empty after the restart.
    richEdit(w, "RichEditCode")->setPlainText(QStringLiteral("not kept either"));
    f.close();
    // The editor's line breaks are saved as CRLF and turned back on loading. Both breaks at the
    // end are kept, with none added or trimmed.
    EXPECT_EQ(f.dir.read(QStringLiteral("Quelbrix.tpl")), QByteArray("INSERT @@ID@@;\r\n\r\n"));

    f.open();
    // The pointer taken before close() belongs to the earlier window, so it is fetched again from
    // the fixture.
    w = f.form.get();
    EXPECT_EQ(comboBox(w, "ComboBoxDelimiter")->currentIndex(), 2);
    EXPECT_EQ(lineEdit(w, "EditPrefixSuffix")->text(), QString());
    EXPECT_EQ(lineEdit(w, "EditSepAllFields")->text(), QStringLiteral(" ; "));
    EXPECT_EQ(lineEdit(w, "EditFind2")->text(), QString::fromUtf8("Zürich \\x\\"));
    EXPECT_EQ(lineEdit(w, "EditQuote")->text(), QStringLiteral("'"));
    EXPECT_EQ(lineEdit(w, "EditFind1")->text(), QStringLiteral("'NULL'"));
    EXPECT_EQ(lineEdit(w, "EditFileName")->text(), QStringLiteral("/data/in.csv"));
    EXPECT_TRUE(radioButton(w, "RadioButtonFile")->isChecked());
    EXPECT_FALSE(radioButton(w, "RadioButtonMemo")->isChecked());
    // Restoring the radio button must have the same effects as clicking it: the notice in place of
    // the records, and the grey background checked next.
    EXPECT_EQ(richEdit(w, "RichEditRecords")->toPlainText(),
              QStringLiteral("(records are read from file, not displayed here)"));
    EXPECT_EQ(richEdit(w, "RichEditRecords")->palette().color(QPalette::Base),
              QApplication::palette(richEdit(w, "RichEditRecords")).color(QPalette::Button));
    EXPECT_FALSE(checkBox(w, "CheckBoxQuotes")->isChecked());
    EXPECT_TRUE(checkBox(w, "CheckBoxCRLF")->isChecked());
    EXPECT_TRUE(checkBox(w, "CheckBoxStandardCsv")->isChecked());
    EXPECT_EQ(comboBox(w, "ComboBoxEscape")->currentIndex(), 3);
    EXPECT_TRUE(checkBox(w, "CheckBoxEmptyNull")->isChecked());
    EXPECT_EQ(comboBox(w, "ComboBoxLineEnds")->currentIndex(), 1);
    EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->toPlainText(),
              QStringLiteral("INSERT @@ID@@;\n\n"));
    EXPECT_TRUE(output(w).isEmpty());
}

// One options file as a user might have edited it. ini replaces the whole file, check looks at the
// window opened from it, and an empty savedLine skips the look at the next save.
struct HandEdited {
    const char* label;
    QByteArray ini;
    std::function<void(TForm1&)> check;
    QByteArray savedLine; // a line the next save writes, when it matters
};

// Covers how loading treats odd values. A number may be written in hex, so 0x1 selects item 1,
// while a value that is no number leaves the default: "semi" keeps item 0 and "yes" keeps the box
// ticked.
TEST(OptionsTest, HandEditedValues) {
    const HandEdited cases[] = {
        {"empty edit value keeps the default",
         "[Options_Edit]\r\nEditPrefixSuffix=\r\n",
         [](TForm1& w) {
             EXPECT_EQ(lineEdit(w, "EditPrefixSuffix")->text(), QStringLiteral("@@"));
         },
         {}},
        {"outer characters dropped unexamined",
         "[options_edit]\r\neditquote=abc\r\nEditFind1=x\r\n",
         [](TForm1& w) {
             // The first and last characters go whatever they are: "abc" gives "b", and the single
             // "x" gives an empty text. The lower-case section and key in this row show that names
             // are matched without regard to case.
             EXPECT_EQ(lineEdit(w, "EditQuote")->text(), QStringLiteral("b"));
             EXPECT_EQ(lineEdit(w, "EditFind1")->text(), QString());
         },
         {}},
        {"separator 2",
         "[OptionsCombobox]\r\nComboBoxDelimiter=2\r\n",
         [](TForm1& w) { EXPECT_EQ(w.separatorInUse(), QChar(u',')); },
         {}},
        {"separator outside the items", "[OptionsCombobox]\r\nComboBoxDelimiter=7\r\n",
         [](TForm1& w) {
             // The items have indexes 0 to 2, so 7 selects nothing. The separator in use then
             // falls back to the tab, and the next save writes -1 and not the 7 that was read.
             EXPECT_EQ(comboBox(w, "ComboBoxDelimiter")->currentIndex(), -1);
             EXPECT_EQ(w.separatorInUse(), QChar(u'\t'));
         },
         "ComboBoxDelimiter=-1"},
        {"separator -1", "[OptionsCombobox]\r\nComboBoxDelimiter=-1\r\n",
         [](TForm1& w) { EXPECT_EQ(comboBox(w, "ComboBoxDelimiter")->currentIndex(), -1); },
         "ComboBoxDelimiter=-1"},
        {"separator in hex",
         "[OptionsCombobox]\r\nComboBoxDelimiter=0x1\r\n",
         [](TForm1& w) { EXPECT_EQ(comboBox(w, "ComboBoxDelimiter")->currentIndex(), 1); },
         {}},
        {"separator not a number",
         "[OptionsCombobox]\r\nComboBoxDelimiter=semi\r\n",
         [](TForm1& w) { EXPECT_EQ(comboBox(w, "ComboBoxDelimiter")->currentIndex(), 0); },
         {}},
        {"file mode",
         "[Options_Radiobutton]\r\nRadioButtonMemo=0\r\nRadioButtonFile=1\r\n",
         [](TForm1& w) {
             EXPECT_TRUE(radioButton(w, "RadioButtonFile")->isChecked());
             EXPECT_EQ(richEdit(w, "RichEditRecords")->toPlainText(),
                       QStringLiteral("(records are read from file, not displayed here)"));
         },
         {}},
        {"both radio buttons 1",
         "[Options_Radiobutton]\r\nRadioButtonMemo=1\r\nRadioButtonFile=1\r\n",
         [](TForm1& w) {
             // The two buttons exclude each other, so only one can stay checked when both entries
             // are 1, and it is the file button.
             EXPECT_TRUE(radioButton(w, "RadioButtonFile")->isChecked());
             EXPECT_FALSE(radioButton(w, "RadioButtonMemo")->isChecked());
         },
         {}},
        {"both radio buttons 0",
         "[Options_Radiobutton]\r\nRadioButtonMemo=0\r\nRadioButtonFile=0\r\n",
         [](TForm1& w) {
             // Neither button is forced on: the window opens with both unchecked and no notice in
             // the records, and the next save writes the 0 again.
             EXPECT_FALSE(radioButton(w, "RadioButtonFile")->isChecked());
             EXPECT_FALSE(radioButton(w, "RadioButtonMemo")->isChecked());
             EXPECT_TRUE(richEdit(w, "RichEditRecords")->toPlainText().isEmpty());
         },
         "RadioButtonMemo=0"},
        {"check box 2 and -1 tick",
         "[Options_Checkbox]\r\nCheckBoxCRLF=2\r\nCheckBoxSortFieldNames=-1\r\n",
         [](TForm1& w) {
             // Any number other than 0 ticks the box, negative ones included. The save writes the
             // plain state, so the 2 becomes 1.
             EXPECT_TRUE(checkBox(w, "CheckBoxCRLF")->isChecked());
             EXPECT_TRUE(checkBox(w, "CheckBoxSortFieldNames")->isChecked());
         },
         "CheckBoxCRLF=1"},
        {"check box not a number",
         "[Options_Checkbox]\r\nCheckBoxQuotes=yes\r\n",
         [](TForm1& w) { EXPECT_TRUE(checkBox(w, "CheckBoxQuotes")->isChecked()); },
         {}},
        {"LF line ends",
         "[Options_Edit]\nEditQuote=\\\"\\\n",
         [](TForm1& w) { EXPECT_EQ(lineEdit(w, "EditQuote")->text(), QStringLiteral("\"")); },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MainWindowFixture f;
        // The window is closed before the file is written, since its save on closing would
        // otherwise write over the edited one.
        f.close();
        f.dir.write(QStringLiteral("Quelbrix.ini"), c.ini);
        f.open();
        c.check(*f.form);
        f.close();
        if (!c.savedLine.isEmpty()) {
            // The line end is part of the search, so that "ComboBoxDelimiter=-1" cannot match the
            // beginning of a longer value.
            EXPECT_TRUE(f.dir.read(QStringLiteral("Quelbrix.ini")).contains(c.savedLine + "\r\n"));
        }
    }
}

TEST(OptionsTest, RecordsTypedComeBackWhicheverModeTheWindowWasIn) {
    MainWindowFixture f;
    comboBox(f.form, "ComboBoxDelimiter")->setCurrentIndex(1);
    setTemplate(f.form, QStringLiteral("@@City@@"));
    setRecords(f.form, QString::fromUtf8("ID;City\n1;Zürich\n"));
    f.close();
    // Records are saved as UTF-8 with CRLF, whatever the editor holds: the "ü" becomes the two
    // bytes C3 BC.
    EXPECT_EQ(f.dir.read(QStringLiteral("Quelbrix.csv")),
              QByteArray("ID;City\r\n1;Z\xC3\xBCrich\r\n"));
    f.open();
    EXPECT_EQ(richEdit(f.form, "RichEditRecords")->toPlainText(),
              QString::fromUtf8("ID;City\n1;Zürich\n"));
    // Its preview has records to show, not an error.
    f.form->liveUpdate();
    // Delimiter item 1 is the semicolon, so @@City@@ takes the second field of the only record,
    // "1;Zürich". trimmed() drops line ends around it, which are not the point here.
    EXPECT_EQ(richEdit(f.form, "RichEditPreview")->toPlainText().trimmed(),
              QString::fromUtf8("Zürich"));

    // Records from a file: the typed ones stay kept behind the notice, also over a restart.
    f.form->selectCsvFile(f.dir.write(QStringLiteral("in.csv"), "ID\r\n1\r\n"));
    f.close();
    // The file still has the typed records, neither the notice on screen nor the content of
    // in.csv.
    EXPECT_EQ(f.dir.read(QStringLiteral("Quelbrix.csv")),
              QByteArray("ID;City\r\n1;Z\xC3\xBCrich\r\n"));
    f.open();
    EXPECT_TRUE(radioButton(f.form, "RadioButtonFile")->isChecked());
    EXPECT_EQ(richEdit(f.form, "RichEditRecords")->toPlainText(),
              QStringLiteral("(records are read from file, not displayed here)"));
    // The typed records have now passed through a restart in file mode, and must return when the
    // memo is chosen.
    radioButton(f.form, "RadioButtonMemo")->click();
    EXPECT_EQ(richEdit(f.form, "RichEditRecords")->toPlainText(),
              QString::fromUtf8("ID;City\n1;Zürich\n"));

    // Emptied by the user: no file is left behind.
    richEdit(f.form, "RichEditRecords")->clear();
    f.close();
    EXPECT_FALSE(QFile::exists(f.dir.path(QStringLiteral("Quelbrix.csv"))));
}

TEST(OptionsTest, RecordsTooBigToKeepAreDroppedAndTheStripSaysSoOnClose) {
    MainWindowFixture f;
    // A small records file is saved first, to show that the oversized records remove it. Left in
    // place, it would bring back outdated records at the next start.
    setRecords(f.form, QStringLiteral("old"));
    f.close();
    ASSERT_TRUE(QFile::exists(f.dir.path(QStringLiteral("Quelbrix.csv"))));
    f.open();
    TForm1& w = *f.form;
    const QString line = QString(99, u'x') + u'\n';
    // Each line is 100 bytes with its line break. The division rounds down and the 1 goes past the
    // limit: for a limit of 250 bytes it would give 3 lines, or 300 bytes.
    setRecords(w, line.repeated(int(TForm1::KeptRecordsBytes / 100) + 1));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // This closes the window itself and not the fixture, so the status text can still be read from
    // the object afterwards.
    w.close();
    EXPECT_EQ(w.runStatus(),
              QStringLiteral("The records are larger than 16 MB: they are not kept for the "
                             "next start."));
    f.close();
    // The loss is told in the status strip only; no dialog holds up the closing.
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
    EXPECT_FALSE(QFile::exists(f.dir.path(QStringLiteral("Quelbrix.csv"))));
    f.open();
    EXPECT_TRUE(richEdit(f.form, "RichEditRecords")->toPlainText().isEmpty());
}

TEST(OptionsTest, UnknownContentSurvivesASave) {
    MainWindowFixture f;
    f.close();
    f.dir.write(
        QStringLiteral("Quelbrix.ini"),
        "; my "
        "notes\r\n[Other]\r\nX=1\r\n\r\n[Options_Edit]\r\nEditQuote=\\\"\\\r\nUnknown=keep\r\n");
    f.open();
    f.close();
    const QByteArray ini = f.dir.read(QStringLiteral("Quelbrix.ini"));
    // Comments, foreign sections and unknown keys stay where they were. Entries missing from an
    // existing section are appended after its last line, so EditFileName comes after Unknown=keep
    // although it precedes EditQuote in a new file.
    EXPECT_TRUE(ini.startsWith("; my "
                               "notes\r\n[Other]\r\nX=1\r\n\r\n[Options_Edit]\r\nEditQuote="
                               "\\\"\\\r\nUnknown=keep\r\nEditFileName=\\\\\r\n"));
    // Sections that the file lacked altogether are added after the existing ones, with the check
    // boxes last as in DefaultOptions.
    EXPECT_TRUE(
        ini.endsWith("CheckBoxStandardCsv=0\r\nCheckBoxEmptyNull=0\r\nCheckBoxNoHeader=0\r\n"));
}

TEST(OptionsTest, UnwritableFilesAreReportedOnceAndTheTemplateIsStillSaved) {
    MainWindowFixture f;
    f.close();
    const QString ini = f.dir.path(QStringLiteral("Quelbrix.ini"));
    // The file has to go first, because a folder cannot be created under a name that is taken.
    QFile::remove(ini);
    QDir().mkdir(ini); // a folder where the options file should be
    f.open();
    setTemplate(f.form, QStringLiteral("keep me"));
    f.close();
    // The comparison is with a list of exactly one entry, so a second report of the same failure
    // would fail the test too.
    EXPECT_EQ(f.dialogs.errors(), QStringList{QStringLiteral("Unable to write to %1.").arg(ini)});
    EXPECT_EQ(f.dir.read(QStringLiteral("Quelbrix.tpl")), QByteArray("keep me"));

    QDir().rmdir(ini);
    const QString tpl = f.dir.path(QStringLiteral("Quelbrix.tpl"));
    QFile::remove(tpl);
    QDir().mkdir(tpl);
    // The report from the first half is cleared, so that the next comparison sees only the one
    // about the template.
    f.dialogs.shown.clear();
    f.open();
    f.close();
    EXPECT_EQ(f.dialogs.errors(), QStringList{QStringLiteral("Unable to write to %1.").arg(tpl)});
    // The failures are independent in this direction as well: the options are saved in full
    // although the template cannot be.
    EXPECT_EQ(f.dir.read(QStringLiteral("Quelbrix.ini")), DefaultOptions);
}

TEST(OptionsTest, TemplateFilesOfEveryKindLoad) {
    MainWindowFixture f;
    f.close();
    // The byte E4 followed by a line feed is not valid UTF-8, so the file has to be read in a
    // single-byte encoding, where E4 is "ä". Its bare LF line ends are accepted as well.
    f.dir.write(QStringLiteral("Quelbrix.tpl"), "a\xE4\nb\n");
    f.open();
    EXPECT_EQ(richEdit(f.form, "RichEditCodeTemplate")->toPlainText(),
              QString::fromUtf8("aä\nb\n"));
}

} // namespace
