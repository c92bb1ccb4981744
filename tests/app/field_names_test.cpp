// SPDX-License-Identifier: MIT
#include "fake_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

using namespace window_driver;

namespace {

// Checks how field names are taken from the header record, how the popup menu is built from them
// and what its entries insert into the template editor. A test creates an Extraction, which opens
// a fresh window with fake dialogs, then sets separator and records and clicks the button through
// extract(). Results are read back from the recorded messages, fieldNames() and the menu. Menu
// entries are addressed by row, the kind of insertion, and position, where rows 0 to 3 have
// "*All*" at 0 and the names from 1. The later tests open the popup from the editor itself, by
// context menu request or by key.
const QString Success1 =
    QStringLiteral("CSV separator seems to be ok.\r\nExtracted field names: 1");
// Shown when the header cannot be read or a message cannot be formatted; a header that was read
// but is blank gives NoNames instead.
const QString Analysis = QStringLiteral("Error analyzing field names");
const QString NoNames = QStringLiteral("Error: no field names");

// TAB is spelt "[TAB]" as the rejected separator but "TAB" as the new one, so callers pass the two
// spellings as they appear in the message. The two-argument arg() fills both places in one pass.
QString corrected(const char* from, const char* to) {
    return QStringLiteral(
               "Selected CSV separator %1 seems to be invalid.\r\nSeparator was automatically "
               "changed to %2.\r\nVerify that this is correct,\r\nthen click \"Check "
               "Separator and extract field names\" again.")
        .arg(QLatin1String(from), QLatin1String(to));
}

// The inherited constructor opens the window, so a test can set fields right after declaring one.
// The helpers look the menu up again on each call and therefore see the result of the latest
// extraction.
struct Extraction : MainWindowFixture {
    // Error boxes get the prefix "ERROR ", so comparing with a plain text also checks that it came
    // as an ordinary message.
    QStringList messages() const {
        QStringList out;
        for (const auto& s : dialogs.shown)
            out << (s.error ? QStringLiteral("ERROR ") : QString()) + s.text;
        return out;
    }
    // The click is handled before this returns, and the fake dialogs answer without waiting, so
    // results can be checked on the next line.
    void extract() { QTest::mouseClick(button(form, "ButtonExtractFieldNames"), Qt::LeftButton); }
    /** Captions of the sub-entries of top-level entry `row`. */
    QStringList entries(int row) const {
        QStringList out;
        // The row must exist and have a sub-menu; neither at() nor menu() is checked here, so
        // tests verify the menu's size first or rely on a successful extraction.
        for (QAction* a :
             popupMenu(form, "PopupMenuFieldNames")->actions().at(row)->menu()->actions())
            out << a->text();
        return out;
    }
    // Position counts "*All*" in rows 0 to 3, so entry(1, 1) is the placeholder for the first
    // name, while in row 4 position 0 is already the first name.
    QAction* entry(int row, int position) const {
        return popupMenu(form, "PopupMenuFieldNames")
            ->actions()
            .at(row)
            ->menu()
            ->actions()
            .at(position);
    }
};

// A header that gives one name but holds another separator leads to a correction: the box is
// switched, no menu is built and the names stay as split with the old separator. With TAB
// selected, "ID;Name;Price" gives that whole text as one name and moves the box from 0 to 1. A
// blank header is caught earlier: "   \t" with semicolon selected reports no names, although it
// contains a TAB.
TEST(ExtractFieldNamesTest, Outcomes) {
    const struct {
        const char* label;
        int separator;
        const char* memo; // nullptr: file mode with `file`
        QByteArray file;
        // The complete list in order, so an additional message fails the case too.
        QStringList messages;
        // Index in the separator box after the click; it differs from the starting one just in the
        // correction cases.
        int separatorAfter;
        // What fieldNames() returns even when no menu was built. An empty header gives one empty
        // name, not an empty list.
        QStringList names;
        bool menu;
    } cases[] = {
        {"TAB selected, ; in the header",
         0,
         "ID;Name;Price\n1;a;2",
         {},
         {corrected("[TAB]", "semicolon")},
         1,
         {"ID;Name;Price"},
         false},
        {"TAB row wins over ;", 2, "A;B\tC", {}, {corrected("comma", "TAB")}, 0, {"A;B\tC"}, false},
        {"one plain name", 1, "ID", {}, {Success1}, 1, {"ID"}, true},
        {"quoted name with a comma",
         1,
         "\"a,b\"",
         {},
         {corrected("semicolon", "comma")},
         2,
         {"a,b"},
         false},
        {"blanks only", 1, "   \t", {}, {NoNames}, 1, {"   \t"}, false},
        {"empty memo", 1, "", {}, {NoNames}, 1, {""}, false},
        {"empty file", 1, nullptr, "", {NoNames}, 1, {""}, false},
        {"file with LF line ends",
         1,
         nullptr,
         "A;B\nC;D\n",
         {"CSV separator seems to be ok.\r\nExtracted field names: 2"},
         1,
         {"A", "B"},
         true},
        {"two names, blank ones kept",
         2,
         "x, ,",
         {},
         {"CSV separator seems to be ok.\r\nExtracted field names: 3"},
         2,
         {"x", " ", ""},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Extraction e;
        comboBox(e.form, "ComboBoxDelimiter")->setCurrentIndex(c.separator);
        // An empty memo is a case of its own, so the choice depends on the pointer being null and
        // not on the text being empty.
        if (c.memo) {
            setRecords(e.form, QString::fromUtf8(c.memo));
        } else {
            // The file is written as raw bytes, which keeps its LF line ends as given in the
            // table.
            radioButton(e.form, "RadioButtonFile")->setChecked(true);
            lineEdit(e.form, "EditFileName")->setText(e.dir.write(QStringLiteral("h.csv"), c.file));
        }
        e.extract();
        EXPECT_EQ(e.messages(), c.messages);
        EXPECT_EQ(comboBox(e.form, "ComboBoxDelimiter")->currentIndex(), c.separatorAfter);
        EXPECT_EQ(e.form->fieldNames(), c.names);
        // Five top-level entries are the four kinds of insertion plus the conditional pieces;
        // otherwise the menu must be empty.
        EXPECT_EQ(popupMenu(e.form, "PopupMenuFieldNames")->actions().size(), c.menu ? 5 : 0);
    }
}

// With standard quoting, a separator inside quotes neither splits the header nor prompts a
// correction. "a,b" with semicolon selected succeeds here, whereas in Outcomes the same header
// switches the box to comma. In "a;b",c the comma stands outside the quotes, so the correction
// comes, and the one name is a;b,c. A quoted name may run over a line break, which stays in the
// name, and a doubled quote becomes one.
TEST(ExtractFieldNamesTest, StandardQuotingReadsTheHeaderRecord) {
    const struct {
        const char* label;
        int separator;
        const char* memo; // nullptr: file mode with `file`
        QByteArray file;
        QStringList messages;
        // The unterminated header leaves this list empty, unlike the blank header of Outcomes,
        // which gives one empty name.
        QStringList names;
    } cases[] = {
        {"a comma inside quotes is no reason to correct", 1, "\"a,b\"\n1", {}, {Success1}, {"a,b"}},
        {"one outside is", 1, "\"a;b\",c", {}, {corrected("semicolon", "comma")}, {"a;b,c"}},
        {"quoted names over two lines",
         2,
         nullptr,
         "\"ID\",\"Full, \"\"name\"\"\r\nsecond\"\r\n1,x\r\n",
         {"CSV separator seems to be ok.\r\nExtracted field names: 2"},
         {"ID", "Full, \"name\"\r\nsecond"}},
        {"unterminated header",
         2,
         "\"ID,x\n1,2",
         {},
         {"Unterminated quoted field in the record that starts on line 1."},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Extraction e;
        // A new window is made for each case, so the box has to be ticked every time and before
        // the extraction.
        checkBox(e.form, "CheckBoxStandardCsv")->setChecked(true);
        comboBox(e.form, "ComboBoxDelimiter")->setCurrentIndex(c.separator);
        if (c.memo) {
            setRecords(e.form, QString::fromUtf8(c.memo));
        } else {
            radioButton(e.form, "RadioButtonFile")->setChecked(true);
            lineEdit(e.form, "EditFileName")->setText(e.dir.write(QStringLiteral("h.csv"), c.file));
        }
        e.extract();
        EXPECT_EQ(e.messages(), c.messages);
        EXPECT_EQ(e.form->fieldNames(), c.names);
        // The success text starts with "CSV separator" and the correction with "Selected CSV
        // separator", so the prefix separates them. Calling first() requires every case to expect
        // at least one message.
        EXPECT_EQ(popupMenu(e.form, "PopupMenuFieldNames")->actions().size(),
                  c.messages.first().startsWith(QLatin1String("CSV separator")) ? 5 : 0);
    }
}

// No separator is set here: a new window starts on TAB, which is why the first message names it.
// The first click just switches the box to semicolon, and the second then finds three names.
TEST(ExtractFieldNamesTest, CorrectionThenSuccessOnTheSecondClick) {
    Extraction e;
    setRecords(e.form, QStringLiteral("ID;Name;Price"));
    e.extract();
    e.extract();
    EXPECT_EQ(e.messages(),
              (QStringList{corrected("[TAB]", "semicolon"),
                           "CSV separator seems to be ok.\r\nExtracted field names: 3"}));
}

// Three causes, a missing file, an empty file name and an unusable caption, must each give the
// same single message and leave the menu empty.
TEST(ExtractFieldNamesTest, FailuresEndInTheAnalysisMessageAlone) {
    Extraction e;
    radioButton(e.form, "RadioButtonFile")->setChecked(true);
    lineEdit(e.form, "EditFileName")->setText(e.dir.path(QStringLiteral("missing.csv")));
    e.extract();
    lineEdit(e.form, "EditFileName")->clear();
    e.extract();
    // A caption that does not fit its arguments is an analysis failure too.
    radioButton(e.form, "RadioButtonMemo")->setChecked(true);
    // The box is still on TAB, so this header takes the correction path, the one that formats the
    // caption changed below.
    setRecords(e.form, QStringLiteral("ID;Name"));
    label(e.form, "LabelMsgCSVcorrected")->setText(QStringLiteral("%d"));
    e.extract();
    EXPECT_EQ(e.messages(), (QStringList{Analysis, Analysis, Analysis}));
    EXPECT_TRUE(popupMenu(e.form, "PopupMenuFieldNames")->actions().isEmpty());
}

// Sorting ignores case: b;A;c;R&D becomes A, b, c, R&D, where a plain comparison of character
// codes would put R&D before b.
TEST(ExtractFieldNamesTest, SortingAndTheMenuShape) {
    Extraction e;
    comboBox(e.form, "ComboBoxDelimiter")->setCurrentIndex(1);
    checkBox(e.form, "CheckBoxSortFieldNames")->setChecked(true);
    setRecords(e.form, QStringLiteral("b;A;c;R&D"));
    e.extract();
    EXPECT_EQ(e.form->fieldNames(), (QStringList{"A", "b", "c", "R&D"}));
    const QList<QAction*> top = popupMenu(e.form, "PopupMenuFieldNames")->actions();
    ASSERT_EQ(top.size(), 5);
    const char* captions[] = {"Insert field name", "Insert field value placeholder",
                              "Insert field value placeholder as string",
                              "Insert field value placeholder user-defined"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(top[row]->text(), QLatin1String(captions[row]));
        // Top-level entries carry 1 and the sub-entries of rows 0 to 3 carry 2 to 5, so the number
        // alone tells which kind of insertion was chosen.
        EXPECT_EQ(top[row]->data().toInt(), 1);
        // Qt takes a single ampersand in a menu caption as the mark of a shortcut key, so it is
        // doubled for display; fieldNames() above keeps the plain R&D.
        EXPECT_EQ(e.entries(row), (QStringList{"*All*", "A", "b", "c", "R&&D"}));
        for (QAction* sub : top[row]->menu()->actions())
            EXPECT_EQ(sub->data().toInt(), row + 2);
    }
    // Then the conditional pieces, a submenu for each field.
    EXPECT_EQ(top[4]->text(), QStringLiteral("Insert conditional piece"));
    EXPECT_EQ(top[4]->data().toInt(), 1);
    // This row has no "*All*", so positions here are one lower than in the others.
    EXPECT_EQ(e.entries(4), (QStringList{"A", "b", "c", "R&&D"}));
    // A second extraction leaves only its own entries.
    checkBox(e.form, "CheckBoxSortFieldNames")->setChecked(false);
    // The separator box still stands on semicolon, so the new header splits at once without a
    // correction.
    setRecords(e.form, QStringLiteral("X;Y"));
    e.extract();
    ASSERT_EQ(popupMenu(e.form, "PopupMenuFieldNames")->actions().size(), 5);
    EXPECT_EQ(e.entries(3), (QStringList{"*All*", "X", "Y"}));
}

// Tests both sides of the limit. It counts names and not entries: 256 names still give a menu,
// whose sub-menus then hold 257 entries because of "*All*".
TEST(ExtractFieldNamesTest, AtMost256NamesGetAMenu) {
    for (int count : {256, 257}) {
        Extraction e;
        comboBox(e.form, "ComboBoxDelimiter")->setCurrentIndex(2);
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QStringLiteral("F%1").arg(i);
        setRecords(e.form, names.join(QLatin1Char(',')));
        e.extract();
        const QString success =
            QStringLiteral("CSV separator seems to be ok.\r\nExtracted field names: %1").arg(count);
        if (count == 256) {
            EXPECT_EQ(e.messages(), QStringList{success});
            EXPECT_EQ(e.entries(0).size(), 257);
        } else {
            // Beyond the limit the extraction still succeeds: the warning comes first, then the
            // usual count, and just the menu is left out.
            EXPECT_EQ(e.messages(), (QStringList{"Too many field names for menu (max. number is "
                                                 "256);\r\nplease insert field names manually!",
                                                 success}));
            EXPECT_TRUE(popupMenu(e.form, "PopupMenuFieldNames")->actions().isEmpty());
        }
    }
}

// Covers what rows 0 to 3 insert, first with the form's initial settings and then with edited
// ones. Row 0 inserts the bare name, row 1 the placeholder, row 2 the placeholder in quotes and
// row 3 the placeholder between the user-defined prefix and suffix. "*All*" builds the same piece
// for each name and joins them with the separator for all fields.
TEST(FieldNameMenuTest, InsertionKinds) {
    Extraction e;
    TForm1& w = *e.form;
    comboBox(w, "ComboBoxDelimiter")->setCurrentIndex(1);
    setRecords(w, QStringLiteral("ID;Name"));
    e.extract();
    const struct {
        int row;
        int position;
        const char* text;
    } defaults[] = {{0, 1, "ID"},
                    {1, 1, "@@ID@@"},
                    {2, 2, "'@@Name@@'"},
                    {3, 1, "<td>@@ID@@</td>"},
                    {1, 0, "@@ID@@, @@Name@@"},
                    {3, 0, "<td>@@ID@@</td>, <td>@@Name@@</td>"}};
    for (const auto& d : defaults) {
        // Insertion happens at the caret, so without clearing, the pieces would pile up in the
        // editor.
        richEdit(w, "RichEditCodeTemplate")->clear();
        e.entry(d.row, d.position)->trigger();
        EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->toPlainText(), QLatin1String(d.text));
    }
    // Changed without a new extraction: the entries must read these fields when triggered, not
    // when the menu is built.
    lineEdit(w, "EditPrefixSuffix")->setText(QStringLiteral("$"));
    lineEdit(w, "EditQuote")->setText(QStringLiteral("\""));
    lineEdit(w, "EditPrefixUserDef")->setText(QStringLiteral("["));
    lineEdit(w, "EditSuffixUserDef")->setText(QString());
    lineEdit(w, "EditSepAllFields")->setText(QString());
    // With an empty joining text the pieces touch: "$ID$" and "$Name$", each in double quotes,
    // follow each other directly. Row 3 gives [$Name$ because its suffix is empty while the
    // placeholder keeps its own $ signs.
    const struct {
        int row;
        int position;
        const char* text;
    } edited[] = {{2, 1, "\"$ID$\""}, {3, 2, "[$Name$"}, {2, 0, "\"$ID$\"\"$Name$\""}};
    for (const auto& d : edited) {
        richEdit(w, "RichEditCodeTemplate")->clear();
        e.entry(d.row, d.position)->trigger();
        EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->toPlainText(), QLatin1String(d.text));
    }
    EXPECT_EQ(e.messages().size(), 1); // only the extraction's success
}

// Positions count characters from the start of the document, with a line break as one. Replacing
// xyz at 4 to 7 with the six characters of @@ID@@ puts the caret at 4 + 6 = 10.
TEST(FieldNameMenuTest, SelectionReplacedCaretBehindFocusUnchanged) {
    Extraction e;
    TForm1& w = *e.form;
    comboBox(w, "ComboBoxDelimiter")->setCurrentIndex(1);
    setRecords(w, QStringLiteral("ID;R&D"));
    e.extract();
    setTemplate(w, QStringLiteral("abc xyz def\nsecond line\nthird"));
    QTextCursor c = richEdit(w, "RichEditCodeTemplate")->textCursor();
    c.setPosition(4);
    c.setPosition(7, QTextCursor::KeepAnchor); // «xyz»
    richEdit(w, "RichEditCodeTemplate")->setTextCursor(c);
    lineEdit(w, "EditQuote")->setFocus();
    // Remembered before the insertion, which must not pull the focus into the editor.
    QWidget* focus = QApplication::focusWidget();
    e.entry(1, 1)->trigger();
    EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->toPlainText(),
              QStringLiteral("abc @@ID@@ def\nsecond line\nthird"));
    EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->textCursor().position(), 10);
    EXPECT_FALSE(richEdit(w, "RichEditCodeTemplate")->textCursor().hasSelection());
    EXPECT_EQ(QApplication::focusWidget(), focus);

    // Across lines, from the middle of one to the middle of another.
    c.setPosition(12);
    // In the text as it now stands, 12 to 22 covers "ef", the line break and "second ". The three
    // characters of R&D replace it, so the two lines join and the caret ends at 12 + 3 = 15.
    c.setPosition(22, QTextCursor::KeepAnchor);
    richEdit(w, "RichEditCodeTemplate")->setTextCursor(c);
    e.entry(0, 2)->trigger(); // the name with an ampersand, inserted exactly
    EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->toPlainText(),
              QStringLiteral("abc @@ID@@ dR&Dline\nthird"));
    EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->textCursor().position(), 15);
}

