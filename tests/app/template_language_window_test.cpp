// SPDX-License-Identifier: MIT
#include "app/placeholder_highlighter.h"
#include "codegen/value_steps.h"
#include "fake_dialogs.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace window_driver;

namespace {

// The live update starts this long after the last change. The extra 100 ms let its timer fire
// before the tests look.
constexpr int Settle = TForm1::LiveUpdateDelayMs + 100;

// Common ground for the tests of marks, messages and menus. The separator is ";" because the
// records are written with it.
struct TemplateWindow : MainWindowFixture {
    TemplateWindow() {
        comboBox(form, "ComboBoxDelimiter")->setCurrentIndex(1); // ";"
        form->show();
    }
    void records(const QString& text) { setRecords(form, text); }
    void templ(const QString& text) { setTemplate(form, text); }
    /** Lets the live update run after the last change. */
    void settle() {
        // The plain wait comes first so that the delay has run out. The poll after it covers an
        // update that takes longer, for up to 5 seconds. A timeout is not reported here, so it
        // shows as a failed comparison in the test.
        QTest::qWait(Settle);
        (void)QTest::qWaitFor([this] { return !form->liveUpdatePending(); }, 5000);
    }
    /** Puts the template editor's caret before the first `marker` and removes the marker. */
    void caretAt(const QString& textWithMarker) {
        QString text = textWithMarker;
        // The position is taken while the marker is still there and stays right after its removal,
        // since the marker itself stood there: "@@Name^@@" gives 6. The text must contain a "^",
        // and a second one would be kept as text.
        const qsizetype at = text.indexOf(QLatin1Char('^'));
        text.remove(at, 1);
        templ(text);
        QTextCursor cursor(richEdit(form, "RichEditCodeTemplate")->document());
        cursor.setPosition(int(at));
        richEdit(form, "RichEditCodeTemplate")->setTextCursor(cursor);
    }
    // Emits the signal of a right click and takes the popup that opened. The result is null when
    // there is none.
    QMenu* openTemplateMenu() {
        emit richEdit(form, "RichEditCodeTemplate")->customContextMenuRequested(QPoint(10, 10));
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    QString selected() const {
        return richEdit(form, "RichEditCodeTemplate")->textCursor().selectedText();
    }
};

/**
 * Each character of the template's lines as its look: K known, F filter, P piece, C a piece's
 * comparison, U unknown, O an open mark, "." none. Lines are joined by "/".
 */
QString looks(const QTextDocument* document) {
    QString out;
    for (QTextBlock b = document->firstBlock(); b.isValid(); b = b.next()) {
        // A block's length counts its paragraph separator, so one is taken off to get the
        // characters of the line.
        QString line(b.length() - 1, QLatin1Char('.'));
        // A syntax highlighter stores its formats in the block's layout, not in the document's
        // text, so they are read from there.
        for (const QTextLayout::FormatRange& f : b.layout()->formats()) {
            // Stays as "?" for a format that matches none of those below, so an unexpected look
            // fails the comparison instead of passing for no mark.
            QChar look = QLatin1Char('?');
            if (f.format == PlaceholderHighlighter::knownFormat())
                look = QLatin1Char('K');
            else if (f.format == PlaceholderHighlighter::filterFormat())
                look = QLatin1Char('F');
            else if (f.format == PlaceholderHighlighter::pieceFormat())
                look = QLatin1Char('P');
            else if (f.format == PlaceholderHighlighter::unknownFormat())
                look = QLatin1Char('U');
            else if (f.format == PlaceholderHighlighter::openMarkFormat())
                look = QLatin1Char('O');
            else if (f.format == PlaceholderHighlighter::conditionFormat())
                look = QLatin1Char('C');
            // A range is given as start and length. Where two ranges overlap, the later one wins.
            for (int i = f.start; i < f.start + f.length; ++i)
                line[i] = look;
        }
        out += (out.isEmpty() ? QString() : QStringLiteral("/")) + line;
    }
    return out;
}
QString looks(const QPlainTextEdit* editor) {
    return looks(editor->document());
}

TEST(TemplateLanguageWindowTest, MarksAgreeWithTheRun) {
    // The looks line up with the template character by character. In @@Name|trim@@ the mark and
    // the name are K, the filter with its "|" is F and the closing mark is K again. A placeholder
    // with a fault is U from end to end, so that a wrong filter also marks the name before it.
    const struct {
        const char* label;
        bool noHeader;
        const char* templ;
        const char* looks;
    } cases[] = {
        {"filters", false, "@@Name|trim|upper@@ @@ID@@", //
         "KKKKKKFFFFFFFFFFFKK.KKKKKK"},
        {"filter arguments with escapes", false, "@@ID|replace(\\,,-)@@", "KKKKFFFFFFFFFFFFFFKK"},
        {"pieces, their names by position too", false, "@@?ID@@x@@!#2@@y@@/ID@@",
         "PPPPPPP.PPPPPPP.PPPPPPP"},
        {"unknown filter, wrong arguments, unknown field", false,
         "@@ID|nope@@ @@ID|left(x)@@ @@Nope|trim@@", "UUUUUUUUUUU.UUUUUUUUUUUUUU.UUUUUUUUUUUUU"},
        {"a loop, its items, a piece of its value, a wrong filter", false,
         "@@*|sep(, )@@@@.name|ident@@@@?.value@@@@/.value@@@@/*@@ @@.name|nope@@",
         "PPPPPPPPPPPPPKKKKKKKFFFFFFKKPPPPPPPPPPPPPPPPPPPPPPPPPPPP.UUUUUUUUUUUUUU"},
        {"a header field named A|B is that field", false, "@@A|B@@ @@a|b@@", "KKKKKKK.KKKKKKK"},
        {"positions beyond the header", false, "@@#3@@ @@#4@@", "KKKKKK.UUUUUU"},
        {"no header: the first line is a record, only positions name fields", true,
         "@@ID@@ @@#2|trim@@ @@#40@@ @@?#1@@@@/#1@@", //
         "UUUUUU.KKKKFFFFFKK.KKKKKKK.PPPPPPPPPPPPPP"},
    };
    TemplateWindow w;
    // The third field's name contains a "|", which would otherwise start a filter. It tests that a
    // header field's name is tried before its text is split.
    w.records(QStringLiteral("ID;Name;A|B\n1;Ann;x"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Set in every case, not just where it is true, because the window is shared and would
        // keep the setting of the case before.
        checkBox(w.form, "CheckBoxNoHeader")->setChecked(c.noHeader);
        w.templ(QString::fromUtf8(c.templ));
        // The marks follow from the header that the live update reads, so they are compared only
        // once it has run.
        w.settle();
        EXPECT_EQ(looks(richEdit(w.form, "RichEditCodeTemplate")), QString::fromUtf8(c.looks));
    }
    // Preview off: the marks still read no header from the first line.
    checkBox(w.form, "CheckBoxPreview")->setChecked(false);
    checkBox(w.form, "CheckBoxNoHeader")->setChecked(true);
    // With the header switched off, ID names nothing and is marked unknown, while the position #1
    // is still known.
    w.templ(QStringLiteral("@@ID@@ @@#1@@"));
    w.settle();
    EXPECT_EQ(looks(richEdit(w.form, "RichEditCodeTemplate")), QStringLiteral("UUUUUU.KKKKKK"));
}

TEST(TemplateLanguageWindowTest, MarksComparisonsElseAndComputedValues) {
    // Comparisons are split finer than other placeholders. In @@?Name=Ann@@ the mark, the "?" and
    // the name are P, "=Ann" is C and the closing mark is P. An invalid expression turns just the
    // operator and the expression to U, but an unknown operator makes the whole placeholder U.
    const struct {
        const char* label;
        const char* templ;
        const char* looks;
    } cases[] = {
        {"a comparison, its else and its close", "@@?Name=Ann@@x@@:Name@@y@@/Name@@",
         "PPPPPPPCCCCPP.PPPPPPPPP.PPPPPPPPP"},
        {"filters before the operator, a list, an expression",
         "@@?ID|trim>=10@@@@/ID@@ @@!Name in(A,B)@@@@/Name@@ @@?Name|lower~^a@@@@/Name@@",
         "PPPPPFFFFFCCCCPPPPPPPPP.PPPPPPPCCCCCCCCPPPPPPPPPPP.PPPPPPPFFFFFFCCCPPPPPPPPPPP"},
        {"an expression Qt does not take", "@@?Name~(@@x@@/Name@@", "PPPPPPPUUPP.PPPPPPPPP"},
        {"an unknown operator", "@@?Name==x@@", "UUUUUUUUUUUU"},
        {"computed values, their filters and pieces",
         "@@#record|zfill(3)@@ @@#NOW@@ @@?#group>1@@@@/#group@@",
         "KKKKKKKKKFFFFFFFFFKK.KKKKKKKK.PPPPPPPPPCCPPPPPPPPPPPPP"},
        {"header fields named like a comparison keep their meaning",
         "@@?Name=x@@ @@?a=b@@@@/a=b@@ @@?#3=b@@@@/#3@@",
         "KKKKKKKKKKK.PPPPPPPPPPPPPPPP.PPPPPCCPPPPPPPPP"},
        {"a comparison of the loop's value and its else", //
         "@@*@@@@?.value!=x@@@@:.value@@@@/.value@@@@/*@@",
         "PPPPPPPPPPPPPPCCCPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP"},
    };
    TemplateWindow w;
    // Two fields are named like comparisons on purpose. Because ?Name=x is a field, @@?Name=x@@ is
    // marked as a known value and not as the opening of a piece.
    w.records(QStringLiteral("ID;Name;a=b;?Name=x\n1;Ann;x;y"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        w.templ(QString::fromUtf8(c.templ));
        w.settle();
        EXPECT_EQ(looks(richEdit(w.form, "RichEditCodeTemplate")), QString::fromUtf8(c.looks));
    }
    // The computed values are known before any header is read; fields are not.
    QTextDocument document(QStringLiteral("@@#record@@ @@ID@@ @@#1@@ @@?#now~^2@@@@/#now@@"));
    // Used without a window and without being given a header, so #record is known but ID and even
    // #1 are not.
    PlaceholderHighlighter marks(&document);
    // No event loop runs between this call and the comparison, so setting the mark has to colour
    // the document at once.
    marks.setPrefixSuffix(QStringLiteral("@@"));
    EXPECT_EQ(looks(&document), QStringLiteral("KKKKKKKKKKK.UUUUUU.UUUUUU.PPPPPPPCCCPPPPPPPPPPP"));
}

TEST(TemplateLanguageWindowTest, ThePreviewSaysWhatIsWrongWithAPlaceholder) {
    TemplateWindow w;
    w.records(QStringLiteral("ID;Name\n1;Ann"));
    w.templ(QStringLiteral("x\n@@Name|trim|bogus(1)@@"));
    w.settle();
    // The preview shows the fault in place of the code, with the template's line counted from 1.
    // The placeholder is quoted whole, although only its last filter is wrong.
    EXPECT_EQ(richEdit(w.form, "RichEditPreview")->toPlainText(),
              QStringLiteral("Template: line 2: Error: unknown filter or wrong arguments in "
                             "placeholder @@Name|trim|bogus(1)@@."));
    // The label's text, as a caption file would have it.
    label(w.form, "LabelErrUnknownFilter")->setText(QStringLiteral("Filter? %s"));
    w.templ(QStringLiteral("@@ID|left()@@"));
    w.settle();
    EXPECT_EQ(richEdit(w.form, "RichEditPreview")->toPlainText(),
              QStringLiteral("Template: line 1: Filter? @@ID|left()@@."));
}

TEST(TemplateLanguageWindowTest, ATemplateFaultSelectsItsPlaceholderOnTheTemplatePage) {
    // Each fault stands on the third line. For pieces that cross, the selected one is the inner
    // piece still open when the outer one is closed: ?Name, at column 7. A mark without its end
    // has no placeholder to show, so the rest of the line is taken.
    const struct {
        const char* label;
        const char* line3;
        const char* selected; // empty: a value's fault, which selects nothing
    } cases[] = {
        {"unclosed piece", "x @@?Name@@ y", "@@?Name@@"},
        {"unknown filter", "x @@Name|bogus@@ y", "@@Name|bogus@@"},
        {"a filter close to a known one", "x @@Name|uper@@ y", "@@Name|uper@@"},
        {"unknown field", "x @@Nmae|trim@@ y", "@@Nmae|trim@@"},
        {"crossed piece", "@@?ID@@@@?Name@@@@/ID@@@@/Name@@", "@@?Name@@"},
        {"closing without opening", "x @@/Name@@", "@@/Name@@"},
        {"unclosed mark: up to the line's end", "x @@Name y", "@@Name y"},
        {"a value that is no date", "@@Name|date(dd.MM.yyyy,yyyy)@@", ""},
    };
    for (const bool toFile : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.label);
            SCOPED_TRACE(toFile ? "Generate to file" : "Generate");
            // A new window for each case, so that the selection and the page are known to come
            // from this run.
            TemplateWindow w;
            TForm1& f = *w.form;
            QPushButton* start = button(f, toFile ? "BitBtnGenerateToFile" : "ButtonGenerateCode");
            w.records(QStringLiteral("ID;Name\n1;Ann"));
            const QString line3 = QString::fromUtf8(c.line3);
            // Two lines before it, so a line's CR LF in the template text counts.
            w.templ(QStringLiteral("first @@ID@@\nsecond\n") + line3 + QStringLiteral("\nlast"));
            // Brings the other page to the front, so that both outcomes can be told apart: a
            // template fault switches the page, a value's fault leaves it.
            showPage(f, "TabSheetGenerateCode");
            w.dialogs.saveAnswers << w.dir.path(QStringLiteral("out.txt"));
            QTest::mouseClick(start, Qt::LeftButton);
            ASSERT_EQ(w.dialogs.errors().size(), 1);
            const QString selected = QString::fromUtf8(c.selected);
            if (selected.isEmpty()) {
                EXPECT_EQ(pageControl(f, "PageControl1")->currentWidget(),
                          tabSheet(f, "TabSheetGenerateCode"));
                EXPECT_EQ(w.selected(), QString());
                EXPECT_TRUE(
                    w.dialogs.errors().first().startsWith(QStringLiteral("Error in line 2")));
                continue;
            }
            EXPECT_EQ(pageControl(f, "PageControl1")->currentWidget(),
                      tabSheet(f, "TabSheetTemplate"));
            // The editor must have the focus as well, so that typing replaces the selected
            // placeholder straight away.
            EXPECT_EQ(f.focusWidget(), richEdit(f, "RichEditCodeTemplate"));
            EXPECT_EQ(w.selected(), selected);
            const QTextCursor cursor = richEdit(f, "RichEditCodeTemplate")->textCursor();
            EXPECT_EQ(cursor.block().blockNumber(), 2);
            // The first occurrence will do here, as none of these lines holds its selected text
            // twice.
            EXPECT_EQ(cursor.selectionStart() - cursor.block().position(), line3.indexOf(selected));
        }
    }
}

TEST(TemplateLanguageWindowTest, GermanCaptionsWordTheTemplateLanguagesMessages) {
    // Two kinds of line numbers occur: "Fehler in Zeile 2" counts the lines of the records,
    // "Vorlage: Zeile 1" those of the template. In the message about the regular expression the
    // reason itself stays English, since the captions do not cover it.
    const struct {
        const char* templ;
        const char* message;
    } cases[] = {
        {"@@Name|date(dd.MM.yyyy,yyyy)@@",
         "Fehler in Zeile 2, Feld Name: der Wert \"Ann\" passt nicht zum Datumsformat "
         "\"dd.MM.yyyy\""},
        {"@@Name|decimal@@", "Fehler in Zeile 2, Feld Name: der Wert \"Ann\" ist keine Zahl."},
        {"@@Name|wow@@", "Vorlage: Zeile 1: Fehler: unbekannter Filter oder falsche Argumente im "
                         "Platzhalter @@Name|wow@@."},
        {"@@!Name@@",
         "Vorlage: Zeile 1: Fehler: der bedingte Abschnitt @@!Name@@ wird nicht geschlossen."},
        {"x\n@@/ID@@", "Vorlage: Zeile 2: Fehler: @@/ID@@ schließt keinen offenen bedingten "
                       "Abschnitt (Abschnitte müssen ineinander liegen)"},
        {"@@?Name==Ann@@x@@/Name@@",
         "Vorlage: Zeile 1: Fehler: unbekannter Operator im Platzhalter @@?Name==Ann@@ (die "
         "Operatoren sind =, !=, <, <=, >, >=, ~ und in(...))"},
        {"@@?Name in(A@@x@@/Name@@", "Vorlage: Zeile 1: Fehler: die Liste im Platzhalter "
                                     "@@?Name in(A@@ ist fehlerhaft (schreiben Sie in(A,B,C), "
                                     "die \")\" zuletzt)"},
        {"@@?Name~(@@x@@/Name@@", "Vorlage: Zeile 1: Fehler: der reguläre Ausdruck im "
                                  "Platzhalter @@?Name~(@@ ist ungültig: missing closing "
                                  "parenthesis (at character 2)"},
        {"@@:Name@@", "Vorlage: Zeile 1: Fehler: @@:Name@@ ist kein Sonst eines offenen bedingten "
                      "Abschnitts seines Feldes (ein Sonst je Abschnitt)"},
        {"@@*@@@@*@@@@/*@@@@/*@@", "Vorlage: Zeile 1: Fehler: die Schleife @@*@@ steht in einer "
                                   "anderen Schleife (Schleifen lassen sich nicht ineinander "
                                   "setzen)"},
        {"@@*|sep(@)@@@@/*@@", "Vorlage: Zeile 1: Fehler: @@*|sep(@)@@ würde \"@\" einsetzen, das "
                               "ein Zeichen des Präfix/Suffix enthält."},
    };
    TemplateWindow w;
    w.form->loadCaptions(QStringLiteral(QUELBRIX_SOURCE_DIR "/translations/Quelbrix.de"));
    // Loading the captions must not bring up a dialog, or the messages compared below would not
    // start from an empty list.
    ASSERT_TRUE(w.dialogs.shown.isEmpty());
    w.records(QStringLiteral("ID;Name\n1;Ann"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.templ);
        // The window is kept for all cases because the captions are loaded into it once. Its
        // earlier messages therefore have to be cleared.
        w.dialogs.shown.clear();
        w.templ(QString::fromUtf8(c.templ));
        QTest::mouseClick(button(w.form, "ButtonGenerateCode"), Qt::LeftButton);
        EXPECT_EQ(w.dialogs.errors(), QStringList{QString::fromUtf8(c.message)});
    }
    // The menu's filter entries too.
    QMenu* menu = w.openTemplateMenu();
    ASSERT_NE(menu, nullptr);
    QMenu* filters = nullptr;
    // Found by its German title, not by its object name, so the search itself tests that the title
    // was translated.
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == QString::fromUtf8("Filter einfügen"))
            filters = a->menu();
    ASSERT_NE(filters, nullptr);
    EXPECT_EQ(filters->actions().at(2)->text(),
              QString::fromUtf8("trim — Leerzeichen an beiden Enden entfernen"));
    // The conditional pieces' and computed values' entries.
    QMenu* computed = nullptr;
    QMenu* pieces = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->objectName() == QLatin1String("insert-computed"))
            computed = a->menu();
        if (a->objectName() == QLatin1String("insert-piece"))
            pieces = a->menu();
    }
    ASSERT_NE(computed, nullptr);
    ASSERT_NE(pieces, nullptr);
    EXPECT_EQ(computed->title(), QString::fromUtf8("Berechneten Wert einfügen"));
    EXPECT_EQ(computed->actions().at(0)->text(),
              QString::fromUtf8("#record — die Nummer des Datensatzes, ab 1"));
    EXPECT_EQ(pieces->title(), QString::fromUtf8("Bedingten Abschnitt einfügen"));
    // The second field's submenu, which is Name. It is told that it is about to show before its
    // entries are read, as if the user had opened it.
    QMenu* forms = pieces->actions().at(1)->menu();
    emit forms->aboutToShow();
    EXPECT_EQ(forms->actions().at(10)->text(),
              QString::fromUtf8(
                  ":NAME — Sonst: der Text danach bleibt, wenn der des Abschnitts entfällt"));
    menu->close();
}

