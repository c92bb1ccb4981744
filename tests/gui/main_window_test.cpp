// SPDX-License-Identifier: MIT
#include "core/version.h"
#include "fake_dialogs.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Checks the main window from outside: what it is made of, how it starts, and how it answers keys
// and clicks. Each test builds its own window, so nothing typed or switched in one reaches the
// next. The table of names, classes and captions is compared with the form's component list by
// position, so a component added or moved in between shifts the rows behind it. Starting values
// are read without showing the window, while tests of visibility, focus and clicks first show it
// and wait until it is exposed or active.
struct ComponentRow {
    const char* name;
    const char* className;
    const char* caption; // nullptr: the component shows no caption
};

// The window's components in component order.
const ComponentRow Components[] = {
    {"Panel1", "TPanel", nullptr},
    {"ButtonAbout", "TButton", "&About..."},
    {"PageControl1", "TPageControl", nullptr},
    {"TabSheetCSV", "TTabSheet", "CSV Input"},
    {"RichEditRecords", "TRichEdit", nullptr},
    {"Panel2", "TPanel", nullptr},
    {"Label3", "TLabel", "CSV &separator"},
    {"Label1", "TLabel", "Records in CSV format (with field names as header line)"},
    {"ComboBoxDelimiter", "TComboBox", nullptr},
    {"RadioButtonMemo", "TRadioButton", "read from &memo below"},
    {"RadioButtonFile", "TRadioButton", "read from &file:"},
    {"EditFileName", "TEdit", nullptr},
    {"BitBtnSelectCSVFile", "TBitBtn", "Selec&t..."},
    {"ButtonSaveCaptions", "TButton", "#ButtonSaveCaptions"},
    {"ButtonLoadCaptions", "TButton", "#ButtonLoadCaptions"},
    {"Panel3", "TPanel", nullptr},
    {"Label5", "TLabel",
     "After extracting field names, you can insert them into the code template using the right "
     "mouse button"},
    {"ButtonExtractFieldNames", "TButton", "&Check CSV separator and extract field names"},
    {"CheckBoxSortFieldNames", "TCheckBox", "sort &extracted field names"},
    {"TabSheetTemplate", "TTabSheet", "Code Template"},
    {"RichEditCodeTemplate", "TRichEdit", nullptr},
    {"Panel4", "TPanel", nullptr},
    {"Label4", "TLabel", "&Prefix/suffix for field value placeholders:"},
    {"Label2", "TLabel",
     "Code template with field value placeholders marked with above prefix/suffix, e.g. @@ID@@ "},
    {"Label9", "TLabel", "&Quote for field value placeholders as string:"},
    {"Label10", "TLabel", "&User defined prefix for field value placeholders user-defined:"},
    {"Label11", "TLabel", "&Suffix:"},
    {"Label12", "TLabel", "Separator for menu item all fields/field values:"},
    {"EditPrefixSuffix", "TEdit", nullptr},
    {"BitBtnLoadCodeTemplate", "TBitBtn", "&Load template from file..."},
    {"EditQuote", "TEdit", nullptr},
    {"EditPrefixUserDef", "TEdit", nullptr},
    {"EditSuffixUserDef", "TEdit", nullptr},
    {"EditSepAllFields", "TEdit", nullptr},
    {"TabSheetGenerateCode", "TTabSheet", "Generate Code"},
    {"RichEditCode", "TRichEdit", nullptr},
    {"Panel5", "TPanel", nullptr},
    {"Label7", "TLabel", "by"},
    {"Label6", "TLabel", "by"},
    {"Label8", "TLabel", "by"},
    {"CheckBoxTemplateComment", "TCheckBox", "Insert template as /* &comment */"},
    {"CheckBoxQuotes", "TCheckBox", "duplicate single &quotes in field values"},
    {"CheckBoxCodeClear", "TCheckBox", "&delete previously created code"},
    {"CheckBoxCRLF", "TCheckBox", "add &empty line after each record"},
    {"CheckBoxReplace1", "TCheckBox", "Replace in code line"},
    {"EditFind1", "TEdit", nullptr},
    {"EditReplace1", "TEdit", nullptr},
    {"CheckBoxReplace2", "TCheckBox", "Replace in code line"},
    {"EditFind2", "TEdit", nullptr},
    {"EditReplace2", "TEdit", nullptr},
    {"CheckBoxReplace3", "TCheckBox", "Replace in code line"},
    {"EditFind3", "TEdit", nullptr},
    {"EditReplace3", "TEdit", nullptr},
    {"ButtonGenerateCode", "TButton", "&Generate code!"},
    {"BitBtnSaveCode", "TBitBtn", "&Save code..."},
    {"TabSheetMessages", "TTabSheet", "Messages"},
    {"LabelErrFldNameNotTerm", "TLabel",
     "Error: field name not terminated by suffix %s;%serror location in template in/after this "
     "position:%s%s"},
    {"LabelErrFldNameNotAvail", "TLabel",
     "Error: field name within template not available in CSV data: %s %s %s (maybe also caused "
     "by wrong CSV separator)"},
    {"LabelMsgCSVcorrected", "TLabel",
     "Selected CSV separator %s seems to be invalid.%sSeparator was automatically changed to "
     "%s.%sVerify that this is correct,%sthen click \"Check Separator and extract field names\" "
     "again."},
    {"LabelMsgTooManyFldNames", "TLabel",
     "Too many field names for menu (max. number is %d);%splease insert field names manually!"},
    {"LabelErrAnalyzeFldNames", "TLabel", "Error analyzing field names"},
    {"LabelMsgExtractSuccess", "TLabel",
     "CSV separator seems to be ok.%sExtracted field names: %d"},
    {"LabelErrNoPrefixSuffix", "TLabel",
     "Error: prefix/suffix for field value placeholders must be set!"},
    {"LabelCaptionInsertFldName", "TLabel", "Insert field name"},
    {"LabelCaptionInsertFldValuePlaceholder", "TLabel", "Insert field value placeholder"},
    {"LabelCaptionInsertFldValuePlaceholderAsStr", "TLabel",
     "Insert field value placeholder as string"},
    {"LabelCaptionInsertFldValuePlaceholderUserdef", "TLabel",
     "Insert field value placeholder user-defined"},
    {"LabelErrNoFld", "TLabel", "Error: no field names"},
    {"LabelCaptionInsertAll", "TLabel", "*All*"},
    {"OpenDialog1", "TOpenDialog", nullptr},
    {"PopupMenuFieldNames", "TPopupMenu", nullptr},
    {"SaveDialog1", "TSaveDialog", nullptr},
    {"CheckBoxPreview", "TCheckBox", "show pre&view"},
    {"LabelPreview", "TLabel", "Preview: records 1-3 of the records editor"},
    {"RichEditPreview", "TRichEdit", nullptr},
    {"LabelCaptionPreviewMemo", "TLabel", "Preview: records 1-3 of the records editor"},
    {"LabelCaptionPreviewFile", "TLabel", "Preview: records 1-3 of %s"},
    {"LabelMsgPreviewNoRecord", "TLabel",
     "No record yet: the code appears here once the CSV data has a header line and a record."},
};