TEST(FieldNameMenuTest, EmptyPrefixRefusesPlaceholdersButNotNames) {
    Extraction e;
    TForm1& w = *e.form;
    w.show();
    QApplication::setActiveWindow(&w);
    // Qt reports a focus widget just for an active window, so the focus checks below depend on
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    comboBox(w, "ComboBoxDelimiter")->setCurrentIndex(1);
    setRecords(w, QStringLiteral("ID;Name"));
    e.extract();
    lineEdit(w, "EditPrefixSuffix")->clear();
    // A bare name uses no prefix, so it is inserted even with the field empty.
    e.entry(0, 1)->trigger();
    EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->toPlainText(), QStringLiteral("ID"));
    for (int row : {1, 2, 3}) {
        // Leaving the template page first makes the switch back to it visible; the refusal has to
        // bring up the page and focus the field to be filled in.
        showPage(w, "TabSheetCSV");
        e.entry(row, 1)->trigger();
        EXPECT_EQ(pageControl(w, "PageControl1")->currentWidget(), tabSheet(w, "TabSheetTemplate"));
        EXPECT_EQ(QApplication::focusWidget(), lineEdit(w, "EditPrefixSuffix"));
    }
    EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->toPlainText(), QStringLiteral("ID"));
    // Skips the success message of the extraction; the three refusals follow it.
    EXPECT_EQ(
        e.messages().mid(1),
        QStringList(
            3, QStringLiteral("Error: prefix/suffix for field value placeholders must be set!")));
}

