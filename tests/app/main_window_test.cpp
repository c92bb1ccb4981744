// SPDX-License-Identifier: MIT
#include "core/version.h"
#include "fake_dialogs.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace window_driver;

namespace {

// The order, names, classes and captions of the components are checked against the caption
// file that "Save captions" writes (captions_test.cpp); the options file's order in
// options_test.cpp.
TEST(MainWindowTest, ClassNamesAndKindsFollowInheritance) {
    MainWindowFixture f;
    // A picture button is a push button, and the window a form.
    EXPECT_TRUE(button(f.form, "BitBtnSaveCode")->inherits("TButton"));
    // inherits() accepts every base in the meta-object chain, while className() gives only the
    // most derived class that has its own Q_OBJECT. A class without that macro would report its
    // base's name here, so this line also guards the macro.
    EXPECT_STREQ(button(f.form, "BitBtnSaveCode")->metaObject()->className(), "TBitBtn");
    EXPECT_TRUE(f.form->inherits("TForm"));
    EXPECT_STREQ(f.form->metaObject()->className(), "TForm1");
}

// The tests find components by name: a name that is gone, or a component of another kind,
// must fail with what was asked for rather than crash on a null pointer.
TEST(MainWindowTest, ComponentsAreFoundByNameAndKind) {
    MainWindowFixture f;
    EXPECT_EQ(button(f.form, "BitBtnSaveCode")->objectName(), QStringLiteral("BitBtnSaveCode"));
    // The lookups are wrapped in lambdas so that they throw inside the try block below and not
    // while the table is being built. Each row pairs a lookup that must fail with the exact text
    // of its exception: the first asks for an absent name, the second for an existing component
    // under the wrong type.
    const struct {
        std::function<void()> find;
        const char* message;
    } faults[] = {
        {[&] { richEdit(f.form, "RichEditNone"); },
         "the window has no component named RichEditNone"},
        {[&] { checkBox(f.form, "RichEditRecords"); },
         "component RichEditRecords is a TRichEdit, not a TCheckBox"},
    };
    for (const auto& fault : faults) {
        try {
            fault.find();
            // ADD_FAILURE records the failure and carries on, so the remaining row is still
            // checked when a lookup wrongly succeeds.
            ADD_FAILURE() << "found: " << fault.message;
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), fault.message);
        }
    }
}

