// SPDX-License-Identifier: MIT
#include "fake_dialogs.h"

#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace window_driver;

namespace {

// The template comment is off, so the generated text is the template's own output and can be
// compared whole. Tests that need a header call setRecords with ";" as the separator.
struct FormsWindow : MainWindowFixture {
    FormsWindow() {
        comboBox(form, "ComboBoxDelimiter")->setCurrentIndex(1); // ";"
        checkBox(form, "CheckBoxTemplateComment")->setChecked(false);
        form->show();
    }
    TRichEdit* editor() const { return richEdit(form, "RichEditCodeTemplate"); }
    /** The template with the selection between [ and ], or the caret at ^. */
    void templ(const QString& marked) {
        // Example: "<[abc]>" loses its "[" at 1, the "]" is then found at 4 and removed, and the
        // text "<abc>" gets the selection from 1 to 4. The "]" must be looked up after the first
        // removal, or its index would be one too high.
        QString text = marked;
        qsizetype from = text.indexOf(QLatin1Char('['));
        qsizetype to = from;
        if (from >= 0) {
            text.remove(from, 1);
            to = text.indexOf(QLatin1Char(']'));
            text.remove(to, 1);
        } else {
            // Without a "[" the text has to contain a "^". Both ends are then the same position,
            // which makes a plain caret.
            from = to = text.indexOf(QLatin1Char('^'));
            text.remove(from, 1);
        }
        setTemplate(form, text);
        QTextCursor cursor(editor()->document());
        cursor.setPosition(int(from));
        // KeepAnchor leaves the anchor at the start and moves only the caret, so the caret ends up
        // at the end of the selection.
        cursor.setPosition(int(to), QTextCursor::KeepAnchor);
        editor()->setTextCursor(cursor);
    }
    QString text() const { return editor()->toPlainText(); }
    QString selected() const { return editor()->textCursor().selectedText(); }