// Sorting changes the order of the menu's entries, but after a run "*All*" follows the header. For
// b;A;c the sub-menu still lists A, b, c while the inserted text runs b, A, c.
TEST(FieldNameMenuTest, AllUsesTheNamesOfTheLastRunInHeaderOrder) {
    Extraction e;
    TForm1& w = *e.form;
    comboBox(w, "ComboBoxDelimiter")->setCurrentIndex(1);
    checkBox(w, "CheckBoxSortFieldNames")->setChecked(true);
    setRecords(w, QStringLiteral("b;A;c\n1;2;3"));
    e.extract();
    QTest::mouseClick(button(w, "ButtonGenerateCode"), Qt::LeftButton);
    e.entry(1, 0)->trigger();
    EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->toPlainText(),
              QStringLiteral("@@b@@, @@A@@, @@c@@"));
    EXPECT_EQ(e.entries(1), (QStringList{"*All*", "A", "b", "c"}));
}

/** The names of a menu's entries: object names for the editor's actions, "-" for a line. */
QStringList entryNames(const QMenu* menu) {
    QStringList out;
    // Separators are tested first, then sub-menus, which are known by caption; what remains are
    // plain actions, identified by object name.
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->text() : a->objectName());
    return out;
}

TEST(FieldNameMenuTest, RightClickShowsTheEditorsMenuUntilNamesAreExtracted) {
    Extraction e;
    TForm1& w = *e.form;
    w.show();
    showPage(w, "TabSheetTemplate");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Emitting the signal stands in for the mouse. It works because the popup is shown without
    // blocking, so it is still open when the signal returns. It is closed again before returning,
    // or the next lookup could find the old one.
    const auto rightClick = [&] {
        emit richEdit(w, "RichEditCodeTemplate")->customContextMenuRequested(QPoint(10, 10));
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const QStringList names = popup ? entryNames(popup) : QStringList();
        if (popup)
            popup->close();
        return names;
    };
    // Filters, computed values and the loop go with any template: the editor's whole menu
    // follows them.
    const QStringList standard = rightClick();
    ASSERT_GE(standard.size(), 5);
    EXPECT_EQ(standard.mid(0, 5), (QStringList{"Insert filter", "Insert computed value",
                                               "insert-loop", "-", "edit-undo"}));
    EXPECT_TRUE(standard.contains(QStringLiteral("edit-redo")));
    comboBox(w, "ComboBoxDelimiter")->setCurrentIndex(1);
    setRecords(w, QStringLiteral("ID;Name"));
    e.extract();
    // After an extraction the five field entries come in front of the three that go with any
    // template. The editor's part is then a fixed list without redo.
    EXPECT_EQ(rightClick(), (QStringList{"Insert field name", "Insert field value placeholder",
                                         "Insert field value placeholder as string",
                                         "Insert field value placeholder user-defined",
                                         "Insert conditional piece", "Insert filter",
                                         "Insert computed value", "insert-loop", "-", "edit-undo",
                                         "edit-cut", "edit-copy", "edit-paste", "select-all"}));
}