/** The "Insert filter" submenu of the template editor's menu, opened now. */
QMenu* filterMenu(QMenu* menu) {
    // Found by object name, so it works in any language. Null when the menu has no such entry.
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("insert-filter"))
            return a->menu();
    return nullptr;
}

TEST(TemplateLanguageWindowTest, InsertFilterPutsTheFilterAtTheCaretInAPlaceholder) {
    // The filter goes in at the caret with its "|" in front, and the text around it stays as it
    // was. The entry numbers follow the order of filterRows(), for example 1 for lower, 2 for trim
    // and 12 for ident, so a new row in that table can shift them.
    const struct {
        const char* label;
        const char* before; // ^ is the caret
        int entry;          // in the submenu's order
        const char* after;
        const char* selected;
    } cases[] = {
        {"after the name", "x @@Name^@@ y", 2, "x @@Name|trim@@ y", ""},
        {"behind other filters", "@@Name|upper^@@", 12, "@@Name|upper|ident@@", ""},
        {"an example argument to type over", "@@ID^@@", 9, "@@ID|date(dd.MM.yyyy,yyyy-MM-dd)@@",
         "dd.MM.yyyy,yyyy-MM-dd"},
        {"a placeholder being written", "a\n@@Name^", 5, "a\n@@Name|left(3)", "3"},
        {"a piece's test of the filtered value", "@@?Name^@@@@/Name@@", 2,
         "@@?Name|trim@@@@/Name@@", ""},
        {"before a comparison's operator", "@@!Name|trim^ in(a,b)@@", 1,
         "@@!Name|trim|lower in(a,b)@@", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TemplateWindow w;
        w.records(QStringLiteral("ID;Name\n1;Ann"));
        w.caretAt(QString::fromUtf8(c.before));
        QMenu* menu = w.openTemplateMenu();
        ASSERT_NE(menu, nullptr);
        QMenu* filters = filterMenu(menu);
        ASSERT_NE(filters, nullptr);
        // One entry for each row of the filter table. This also keeps at(c.entry) in range when
        // the table shrinks.
        ASSERT_EQ(filters->actions().size(), qsizetype(filterRows().size()));
        QAction* entry = filters->actions().at(c.entry);
        // Checked before the trigger, because a disabled entry ignores it and the test would then
        // fail with a less telling text.
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        menu->close();
        EXPECT_EQ(richEdit(w.form, "RichEditCodeTemplate")->toPlainText(),
                  QString::fromUtf8(c.after));
        // An example argument comes selected for typing over. Filters without one leave nothing
        // selected.
        EXPECT_EQ(w.selected(), QString::fromUtf8(c.selected));
    }
    // The default's caret stands between its brackets.
    TemplateWindow w;
    w.caretAt(QStringLiteral("@@Name^@@"));
    QMenu* menu = w.openTemplateMenu();
    filterMenu(menu)->actions().at(3)->trigger();
    menu->close();
    // Typed without moving the caret: the characters land between the brackets only if the entry
    // left the caret there.
    QTest::keyClicks(richEdit(w.form, "RichEditCodeTemplate"), QStringLiteral("n/a"));
    EXPECT_EQ(richEdit(w.form, "RichEditCodeTemplate")->toPlainText(),
              QStringLiteral("@@Name|default(n/a)@@"));
}

TEST(TemplateLanguageWindowTest, TheLoopEntryInsertsALoopOverTheFieldsThatRuns) {
    TemplateWindow w;
    w.records(QStringLiteral("ID;Name\n1;Ann"));
    // The round brackets are plain text around the caret and must still enclose the loop
    // afterwards.
    w.caretAt(QStringLiteral("(^)"));
    QMenu* menu = w.openTemplateMenu();
    ASSERT_NE(menu, nullptr);
    QAction* entry = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("insert-loop"))
            entry = a;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(),
              QString::fromUtf8("Insert loop over the fields — each field's name and value"));
    entry->trigger();
    menu->close();
    EXPECT_EQ(richEdit(w.form, "RichEditCodeTemplate")->toPlainText(),
              QStringLiteral("(@@*|sep(, )@@@@.name@@ = @@.value@@@@/*@@)"));
    // The body of the loop is selected, without the loop's own opening and closing, so the user
    // can type another body at once.
    EXPECT_EQ(w.selected(), QStringLiteral("@@.name@@ = @@.value@@"));
    // A comment in the output could come before the first record, and the check below needs the
    // record's text at the very start.
    checkBox(w.form, "CheckBoxTemplateComment")->setChecked(false);
    QTest::mouseClick(button(w.form, "ButtonGenerateCode"), Qt::LeftButton);
    EXPECT_TRUE(w.dialogs.shown.isEmpty());
    // The separator goes between the fields and not after the last one: with two fields ", "
    // appears once.
    EXPECT_TRUE(richEdit(w.form, "RichEditCode")
                    ->toPlainText()
                    .startsWith(QStringLiteral("(ID = 1, Name = Ann)")));
}