    // Sends the editor's own signal instead of a right click. The menu is open when the signal
    // returns, so it is found as the active popup. The result is null when no menu opened, and
    // callers assert on that.
    QMenu* openMenu() {
        emit editor()->customContextMenuRequested(QPoint(10, 10));
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    // Looks by object name, which does not change with the captions' language. Null means that the
    // menu has no such entry.
    static QMenu* submenu(const QMenu* menu, const char* objectName) {
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(objectName))
                return a->menu();
        return nullptr;
    }
    /** The conditional-piece entries of `field`, as its submenu shows them when it opens. */
    static QList<QAction*> pieceEntries(const QMenu* menu, const QString& field) {
        const QMenu* pieces = submenu(menu, "insert-piece");
        if (!pieces)
            return {};
        for (QAction* a : pieces->actions()) {
            if (a->text() == field && a->menu()) {
                // Stands in for the user opening the submenu, so that whatever is filled in at
                // that moment is there before the actions are read.
                emit a->menu()->aboutToShow();
                return a->menu()->actions();
            }
        }
        // A field that is not offered gives an empty list, which the callers' checks of the size
        // turn into a failure.
        return {};
    }
    /** Opens the menu and chooses the conditional piece `form` of `field`. */
    void choosePiece(const QString& field, int form) {
        // A failed ASSERT leaves this helper only, not the test that called it. The test's next
        // comparison of the text then fails as well.
        QMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> entries = pieceEntries(menu, field);
        ASSERT_GT(entries.size(), form);
        entries.at(form)->trigger();
        // Triggering an action from code does not close the menu. Left open, it could still be the
        // active popup at the next call.
        menu->close();
    }
    void chooseComputed(int entry) {
        QMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        QMenu* computed = submenu(menu, "insert-computed");
        ASSERT_NE(computed, nullptr);
        computed->actions().at(entry)->trigger();
        menu->close();
    }
    // Expects that no dialog has come up since the window was made, so a run that fails shows its
    // cause here and not just as a wrong output.
    QString generate() {
        clickGenerate(form);
        EXPECT_TRUE(dialogs.shown.isEmpty());
        return output(form);
    }
};

// Each entry of a field's submenu, in its order, with its description and what it puts around
// the selection; the part to type over comes selected.
TEST(TemplateFormsMenuTest, EachPieceEntryPutsItsPieceAroundTheSelection) {
    // The index in this table is the number that choosePiece takes: 0 is the plain test, 1 its
    // negation, 2 the comparison with "=", 10 the else. Adding or moving an entry in the menu
    // shifts the numbers used by the other tests too.
    const struct {
        const char* caption;
        const char* text;
        const char* selected;
    } forms[] = {
        {"?NAME — kept when the value is not empty", "<@@?Name@@abc@@/Name@@>", "abc"},
        {"!NAME — kept when the value is empty", "<@@!Name@@abc@@/Name@@>", "abc"},
        {"?NAME=TEXT — kept when the value is TEXT", "<@@?Name=x@@abc@@/Name@@>", "x"},
        {"?NAME!=TEXT — kept when the value is not TEXT", "<@@?Name!=x@@abc@@/Name@@>", "x"},
        {"?NAME<TEXT — kept when the value comes before TEXT (as numbers when both are)",
         "<@@?Name<10@@abc@@/Name@@>", "10"},
        {"?NAME<=TEXT — kept when the value is TEXT or comes before it",
         "<@@?Name<=10@@abc@@/Name@@>", "10"},
        {"?NAME>TEXT — kept when the value comes after TEXT (as numbers when both are)",
         "<@@?Name>10@@abc@@/Name@@>", "10"},
        {"?NAME>=TEXT — kept when the value is TEXT or comes after it",
         "<@@?Name>=10@@abc@@/Name@@>", "10"},
        {"?NAME~REGEX — kept when the regular expression matches in the value",
         "<@@?Name~^x@@abc@@/Name@@>", "^x"},
        {"?NAME in(A,B) — kept when the value is one of the list",
         "<@@?Name in(A,B)@@abc@@/Name@@>", "A,B"},
        {":NAME — else: the text after it is kept when the piece's is not", "<@@:Name@@abc>",
         "abc"},
    };
    FormsWindow w;
    setRecords(w.form, QStringLiteral("ID;Name\n1;Ann"));
    QMenu* menu = w.openMenu();
    ASSERT_NE(menu, nullptr);
    const QMenu* pieces = FormsWindow::submenu(menu, "insert-piece");
    ASSERT_NE(pieces, nullptr);
    QStringList fields;
    for (const QAction* a : pieces->actions())
        fields << a->text();
    // The submenu lists the header's fields in the header's order.
    EXPECT_EQ(fields, (QStringList{"ID", "Name"}));
    const QList<QAction*> entries = FormsWindow::pieceEntries(menu, QStringLiteral("Name"));
    menu->close();
    // Checked before the loop, so that at(i) stays in range and an entry added to the menu without
    // a row here is noticed.
    ASSERT_EQ(entries.size(), qsizetype(std::size(forms)));
    for (std::size_t i = 0; i < std::size(forms); ++i) {
        SCOPED_TRACE(forms[i].caption);
        EXPECT_EQ(entries.at(qsizetype(i))->text(), QString::fromUtf8(forms[i].caption));
        // The brackets of "<" and ">" stay outside the selection and show that the piece goes
        // right around it. Entry 2, for example, turns <abc> into <@@?Name=x@@abc@@/Name@@> and
        // selects the x.
        w.templ(QStringLiteral("<[abc]>"));
        w.choosePiece(QStringLiteral("Name"), int(i));
        EXPECT_EQ(w.text(), QString::fromUtf8(forms[i].text));
        EXPECT_EQ(w.selected(), QString::fromUtf8(forms[i].selected));
    }
    // At the caret the piece's text is empty, and the caret stands in it.
    w.templ(QStringLiteral("a^b"));
    w.choosePiece(QStringLiteral("ID"), 1);
    EXPECT_EQ(w.text(), QStringLiteral("a@@!ID@@@@/ID@@b"));
    // The "a" takes one character and @@!ID@@ seven, so 8 is the place between the opening and the
    // closing.
    EXPECT_EQ(w.editor()->textCursor().position(), 8);
    // Marks of the user's own choosing, whatever characters they hold.
    lineEdit(w.form, "EditPrefixSuffix")->setText(QString::fromUtf8("«"));
    w.templ(QStringLiteral("[abc]"));
    w.choosePiece(QStringLiteral("Name"), 2);
    EXPECT_EQ(w.text(), QString::fromUtf8("«?Name=x«abc«/Name«"));
    EXPECT_EQ(w.selected(), QStringLiteral("x"));
    w.templ(QStringLiteral("^"));
    w.chooseComputed(3);
    EXPECT_EQ(w.text(), QString::fromUtf8("«#now|date(yyyy-MM-dd HH:mm:ss,dd.MM.yyyy)«"));
    EXPECT_EQ(w.selected(), QStringLiteral("dd.MM.yyyy"));
}

// Follows a user's steps: a piece around two words, a value typed over the selected example, then
// an else put before the second word.
TEST(TemplateFormsMenuTest, ALetterMadeThroughTheMenuGeneratesBothGreetings) {
    FormsWindow w;
    setRecords(w.form, QStringLiteral("ID;Sex;Name\n1;m;Smith\n2;f;Jones"));
    w.templ(QStringLiteral("Dear [Mr\nMs] @@Name@@,"));
    // Entry 2 is the "=" comparison. It leaves its example x selected, so the m typed next
    // replaces it.
    w.choosePiece(QStringLiteral("Sex"), 2);
    QTest::keyClicks(w.editor(), QStringLiteral("m"));
    EXPECT_EQ(w.text(), QStringLiteral("Dear @@?Sex=m@@Mr\nMs@@/Sex@@ @@Name@@,"));
    // The else before "Ms", which it then keeps.
    QTextCursor cursor = w.editor()->textCursor();
    cursor.setPosition(int(w.text().indexOf(QLatin1String("Ms"))));
    cursor.setPosition(cursor.position() + 2, QTextCursor::KeepAnchor);
    w.editor()->setTextCursor(cursor);
    // Entry 10 is the else, which goes in front of the selection and has no closing of its own:
    // the piece's existing @@/Sex@@ ends both branches.
    w.choosePiece(QStringLiteral("Sex"), 10);
    EXPECT_EQ(w.text(), QStringLiteral("Dear @@?Sex=m@@Mr\n@@:Sex@@Ms@@/Sex@@ @@Name@@,"));
    // Lines that the marks leave as they are keep their line break: join them.
    w.templ(w.text().replace(QLatin1Char('\n'), QString()) + QStringLiteral("^"));
    // The first record has m and takes the text before the else, the second has f and takes the
    // text after it. The line break after the comma comes once for each record.
    EXPECT_EQ(w.generate(), QStringLiteral("Dear Mr Smith,\nDear Ms Jones,\n"));

    // A piece put around a selection is one step for Undo.
    w.templ(QStringLiteral("[x]"));
    w.choosePiece(QStringLiteral("Name"), 0);
    EXPECT_EQ(w.text(), QStringLiteral("@@?Name@@x@@/Name@@"));
    // One step must remove the opening and the closing together. If they were two edits, half a
    // piece would be left behind.
    w.editor()->undo();
    EXPECT_EQ(w.text(), QStringLiteral("x"));
}

// A name that a mark would read as something else goes by its position, so that the piece tests
// the field chosen; one that reads right keeps its name.
TEST(TemplateFormsMenuTest, APieceNamesItsFieldByPositionWhereTheNameWouldReadOtherwise) {
    // The header below is ID, a<b, ?ID, Name|x, Name, so these are fields 1 to 5. The same field
    // can go either way: a<b keeps its name in a plain test but becomes #2 before "=", where its
    // own "<" would be read as the operator.
    const struct {
        const char* field;
        int form;
        const char* text;
    } cases[] = {
        {"a<b", 2, "@@?#2=x@@@@/#2@@"}, // the field would end at its "<"
        {"a<b", 0, "@@?a<b@@@@/a<b@@"}, // a header field is its own test
        {"ID", 0, "@@?#1@@@@/#1@@"},    // "?ID" is a header field
        {"Name", 10, "@@:Name@@"},      // nothing in the way
        {"Name|x", 3, "@@?#4!=x@@@@/#4@@"},
    };
    FormsWindow w;
    setRecords(w.form, QStringLiteral("ID;a<b;?ID;Name|x;Name\n1;2;3;4;5"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        w.templ(QStringLiteral("^"));
        w.choosePiece(QString::fromUtf8(c.field), c.form);
        EXPECT_EQ(w.text(), QString::fromUtf8(c.text));
    }
    // Runs the positions just inserted. The record is 1;2;3;4;5, so field 2 equals 2 and gives A,
    // field 1 is not empty and gives B, and field 4 is 4, which fails "!=4" and takes the else: D.
    w.templ(QStringLiteral("@@?#2=2@@A@@/#2@@@@?#1@@B@@/#1@@@@?#4!=4@@C@@:#4@@D@@/#4@@^"));
    EXPECT_EQ(w.generate(), QStringLiteral("ABD\n"));
}

TEST(TemplateFormsMenuTest, TheComputedValuesAreOfferedWithAndWithoutAHeader) {
    const struct {
        const char* caption;
        const char* text;
        const char* selected;
    } entries[] = {
        {"#record — the record's number, from 1", "(@@#record@@)", ""},
        {"#group — the number of the record's group, from 1", "(@@#group@@)", ""},
        {"#now — the run's date and time, as yyyy-MM-dd HH:mm:ss", "(@@#now@@)", ""},
        {"#now|date(…) — the run's date and time in a format of your choice",
         "(@@#now|date(yyyy-MM-dd HH:mm:ss,dd.MM.yyyy)@@)", "dd.MM.yyyy"},
    };
    FormsWindow w; // no records: no header either
    QMenu* menu = w.openMenu();
    ASSERT_NE(menu, nullptr);
    // Without a header there are no fields to test, so this submenu is left out altogether. The
    // computed values need no header and stay.
    EXPECT_EQ(FormsWindow::submenu(menu, "insert-piece"), nullptr);
    const QMenu* computed = FormsWindow::submenu(menu, "insert-computed");
    ASSERT_NE(computed, nullptr);
    ASSERT_EQ(computed->actions().size(), qsizetype(std::size(entries)));
    for (std::size_t i = 0; i < std::size(entries); ++i)
        EXPECT_EQ(computed->actions().at(qsizetype(i))->text(),
                  QString::fromUtf8(entries[i].caption));
    menu->close();
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        SCOPED_TRACE(entries[i].caption);
        // The selected x is replaced by the placeholder, not wrapped as it would be by a piece.
        w.templ(QStringLiteral("([x])"));
        w.chooseComputed(int(i));
        EXPECT_EQ(w.text(), QString::fromUtf8(entries[i].text));
        EXPECT_EQ(w.selected(), QString::fromUtf8(entries[i].selected));
    }
    // What they give: numbers, and the run's moment in the format typed.
    setRecords(w.form, QStringLiteral("ID\n7\n8"));
    w.templ(QStringLiteral("^ @@ID@@"));
    // Afterwards nothing is selected and the caret stands behind the placeholder, so the typed
    // space and the next entry follow it. The template becomes the record number, the date and
    // then @@ID@@.
    w.chooseComputed(0);
    QTest::keyClicks(w.editor(), QStringLiteral(" "));
    w.chooseComputed(3);
    // The example format dd.MM.yyyy comes selected, so typing replaces it and the date shrinks to
    // the year.
    QTest::keyClicks(w.editor(), QStringLiteral("yyyy"));
    // The year is not fixed in the test. The \1 demands the same four digits in both records, as
    // they share the run's one moment.
    const QRegularExpression code(QStringLiteral("^1 (\\d{4}) 7\\n2 \\1 8\\n$"));
    EXPECT_TRUE(code.match(w.generate()).hasMatch()) << output(w.form).toStdString();
}

} // namespace
