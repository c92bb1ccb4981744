// SPDX-License-Identifier: MIT
#include "core/version.h"
#include "fake_dialogs.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The order, names, classes and captions of the components are checked against the caption
// file that "Save captions" writes (captions_test.cpp); the options file's order in
// options_test.cpp.
TEST(MainWindowTest, ClassNamesAndKindsFollowInheritance) {
    MainWindowFixture f;
    // A picture button is a push button, and the window a form.
    EXPECT_TRUE(f.form->BitBtnSaveCode->inherits("TButton"));
    EXPECT_STREQ(f.form->BitBtnSaveCode->metaObject()->className(), "TBitBtn");
    EXPECT_TRUE(f.form->inherits("TForm"));
    EXPECT_STREQ(f.form->metaObject()->className(), "TForm1");
}

TEST(MainWindowTest, StartsWithTheDefaults) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    EXPECT_EQ(w.objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Create code from CSV data"));
    EXPECT_STREQ(QUELBRIX_VERSION, "1.02");
    EXPECT_EQ(w.size(), QSize(800, 480));

    EXPECT_EQ(w.ComboBoxDelimiter->count(), 3);
    EXPECT_EQ(w.ComboBoxDelimiter->itemText(0), QStringLiteral("[TAB]"));
    EXPECT_EQ(w.ComboBoxDelimiter->itemText(1), QStringLiteral(";"));
    EXPECT_EQ(w.ComboBoxDelimiter->itemText(2), QStringLiteral(","));
    EXPECT_EQ(w.ComboBoxDelimiter->currentIndex(), 0);
    EXPECT_FALSE(w.ComboBoxDelimiter->isEditable());
    EXPECT_EQ(w.separatorInUse(), QChar(u'\t'));
    EXPECT_TRUE(w.RadioButtonMemo->isChecked());
    EXPECT_FALSE(w.RadioButtonFile->isChecked());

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
    for (const auto& [edit, text] : edits)
        EXPECT_EQ(edit->text(), QString::fromUtf8(text)) << edit->objectName().toStdString();
    const std::pair<TCheckBox*, bool> boxes[] = {
        {w.CheckBoxSortFieldNames, false}, {w.CheckBoxTemplateComment, true},
        {w.CheckBoxQuotes, true},          {w.CheckBoxCodeClear, true},
        {w.CheckBoxCRLF, false},           {w.CheckBoxReplace1, true},
        {w.CheckBoxReplace2, false},       {w.CheckBoxReplace3, false},
        {w.CheckBoxStandardCsv, false}};
    for (const auto& [box, ticked] : boxes)
        EXPECT_EQ(box->isChecked(), ticked) << box->objectName().toStdString();

    for (TRichEdit* editor : {w.RichEditRecords, w.RichEditCodeTemplate, w.RichEditCode}) {
        EXPECT_TRUE(editor->toPlainText().isEmpty());
        EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
        EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_FALSE(editor->isReadOnly());
    }
    EXPECT_TRUE(w.ButtonGenerateCode->isDefault());
    EXPECT_TRUE(w.PopupMenuFieldNames->actions().isEmpty());
}

TEST(MainWindowTest, ShowsFourPagesAndHidesTheMessageStoreAndCaptionButtons) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.PageControl1->currentWidget(), w.TabSheetCSV);
    EXPECT_EQ(w.PageControl1->count(), 5);
    for (TTabSheet* page :
         {w.TabSheetCSV, w.TabSheetTemplate, w.TabSheetGenerateCode, w.TabSheetGroups})
        EXPECT_TRUE(w.PageControl1->isTabVisible(w.PageControl1->indexOf(page)));
    // The groups page is the next tab the user sees after "Generate Code".
    EXPECT_GT(w.PageControl1->indexOf(w.TabSheetGroups),
              w.PageControl1->indexOf(w.TabSheetGenerateCode));
    EXPECT_FALSE(w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.TabSheetMessages)));
    EXPECT_FALSE(w.ButtonSaveCaptions->isVisible());
    EXPECT_FALSE(w.ButtonLoadCaptions->isVisible());
    EXPECT_TRUE(w.ButtonAbout->isVisible());
    EXPECT_TRUE(w.EditFileName->isVisible());
    // The bottom strip keeps the About button at its right end.
    EXPECT_GT(w.ButtonAbout->mapTo(&w, QPoint(0, 0)).x(), w.width() / 2);
    EXPECT_GT(w.ButtonAbout->mapTo(&w, QPoint(0, 0)).y(), w.PageControl1->geometry().bottom());
}