// The menu offers each filter, under its caption's label, and what an entry inserts is that
// filter, ready to run: an example argument parses as the filter's own.
TEST(TemplateLanguageWindowTest, EachFilterHasAMenuEntryThatInsertsIt) {
    TemplateWindow w;
    w.records(QStringLiteral("ID;Name\n1;Ann"));
    const std::span<const FilterRow> rows = filterRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FilterRow& row = rows[i];
        SCOPED_TRACE(row.name);
        // The caption key of a filter is also the object name of the label that holds its text, so
        // a caption file can change the entry through that label.
        const auto* label = w.form->findChild<TLabel*>(QString::fromUtf8(row.captionKey));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(row.caption));
        // Writes the template anew in each round, so the filters do not pile up in the shared
        // window.
        w.caretAt(QStringLiteral("@@Name^@@"));
        QMenu* menu = w.openTemplateMenu();
        ASSERT_NE(menu, nullptr);
        QMenu* filters = filterMenu(menu);
        ASSERT_NE(filters, nullptr);
        ASSERT_EQ(filters->actions().size(), qsizetype(rows.size()));
        QAction* entry = filters->actions().at(qsizetype(i));
        EXPECT_EQ(entry->text(), label->text());
        entry->trigger();
        menu->close();
        const QString text = richEdit(w.form, "RichEditCodeTemplate")->toPlainText();
        // Also guards the slice below: a text that begins with "@@Name|" and ends with "@@" has at
        // least the nine characters that are taken off.
        ASSERT_TRUE(text.startsWith(QStringLiteral("@@Name|")) &&
                    text.endsWith(QStringLiteral("@@")))
            << text.toStdString();
        bool raw = false;
        QString fault;
        // The slice leaves out the 7 characters of "@@Name|" and the 2 of the closing mark. For
        // @@Name|trim@@, 13 characters long, it starts at 7 and is 4 long: trim.
        const std::optional<ValueChain> chain =
            parseFilters(QStringView(text).sliced(7, text.size() - 9), raw, fault);
        ASSERT_TRUE(chain.has_value()) << text.toStdString();
        // A row without a kind is no step in the chain. It has to show in the raw flag instead,
        // and a row with a kind must leave that flag off.
        EXPECT_EQ(raw, !row.kind);
        if (row.kind) {
            // Exactly one step, so an example argument with a comma or a bracket in it was not
            // split into a second filter.
            ASSERT_EQ(chain->size(), 1u);
            EXPECT_EQ(chain->front().kind, *row.kind);
        }
    }
}