// These values must agree with DefaultOptions in options_test.cpp, which is what an untouched
// window saves. A changed default has to be entered in both places, for example CheckBoxQuotes,
// ticked here and 1 there.
TEST(MainWindowTest, StartsWithTheDefaults) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    EXPECT_EQ(w.objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Create code from CSV data"));
    // The version is compared as text and not as a number, so this literal has to change together
    // with the macro.
    EXPECT_STREQ(QUELBRIX_VERSION, "1.02");
    EXPECT_EQ(w.size(), QSize(800, 480));

    EXPECT_EQ(comboBox(w, "ComboBoxDelimiter")->count(), 3);
    EXPECT_EQ(comboBox(w, "ComboBoxDelimiter")->itemText(0), QStringLiteral("[TAB]"));
    EXPECT_EQ(comboBox(w, "ComboBoxDelimiter")->itemText(1), QStringLiteral(";"));
    EXPECT_EQ(comboBox(w, "ComboBoxDelimiter")->itemText(2), QStringLiteral(","));
    EXPECT_EQ(comboBox(w, "ComboBoxDelimiter")->currentIndex(), 0);
    EXPECT_FALSE(comboBox(w, "ComboBoxDelimiter")->isEditable());
    // The separator is a character, not the item's caption: item 0 reads "[TAB]" but stands for
    // the single character U+0009.
    EXPECT_EQ(w.separatorInUse(), QChar(u'\t'));
    EXPECT_TRUE(radioButton(w, "RadioButtonMemo")->isChecked());
    EXPECT_FALSE(radioButton(w, "RadioButtonFile")->isChecked());

    // Of the three find and replace pairs only the first is filled, turning a quoted 'NULL' into a
    // bare NULL, and in the next table only its check box is ticked.
    const std::pair<TEdit*, const char*> edits[] = {{lineEdit(w, "EditFileName"), ""},
                                                    {lineEdit(w, "EditPrefixSuffix"), "@@"},
                                                    {lineEdit(w, "EditQuote"), "'"},
                                                    {lineEdit(w, "EditPrefixUserDef"), "<td>"},
                                                    {lineEdit(w, "EditSuffixUserDef"), "</td>"},
                                                    {lineEdit(w, "EditSepAllFields"), ", "},
                                                    {lineEdit(w, "EditFind1"), "'NULL'"},
                                                    {lineEdit(w, "EditReplace1"), "NULL"},
                                                    {lineEdit(w, "EditFind2"), ""},
                                                    {lineEdit(w, "EditReplace2"), ""},
                                                    {lineEdit(w, "EditFind3"), ""},
                                                    {lineEdit(w, "EditReplace3"), ""}};
    // Every row fails on the same source line, so the component's name is added to the message to
    // tell which one was wrong.
    for (const auto& [edit, text] : edits)
        EXPECT_EQ(edit->text(), QString::fromUtf8(text)) << edit->objectName().toStdString();
    const std::pair<TCheckBox*, bool> boxes[] = {{checkBox(w, "CheckBoxSortFieldNames"), false},
                                                 {checkBox(w, "CheckBoxTemplateComment"), true},
                                                 {checkBox(w, "CheckBoxQuotes"), true},
                                                 {checkBox(w, "CheckBoxCodeClear"), true},
                                                 {checkBox(w, "CheckBoxCRLF"), false},
                                                 {checkBox(w, "CheckBoxReplace1"), true},
                                                 {checkBox(w, "CheckBoxReplace2"), false},
                                                 {checkBox(w, "CheckBoxReplace3"), false},
                                                 {checkBox(w, "CheckBoxStandardCsv"), false}};
    for (const auto& [box, ticked] : boxes)
        EXPECT_EQ(box->isChecked(), ticked) << box->objectName().toStdString();

    for (TRichEdit* editor : {richEdit(w, "RichEditRecords"), richEdit(w, "RichEditCodeTemplate"),
                              richEdit(w, "RichEditCode")}) {
        EXPECT_TRUE(editor->toPlainText().isEmpty());
        // Without wrapping, a long record stays on one line and is reached by the horizontal
        // scroll bar, so one line on screen is one line of text.
        EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
        EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // This holds for the starting mode only: choosing records from a file makes
        // RichEditRecords read-only, as MemoFileSwitch checks.
        EXPECT_FALSE(editor->isReadOnly());
    }
    EXPECT_TRUE(button(w, "ButtonGenerateCode")->isDefault());
    EXPECT_TRUE(popupMenu(w, "PopupMenuFieldNames")->actions().isEmpty());
}