TEST(MainWindowTest, ComponentsInOrderWithClassesAndCaptions) {
    MainWindowFixture f;
    const QList<QObject*>& list = f.form->components();
    // Stops the test on a different count, since the loop uses the list's index in the table.
    ASSERT_EQ(list.size(), std::size(Components));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const ComponentRow& row = Components[i];
        // Adds the expected name to each failure in this turn, which tells the row when the list
        // has shifted.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(list[i]->objectName(), QLatin1String(row.name));
        // This is the exact class of the object, so a base class in the table would not pass.
        EXPECT_STREQ(list[i]->metaObject()->className(), row.className);
        // Checked in both directions: a row with nullptr demands a component without a caption,
        // which is not the same as an empty one.
        EXPECT_EQ(hasCaption(list[i]), row.caption != nullptr);
        if (row.caption) {
            EXPECT_EQ(captionOf(list[i]), QString::fromUtf8(row.caption));
        }
    }
    // Kinds follow inheritance: a picture button is a push button.
    EXPECT_TRUE(f.form->BitBtnSaveCode->inherits("TButton"));
    // inherits() accepts a base class, while the class name in the next check must be the form's
    // own.
    EXPECT_TRUE(f.form->inherits("TForm"));
    EXPECT_STREQ(f.form->metaObject()->className(), "TForm1");
}