TEST(TemplateLanguageWindowTest, InsertFilterIsGreyedOutsideAPlaceholder) {
    // A piece's opening takes filters only before its operator; its else and close take none.
    const char* const places[] = {
        "^x @@Name@@", "x @@Name@@^ y", "x @^@Name@@", "@@Name\n^@@",         "@@?Name=x^@@",
        "@@^?Name@@",  "@@:Name^@@",    "@@/Name^@@",  "@@Name@@ ^@@/Name@@", "@@*^@@"};
    // The places include the edges that are easy to get wrong: right before and right behind a
    // placeholder, between the two characters of its mark, between the mark and the "?", and on
    // the line after an opening mark, since a placeholder does not go on past its line.
    for (const char* place : places) {
        SCOPED_TRACE(place);
        TemplateWindow w;
        w.records(QStringLiteral("ID;Name\n1;Ann"));
        w.caretAt(QString::fromUtf8(place));
        QMenu* menu = w.openTemplateMenu();
        ASSERT_NE(menu, nullptr);
        QMenu* filters = filterMenu(menu);
        ASSERT_NE(filters, nullptr);
        // The submenu stays in the menu and only its entries are grey, so the loop checks them one
        // by one.
        for (QAction* entry : filters->actions())
            EXPECT_FALSE(entry->isEnabled());
        menu->close();
    }
}