// Opening the menu in the editor reads the header by itself when nothing was extracted, without
// messages and without filling PopupMenuFieldNames. Names from an extraction take precedence as
// long as the records still have the same header.
TEST(FieldNameMenuTest, TheHeaderAsReadOffersItsNamesBeforeAnyExtraction) {
    Extraction e;
    TForm1& w = *e.form;
    comboBox(w, "ComboBoxDelimiter")->setCurrentIndex(1);
    setRecords(w, QStringLiteral("ID;b;A\n1;2;3"));
    w.show();
    showPage(w, "TabSheetTemplate");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Leaves the popup open for inspection, so the caller closes it before opening the next one.
    const auto openMenu = [&] {
        emit richEdit(w, "RichEditCodeTemplate")->customContextMenuRequested(QPoint(10, 10));
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };
    // Reads the popup that was opened and not PopupMenuFieldNames, which is still empty at this
    // point.
    const auto subEntries = [](QMenu* menu, int row) {
        QStringList out;
        for (QAction* a : menu->actions().at(row)->menu()->actions())
            out << a->text();
        return out;
    };

    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // Five field entries, three for any template, a line and six minus one editing actions, the
    // same 14 as after an extraction.
    EXPECT_EQ(entryNames(menu).size(), 14);
    EXPECT_EQ(subEntries(menu, 1), (QStringList{"*All*", "ID", "b", "A"}));
    menu->actions().at(1)->menu()->actions().at(0)->trigger(); // "*All*", in header order
    menu->close();
    EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->toPlainText(),
              QStringLiteral("@@ID@@, @@b@@, @@A@@"));
    EXPECT_TRUE(e.dialogs.shown.isEmpty());
    EXPECT_TRUE(popupMenu(w, "PopupMenuFieldNames")->actions().isEmpty());

    // Sorting applies here too; the button still checks and builds its own menu.
    checkBox(w, "CheckBoxSortFieldNames")->setChecked(true);
    // Fetched anew after every opening, since the entries depend on the settings and records at
    // that moment.
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(subEntries(menu, 0), (QStringList{"*All*", "A", "b", "ID"}));
    menu->close();
    e.extract();
    EXPECT_EQ(e.messages().size(), 1);
    EXPECT_EQ(e.entries(0), (QStringList{"*All*", "A", "b", "ID"}));
    checkBox(w, "CheckBoxSortFieldNames")->setChecked(false);
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // Although sorting is now off, the order stays sorted, because the header is unchanged and the
    // extraction's menu is still used.
    EXPECT_EQ(subEntries(menu, 0), (QStringList{"*All*", "A", "b", "ID"})); // the extraction's
    menu->close();

    // Records with another header: their names, not those extracted before.
    setRecords(w, QStringLiteral("X;Y\n1;2"));
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(subEntries(menu, 2), (QStringList{"*All*", "X", "Y"}));
    menu->close();

    // No header to read (an empty editor): the editor's own menu.
    Extraction empty;
    empty.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(empty.form.get()));
    emit richEdit(empty.form, "RichEditCodeTemplate")->customContextMenuRequested(QPoint(10, 10));
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // Index 4 follows the three entries for any template and the line, so no field entries were
    // put in front.
    EXPECT_EQ(entryNames(menu).at(4), QStringLiteral("edit-undo"));
    menu->close();
}