TEST(MainWindowTest, ShowsFivePagesAndHidesTheMessageStoreAndCaptionButtons) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    // isVisible() is true only when the widget and all its ancestors are shown. Without show() the
    // checks for hidden buttons below would pass for the wrong reason.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(pageControl(w, "PageControl1")->currentWidget(), tabSheet(w, "TabSheetCSV"));
    // count() includes pages whose tab is hidden: the five listed below and TabSheetMessages make
    // six.
    EXPECT_EQ(pageControl(w, "PageControl1")->count(), 6);
    for (TTabSheet* page : {tabSheet(w, "TabSheetCSV"), tabSheet(w, "TabSheetTemplate"),
                            tabSheet(w, "TabSheetGenerateCode"), tabSheet(w, "TabSheetGroups"),
                            tabSheet(w, "TabSheetColumns")})
        EXPECT_TRUE(pageControl(w, "PageControl1")
                        ->isTabVisible(pageControl(w, "PageControl1")->indexOf(page)));
    // The groups page is the next tab the user sees after "Generate Code", the columns last.
    EXPECT_GT(pageControl(w, "PageControl1")->indexOf(tabSheet(w, "TabSheetGroups")),
              pageControl(w, "PageControl1")->indexOf(tabSheet(w, "TabSheetGenerateCode")));
    // Indexes run from 0 to 5, so this is the last page and the hidden message page lies somewhere
    // before it. Hidden pages keep their index, which matters to code that selects a page by
    // number.
    EXPECT_EQ(pageControl(w, "PageControl1")->indexOf(tabSheet(w, "TabSheetColumns")), 5);
    EXPECT_FALSE(pageControl(w, "PageControl1")
                     ->isTabVisible(
                         pageControl(w, "PageControl1")->indexOf(tabSheet(w, "TabSheetMessages"))));
    // The caption buttons are hidden, not absent: they can still be found by name.
    EXPECT_FALSE(button(w, "ButtonSaveCaptions")->isVisible());
    EXPECT_FALSE(button(w, "ButtonLoadCaptions")->isVisible());
    EXPECT_TRUE(button(w, "ButtonAbout")->isVisible());
    EXPECT_TRUE(lineEdit(w, "EditFileName")->isVisible());
    // The bottom strip keeps the About button at its right end.
    EXPECT_GT(button(w, "ButtonAbout")->mapTo(&w, QPoint(0, 0)).x(), w.width() / 2);
    // mapTo() converts the button's corner to window coordinates. Its own pos() would be relative
    // to its direct parent and say nothing about its place in the window.
    EXPECT_GT(button(w, "ButtonAbout")->mapTo(&w, QPoint(0, 0)).y(),
              pageControl(w, "PageControl1")->geometry().bottom());
}

TEST(MainWindowTest, LabelMnemonicsMoveTheFocusToTheirTargets) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    w.show();
    // Shortcuts and keyboard focus work only in the active window. The assertion stops the test if
    // activation fails, because focusWidget() could then be null and the key clicks below are sent
    // to it.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The focus starts away from the combo box, so that Alt+S has to move it.
    richEdit(w, "RichEditRecords")->setFocus();
    QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), comboBox(w, "ComboBoxDelimiter"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), richEdit(w, "RichEditRecords"));

    // Alt+S means the delimiter on the CSV page and the suffix edit on this one. Labels on a page
    // that is not shown do not take part in shortcuts, so the page must be shown before the keys
    // are sent.
    showPage(w, "TabSheetTemplate");
    const std::pair<Qt::Key, TEdit*> targets[] = {{Qt::Key_P, lineEdit(w, "EditPrefixSuffix")},
                                                  {Qt::Key_Q, lineEdit(w, "EditQuote")},
                                                  {Qt::Key_U, lineEdit(w, "EditPrefixUserDef")},
                                                  {Qt::Key_S, lineEdit(w, "EditSuffixUserDef")}};
    for (const auto& [key, edit] : targets) {
        // Each key goes to the widget that the previous step focused, as it would when a user
        // types, so the mnemonics must also work from inside an edit.
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), edit) << edit->objectName().toStdString();
    }

    // Each key reaches one edit: a letter taken twice on the page would only cycle between them.
    showPage(w, "TabSheetGroups");
    const std::pair<Qt::Key, TEdit*> groupTargets[] = {
        {Qt::Key_B, lineEdit(w, "EditBetweenRecords")},
        {Qt::Key_L, lineEdit(w, "EditAfterLast")},
        {Qt::Key_H, lineEdit(w, "EditGroupHeader")},
        {Qt::Key_F, lineEdit(w, "EditGroupFooter")},
        {Qt::Key_G, lineEdit(w, "EditGroupSize")}};
    // Qt steps through the claimants of an ambiguous shortcut. A doubled letter could land on the
    // right edit in the first round, and the second round would then reach the other one.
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
    // The spy counts signals only from its creation on, so it has to exist before the first key is
    // sent.
    QSignalSpy generate(button(w, "ButtonGenerateCode"), &QPushButton::clicked);

    showPage(w, "TabSheetGenerateCode");
    for (QWidget* target :
         std::initializer_list<QWidget*>{lineEdit(w, "EditFind1"), checkBox(w, "CheckBoxQuotes")}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
    }
    // The combo box is on another page, and a widget on a page that is not shown cannot take the
    // focus.
    showPage(w, "TabSheetCSV");
    comboBox(w, "ComboBoxDelimiter")->setFocus();
    QTest::keyClick(comboBox(w, "ComboBoxDelimiter"), Qt::Key_Enter);
    // One click each came from the edit, the check box and the combo box. The first two got Return
    // and the last got the keypad's Enter, so both keys are covered.
    EXPECT_EQ(generate.count(), 3);

    richEdit(w, "RichEditRecords")->setFocus();
    QTest::keyClicks(richEdit(w, "RichEditRecords"), QStringLiteral("ID"));
    QTest::keyClick(richEdit(w, "RichEditRecords"), Qt::Key_Return);
    QTest::keyClick(richEdit(w, "RichEditRecords"), Qt::Key_Tab);
    QTest::keyClicks(richEdit(w, "RichEditRecords"), QStringLiteral("1"));
    // Tab is typed into the text as a tab character, which is the default separator, so records
    // can be entered by hand: "ID", line break, tab, "1".
    EXPECT_EQ(richEdit(w, "RichEditRecords")->toPlainText(), QStringLiteral("ID\n\t1"));
    EXPECT_EQ(QApplication::focusWidget(), richEdit(w, "RichEditRecords"));
    // The count is still 3: Return in the editor was used up there and did not reach the default
    // button.
    EXPECT_EQ(generate.count(), 3);
}