TEST(MainWindowTest, LabelMnemonicsMoveTheFocusToTheirTargets) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.RichEditRecords->setFocus();
    QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.ComboBoxDelimiter);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.RichEditRecords);

    w.PageControl1->setCurrentWidget(w.TabSheetTemplate);
    const std::pair<Qt::Key, TEdit*> targets[] = {{Qt::Key_P, w.EditPrefixSuffix},
                                                  {Qt::Key_Q, w.EditQuote},
                                                  {Qt::Key_U, w.EditPrefixUserDef},
                                                  {Qt::Key_S, w.EditSuffixUserDef}};
    for (const auto& [key, edit] : targets) {
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), edit) << edit->objectName().toStdString();
    }

    // Each key reaches one edit: a letter taken twice on the page would only cycle between them.
    w.PageControl1->setCurrentWidget(w.TabSheetGroups);
    const std::pair<Qt::Key, TEdit*> groupTargets[] = {{Qt::Key_B, w.EditBetweenRecords},
                                                       {Qt::Key_L, w.EditAfterLast},
                                                       {Qt::Key_H, w.EditGroupHeader},
                                                       {Qt::Key_F, w.EditGroupFooter},
                                                       {Qt::Key_G, w.EditGroupSize}};
    for (int round = 0; round < 2; ++round) {
        for (const auto& [key, edit] : groupTargets) {
            QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
            EXPECT_EQ(QApplication::focusWidget(), edit) << edit->objectName().toStdString();
        }
    }
}

TEST(MainWindowTest, EnterInSettingsPressesGenerateButInEditorsBreaksTheLine) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QSignalSpy generate(w.ButtonGenerateCode, &QPushButton::clicked);

    w.PageControl1->setCurrentWidget(w.TabSheetGenerateCode);
    for (QWidget* target : std::initializer_list<QWidget*>{w.EditFind1, w.CheckBoxQuotes}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
    }
    w.PageControl1->setCurrentWidget(w.TabSheetCSV);
    w.ComboBoxDelimiter->setFocus();
    QTest::keyClick(w.ComboBoxDelimiter, Qt::Key_Enter);
    EXPECT_EQ(generate.count(), 3);

    w.RichEditRecords->setFocus();
    QTest::keyClicks(w.RichEditRecords, QStringLiteral("ID"));
    QTest::keyClick(w.RichEditRecords, Qt::Key_Return);
    QTest::keyClick(w.RichEditRecords, Qt::Key_Tab);
    QTest::keyClicks(w.RichEditRecords, QStringLiteral("1"));
    EXPECT_EQ(w.RichEditRecords->toPlainText(), QStringLiteral("ID\n\t1"));
    EXPECT_EQ(QApplication::focusWidget(), w.RichEditRecords);
    EXPECT_EQ(generate.count(), 3);
}

TEST(MainWindowTest, MemoFileSwitch) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QColor window = QApplication::palette(w.RichEditRecords).color(QPalette::Base);
    const QColor face = QApplication::palette(w.RichEditRecords).color(QPalette::Button);
    const auto background = [&] { return w.RichEditRecords->palette().color(QPalette::Base); };

    w.RichEditRecords->setPlainText(QStringLiteral("ID\n1"));
    QTest::mouseClick(w.RadioButtonFile, Qt::LeftButton);
    EXPECT_TRUE(w.RadioButtonFile->isChecked());
    EXPECT_EQ(w.RichEditRecords->toPlainText(),
              QStringLiteral("(records are read from file, not displayed here)"));
    EXPECT_EQ(background(), face);
    // The notice is no text to edit.
    EXPECT_TRUE(w.RichEditRecords->isReadOnly());
    QTest::keyClicks(w.RichEditRecords, QStringLiteral("typed"));
    QTest::mouseClick(w.RadioButtonFile, Qt::LeftButton);
    EXPECT_EQ(w.RichEditRecords->toPlainText(),
              QStringLiteral("(records are read from file, not displayed here)"));

    // The records typed before are back.
    QTest::mouseClick(w.RadioButtonMemo, Qt::LeftButton);
    EXPECT_EQ(w.RichEditRecords->toPlainText(), QStringLiteral("ID\n1"));
    EXPECT_FALSE(w.RichEditRecords->isReadOnly());
    EXPECT_EQ(background(), window);
}

} // namespace