// The steps share one window and build on each other: the text and the selection left by one are
// the start of the next, so they cannot be reordered.
TEST(FieldNameMenuTest, KeyboardOpensTheMenuAndItsEditingActionsWork) {
    Extraction e;
    TForm1& w = *e.form;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    comboBox(w, "ComboBoxDelimiter")->setCurrentIndex(1);
    setRecords(w, QStringLiteral("ID;Name"));
    e.extract();
    showPage(w, "TabSheetTemplate");
    TRichEdit* editor = richEdit(w, "RichEditCodeTemplate");
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("abc"));
    // A known value that differs from the typed text, so the check at the end proves that Cut
    // wrote to the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("-"));

    // Each step opens the menu from the keyboard and picks an entry with keys.
    const struct {
        const char* label;
        bool caretToEnd; // Ctrl+End first
        Qt::Key open;
        Qt::KeyboardModifiers modifiers;
        // Up in a freshly opened menu wraps round to the last entry, and T, U and P are the
        // shortcut letters of Cut, Undo and Paste. In the last step Down marks the first row,
        // Right opens its sub-menu on "*All*", and two more Downs pass ID and reach Name.
        QList<Qt::Key> keys;
        const char* text;
    } steps[] = {
        {"Select All, the last entry",
         false,
         Qt::Key_F10,
         Qt::ShiftModifier,
         {Qt::Key_Up, Qt::Key_Return},
         "abc"},
        {"Cut, with all selected", false, Qt::Key_Menu, Qt::NoModifier, {Qt::Key_T}, ""},
        {"Undo", false, Qt::Key_F10, Qt::ShiftModifier, {Qt::Key_U}, "abc"},
        {"Paste", true, Qt::Key_Menu, Qt::NoModifier, {Qt::Key_P}, "abcabc"},
        {"a field name through its sub-menu",
         false,
         Qt::Key_F10,
         Qt::ShiftModifier,
         {Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return},
         "abcabcName"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        // Drops any selection and puts the caret behind the text, so that Paste appends to abc and
        // does not replace it.
        if (step.caretToEnd)
            QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(editor, step.open, step.modifiers);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(entryNames(menu).size(), 14);
        // The active popup is looked up for each key, because after Right the sub-menu has to
        // receive the keys and not the menu that was opened first.
        for (Qt::Key key : step.keys)
            QTest::keyClick(QApplication::activePopupWidget(), key);
        // Picking an entry has to close the sub-menu and the menu alike; one left open would catch
        // the keys of the next step.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(editor->toPlainText(), QLatin1String(step.text));
    }
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc"));
}

} // namespace