TEST(MainWindowTest, MemoFileSwitch) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Both colours are read from the application's palette for this widget, so the test holds
    // under any style. The widget's own palette would not do as a reference, since the switch
    // changes it.
    const QColor window =
        QApplication::palette(richEdit(w, "RichEditRecords")).color(QPalette::Base);
    const QColor face =
        QApplication::palette(richEdit(w, "RichEditRecords")).color(QPalette::Button);
    // The colour is read anew at each call, because every switch of mode may replace the palette.
    const auto background = [&] {
        return richEdit(w, "RichEditRecords")->palette().color(QPalette::Base);
    };

    setRecords(w, QStringLiteral("ID\n1"));
    QTest::mouseClick(radioButton(w, "RadioButtonFile"), Qt::LeftButton);
    EXPECT_TRUE(radioButton(w, "RadioButtonFile")->isChecked());
    EXPECT_EQ(richEdit(w, "RichEditRecords")->toPlainText(),
              QStringLiteral("(records are read from file, not displayed here)"));
    EXPECT_EQ(background(), face);
    // The notice is no text to edit.
    EXPECT_TRUE(richEdit(w, "RichEditRecords")->isReadOnly());
    QTest::keyClicks(richEdit(w, "RichEditRecords"), QStringLiteral("typed"));
    // Clicking the button that is already checked must not store the notice as if it were the
    // user's records. If it did, the return to the memo below would show the notice in place of
    // "ID\n1".
    QTest::mouseClick(radioButton(w, "RadioButtonFile"), Qt::LeftButton);
    EXPECT_EQ(richEdit(w, "RichEditRecords")->toPlainText(),
              QStringLiteral("(records are read from file, not displayed here)"));

    // The records typed before are back.
    QTest::mouseClick(radioButton(w, "RadioButtonMemo"), Qt::LeftButton);
    EXPECT_EQ(richEdit(w, "RichEditRecords")->toPlainText(), QStringLiteral("ID\n1"));
    // Going back undoes all three effects of file mode: the text, the read-only state and the
    // background.
    EXPECT_FALSE(richEdit(w, "RichEditRecords")->isReadOnly());
    EXPECT_EQ(background(), window);
}

} // namespace