TEST(MainWindowTest, StartsWithTheDefaults) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    EXPECT_EQ(w.objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Create code from CSV data"));
    EXPECT_STREQ(QUELBRIX_VERSION, "1.02");
    // Read before the window is shown, so this is the size the form gives itself and not one set
    // by the window system.
    EXPECT_EQ(w.size(), QSize(800, 480));

    EXPECT_EQ(w.ComboBoxDelimiter->count(), 3);
    EXPECT_EQ(w.ComboBoxDelimiter->itemText(0), QStringLiteral("[TAB]"));
    EXPECT_EQ(w.ComboBoxDelimiter->itemText(1), QStringLiteral(";"));
    EXPECT_EQ(w.ComboBoxDelimiter->itemText(2), QStringLiteral(","));
    // The first item is selected from the start, which is why selectedSeparator() gives the TAB
    // below.
    EXPECT_EQ(w.ComboBoxDelimiter->currentIndex(), 0);
    // With no typing in the box, the separator can come only from the three items above.
    EXPECT_FALSE(w.ComboBoxDelimiter->isEditable());
    EXPECT_EQ(w.selectedSeparator(), QChar(u'\t'));
    EXPECT_TRUE(w.RadioButtonMemo->isChecked());
    EXPECT_FALSE(w.RadioButtonFile->isChecked());

    // CheckBoxReplace1 starts ticked with 'NULL' to NULL as its pair, while the other two pairs
    // are empty and their boxes unticked.
    const std::pair<TEdit*, const char*> edits[] = {{w.EditFileName, ""},
                                                    {w.EditPrefixSuffix, "@@"},
                                                    {w.EditQuote, "'"},
                                                    {w.EditPrefixUserDef, "<td>"},
                                                    {w.EditSuffixUserDef, "</td>"},
                                                    {w.EditSepAllFields, ", "},
                                                    {w.EditFind1, "'NULL'"},
                                                    {w.EditReplace1, "NULL"},
                                                    {w.EditFind2, ""},
                                                    {w.EditReplace2, ""},
                                                    {w.EditFind3, ""},
                                                    {w.EditReplace3, ""}};
    // The object name in the message tells which edit differs, as many of them share the same
    // empty text.
    for (const auto& [edit, text] : edits)
        EXPECT_EQ(edit->text(), QString::fromUtf8(text)) << edit->objectName().toStdString();
    const std::pair<TCheckBox*, bool> boxes[] = {
        {w.CheckBoxSortFieldNames, false}, {w.CheckBoxTemplateComment, true},
        {w.CheckBoxQuotes, true},          {w.CheckBoxCodeClear, true},
        {w.CheckBoxCRLF, false},           {w.CheckBoxReplace1, true},
        {w.CheckBoxReplace2, false},       {w.CheckBoxReplace3, false}};
    for (const auto& [box, ticked] : boxes)
        EXPECT_EQ(box->isChecked(), ticked) << box->objectName().toStdString();

    for (TRichEdit* editor : {w.RichEditRecords, w.RichEditCodeTemplate, w.RichEditCode}) {
        EXPECT_TRUE(editor->toPlainText().isEmpty());
        // Without wrapping, a long line stays on one row and is reached by scrolling; both bars
        // show even when everything fits.
        EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
        EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_FALSE(editor->isReadOnly());
    }
    EXPECT_TRUE(w.ButtonGenerateCode->isDefault());
    // The menu has no entries until field names have been extracted.
    EXPECT_TRUE(w.PopupMenuFieldNames->actions().isEmpty());
}

TEST(MainWindowTest, ShowsThreePagesAndHidesTheMessageStoreAndCaptionButtons) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    w.show();
    // Positions and visibility are read only after the window system has really put the window on
    // the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.PageControl1->currentWidget(), w.TabSheetCSV);
    // A hidden tab still counts as a page, so the count is 4 while only three tabs can be seen.
    EXPECT_EQ(w.PageControl1->count(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(w.PageControl1->isTabVisible(i));
    // The index is looked up from the page itself, so the check holds wherever the message page
    // stands.
    EXPECT_FALSE(w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.TabSheetMessages)));
    // isVisible() also needs all parents to be shown, so it would be false for any widget before
    // show().
    EXPECT_FALSE(w.ButtonSaveCaptions->isVisible());
    EXPECT_FALSE(w.ButtonLoadCaptions->isVisible());
    EXPECT_TRUE(w.ButtonAbout->isVisible());
    // Stands for the contents of the current page; a widget on another page would count as not
    // visible.
    EXPECT_TRUE(w.EditFileName->isVisible());
    // The bottom strip keeps the About button at its right end.
    EXPECT_GT(w.ButtonAbout->mapTo(&w, QPoint(0, 0)).x(), w.width() / 2);
    // y grows downwards, so a larger value puts the button below the pages.
    EXPECT_GT(w.ButtonAbout->mapTo(&w, QPoint(0, 0)).y(), w.PageControl1->geometry().bottom());
}