TEST(TemplateLanguageWindowTest, WithoutAHeaderTheMenuOffersPositions) {
    TemplateWindow w;
    TForm1& f = *w.form;
    w.records(QStringLiteral("ID;Name;City\n1;Ann;Rom"));
    // The header's line now counts as a record. It still tells that there are three fields, which
    // is where #1 to #3 come from.
    checkBox(f, "CheckBoxNoHeader")->setChecked(true);
    checkBox(f, "CheckBoxSortFieldNames")->setChecked(true); // positions keep their order
    const QStringList positions{"*All*", "#1", "#2", "#3"};

    QMenu* menu = w.openTemplateMenu();
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    // The second entry of the menu holds the field names, with "*All*" in front of them.
    for (QAction* a : menu->actions().at(1)->menu()->actions())
        entries << a->text();
    EXPECT_EQ(entries, positions);
    menu->close();

    QTest::mouseClick(button(f, "ButtonExtractFieldNames"), Qt::LeftButton);
    // Takes the latest dialog. The count covers the positions, so it is 3 and does not include
    // "*All*".
    EXPECT_EQ(w.dialogs.shown.back().text,
              QStringLiteral("CSV separator seems to be ok.\r\nExtracted field names: 3"));
    entries.clear();
    // The other menu with field names, filled by the extraction above, has to offer the same list
    // as the editor's menu.
    for (QAction* a : popupMenu(f, "PopupMenuFieldNames")->actions().at(1)->menu()->actions())
        entries << a->text();
    EXPECT_EQ(entries, positions);

    // "*All*" still inserts the positions after a run, which reads no header.
    checkBox(f, "CheckBoxTemplateComment")->setChecked(false);
    w.templ(QStringLiteral("@@#2@@"));
    QTest::mouseClick(button(f, "ButtonGenerateCode"), Qt::LeftButton);
    // Two lines from records that have just one below the header: without a header, "Name" is the
    // second value of the first record.
    EXPECT_EQ(output(f), QStringLiteral("Name\nAnn\n"));
    // The template is emptied, so what is read next is just what "*All*" inserts: the positions
    // joined by a comma and a blank.
    w.templ(QString());
    popupMenu(f, "PopupMenuFieldNames")->actions().at(1)->menu()->actions().at(0)->trigger();
    EXPECT_EQ(richEdit(f, "RichEditCodeTemplate")->toPlainText(),
              QStringLiteral("@@#1@@, @@#2@@, @@#3@@"));
}

} // namespace