TEST(MainWindowTest, LabelMnemonicsMoveTheFocusToTheirTargets) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    w.show();
    QApplication::setActiveWindow(&w);
    // Shortcuts work and focusWidget() gives a widget only in the active window, so without
    // activation the checks below would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.RichEditRecords->setFocus();
    // The S comes from the caption "CSV &separator". The label takes no focus itself but hands it
    // to its buddy, the combo box.
    QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.ComboBoxDelimiter);

    // Alt+S is used again on this page, for "&Suffix:". Labels on a hidden page do not answer, so
    // the current page decides where the key leads.
    w.PageControl1->setCurrentWidget(w.TabSheetTemplate);
    const std::pair<Qt::Key, TEdit*> targets[] = {{Qt::Key_P, w.EditPrefixSuffix},
                                                  {Qt::Key_Q, w.EditQuote},
                                                  {Qt::Key_U, w.EditPrefixUserDef},
                                                  {Qt::Key_S, w.EditSuffixUserDef}};
    for (const auto& [key, edit] : targets) {
        // Each key goes to the widget that the step before left in focus, so the mnemonics must
        // also work from inside an edit.
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), edit) << edit->objectName().toStdString();
    }
}

TEST(MainWindowTest, EnterInSettingsPressesGenerateButInEditorsBreaksTheLine) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The spy counts from here on, so it has to exist before the first key.
    QSignalSpy generate(w.ButtonGenerateCode, &QPushButton::clicked);

    // A widget on a hidden page cannot take the focus, so the page is switched before its widgets
    // are used.
    w.PageControl1->setCurrentWidget(w.TabSheetGenerateCode);
    for (QWidget* target : std::initializer_list<QWidget*>{w.EditFind1, w.CheckBoxQuotes}) {
        target->setFocus();
        // Return on a check box must press the button too, not only in an edit.
        QTest::keyClick(target, Qt::Key_Return);
    }
    w.PageControl1->setCurrentWidget(w.TabSheetCSV);
    w.ComboBoxDelimiter->setFocus();
    // Key_Enter is the key of the number pad; it has to act like Return above.
    QTest::keyClick(w.ComboBoxDelimiter, Qt::Key_Enter);
    // One press each from the edit, the check box and the combo box.
    EXPECT_EQ(generate.count(), 3);

    w.RichEditRecords->setFocus();
    QTest::keyClicks(w.RichEditRecords, QStringLiteral("ID"));
    QTest::keyClick(w.RichEditRecords, Qt::Key_Return);
    // In the editor the Tab key types a tab character, which TAB-separated records need, instead
    // of moving the focus on.
    QTest::keyClick(w.RichEditRecords, Qt::Key_Tab);
    QTest::keyClicks(w.RichEditRecords, QStringLiteral("1"));
    EXPECT_EQ(w.RichEditRecords->toPlainText(), QStringLiteral("ID\n\t1"));
    EXPECT_EQ(QApplication::focusWidget(), w.RichEditRecords);
    // Still 3: the Return in the editor broke the line and did not reach the button.
    EXPECT_EQ(generate.count(), 3);
}

TEST(MainWindowTest, MemoFileSwitch) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The application's palette for this kind of widget gives the expected colours, independent of
    // what the form has set on the editor itself.
    const QColor window = QApplication::palette(w.RichEditRecords).color(QPalette::Base);
    const QColor face = QApplication::palette(w.RichEditRecords).color(QPalette::Button);
    // Reads the palette anew on each call, because every switch may change it.
    const auto background = [&] { return w.RichEditRecords->palette().color(QPalette::Base); };

    w.RichEditRecords->setPlainText(QStringLiteral("ID\n1"));
    QTest::mouseClick(w.RadioButtonFile, Qt::LeftButton);
    EXPECT_TRUE(w.RadioButtonFile->isChecked());
    // The notice replaces the records typed before, which are not kept anywhere in the editor.
    EXPECT_EQ(w.RichEditRecords->toPlainText(),
              QStringLiteral("(records are read from file, not displayed here)"));
    EXPECT_EQ(background(), face);
    // Only the colour suggests that the editor is out of use; text can still be typed into it.
    EXPECT_FALSE(w.RichEditRecords->isReadOnly());

    // A click on the selected button runs nothing.
    w.RichEditRecords->setPlainText(QStringLiteral("typed"));
    QTest::mouseClick(w.RadioButtonFile, Qt::LeftButton);
    // If the switch had run again, the notice would have replaced this text.
    EXPECT_EQ(w.RichEditRecords->toPlainText(), QStringLiteral("typed"));

    QTest::mouseClick(w.RadioButtonMemo, Qt::LeftButton);
    // Switching back empties the editor: neither the notice, nor the text typed over it, nor the
    // first records return.
    EXPECT_TRUE(w.RichEditRecords->toPlainText().isEmpty());
    EXPECT_EQ(background(), window);
}

} // namespace
