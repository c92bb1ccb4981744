// SPDX-License-Identifier: MIT
// The faults of loops, comparisons, else, computed values, lookups and the records to take, as
// the window shows them: the editor's line named, the placeholder selected, in German too.
#include "fake_dialogs.h"

#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

using namespace window_driver;

namespace {

// One record under a header of three fields. The separator has to be ";" before a run, or the
// header would be read as a single field and the expected lists of fields would not come out.
struct FaultWindow : MainWindowFixture {
    FaultWindow() {
        comboBox(form, "ComboBoxDelimiter")->setCurrentIndex(1); // ";"
        form->show();
        setRecords(form, QStringLiteral("ID;Name;CC\n1;Ann;DE"));
    }
    QString selected() const {
        return richEdit(form, "RichEditCodeTemplate")->textCursor().selectedText();
    }
};

TEST(TemplateFaultsWindowTest, AFaultOfTheNewFormsSelectsItsPlaceholder) {
    // In each case the third line holds one fault, and the selection must cover exactly the
    // placeholder at fault. For the nested loop the text @@*@@ stands at columns 2 and 8, and the
    // inner one at 8 is meant, which is why the last occurrence counts.
    const struct {
        const char* label;
        const char* line3;
        const char* selected; // its last occurrence on the line
        bool noHeader = false;
    } cases[] = {
        {"unknown field inside a loop", "x @@*@@@@.name@@ @@Nmae|trim@@@@/*@@", "@@Nmae|trim@@"},
        {"unknown field in a loop's list", "x @@*|except(Nmae)@@@@/*@@", "@@*|except(Nmae)@@"},
        {"wrong filter of a loop's value", "x @@*@@@@.value|uper@@@@/*@@", "@@.value|uper@@"},
        {"unknown field in a comparison", "x @@?Nmae=1@@a@@/Nmae@@", "@@?Nmae=1@@"},
        {"bad regular expression", "x @@?Name~(@@a@@/Name@@", "@@?Name~(@@"},
        {"nested loop", "x @@*@@ @@*@@@@/*@@@@/*@@", "@@*@@"},
        {"else without its piece", "x @@:Name@@", "@@:Name@@"},
        {"unknown filter after #record", "x @@#record|bogus@@", "@@#record|bogus@@"},
        {"bad lookup arguments", "x @@CC|lookup(cc.csv)@@", "@@CC|lookup(cc.csv)@@"},
        {"missing lookup file in a loop", "x @@*@@@@.value|lookup(none.csv,Code,Name)@@@@/*@@",
         "@@.value|lookup(none.csv,Code,Name)@@"},
        {"a loop, and the first line is a record", "x @@#1@@ @@*|sep(,)@@@@.name@@@@/*@@",
         "@@*|sep(,)@@", true},
    };
    // Both ways of starting a run have to report a template fault alike, so the whole table goes
    // through each button.
    for (const bool toFile : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.label);
            SCOPED_TRACE(toFile ? "Generate to file" : "Generate");
            // A new window for each case, so that no error, selection or page from the case before
            // can make a check pass.
            FaultWindow w;
            TForm1& f = *w.form;
            checkBox(f, "CheckBoxNoHeader")->setChecked(c.noHeader);
            const QString line3 = QString::fromUtf8(c.line3);
            setTemplate(f, QStringLiteral("first @@ID@@\nsecond\n") + line3 +
                               QStringLiteral("\nlast"));
            // Starts on the other page, so that the template page being current afterwards is the
            // run's doing.
            showPage(f, "TabSheetGenerateCode");
            // Queued before the click, as the run to a file needs its target. The same path is
            // checked at the end to show that nothing was written.
            w.dialogs.saveAnswers << w.dir.path(QStringLiteral("out.txt"));
            QTest::mouseClick(button(f, toFile ? "BitBtnGenerateToFile" : "ButtonGenerateCode"),
                              Qt::LeftButton);
            // Stops the case here when the count is not one, since first() below needs an error to
            // read.
            ASSERT_EQ(w.dialogs.errors().size(), 1);
            EXPECT_TRUE(w.dialogs.errors().first().startsWith(QStringLiteral("Template: line 3: ")))
                << w.dialogs.errors().first().toStdString();
            const QString selected = QString::fromUtf8(c.selected);
            EXPECT_EQ(pageControl(f, "PageControl1")->currentWidget(),
                      tabSheet(f, "TabSheetTemplate"));
            EXPECT_EQ(w.selected(), selected);
            // Positions in a cursor count from the start of the document. Taking away the block's
            // position gives the column in the line, which can be compared with an index into
            // line3.
            const QTextCursor cursor = richEdit(f, "RichEditCodeTemplate")->textCursor();
            EXPECT_EQ(cursor.block().blockNumber(), 2);
            EXPECT_EQ(cursor.selectionStart() - cursor.block().position(),
                      line3.lastIndexOf(selected));
            // A fault in the template is found before the target file is created, so a failed run
            // leaves no empty or half-written file.
            EXPECT_FALSE(QFile::exists(w.dir.path(QStringLiteral("out.txt"))));
        }
    }
}

// The message names the condition, and the field that holds it comes up selected.
TEST(TemplateFaultsWindowTest, ABadConditionOfTheRecordsToTakeIsNamedAndSelected) {
    // The messages are compared whole, including the guess at the field meant and the list of the
    // header's fields. Nam is close enough to Name to be offered as the guess.
    const struct {
        const char* where;
        const char* message;
    } cases[] = {
        {"Nam=1", "Error in the condition of the records to take \"Nam=1\": Error: field name "
                  "within template not available in CSV data: \r\n Nam=1 \r\n (maybe also caused "
                  "by wrong CSV separator) (did you mean Name?) The fields of the header: ID, "
                  "Name, CC."},
        {"Name~(", "Error in the condition of the records to take \"Name~(\": Error: the regular "
                   "expression in placeholder Name~( is not valid: missing closing parenthesis "
                   "(at character 2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        FaultWindow w;
        // This template has no fault of its own, so the error can only come from the condition.
        setTemplate(w.form, QStringLiteral("@@ID@@"));
        TEdit* where = lineEdit(w.form, "EditWhere");
        where->setText(QString::fromUtf8(c.where));
        where->setCursorPosition(0);
        // Starts on the template page, so the check below proves that the run switched to the page
        // with the condition.
        showPage(w.form, "TabSheetTemplate");
        QTest::mouseClick(button(w.form, "ButtonGenerateCode"), Qt::LeftButton);
        EXPECT_EQ(w.dialogs.errors(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(richEdit(w.form, "RichEditCode")->toPlainText(), QString());
        EXPECT_EQ(pageControl(w.form, "PageControl1")->currentWidget(),
                  tabSheet(w.form, "TabSheetGenerateCode"));
        // Compares the widgets themselves: the keyboard focus must be in that very field, so the
        // user can type over the selected text.
        EXPECT_EQ(w.form->focusWidget(), where);
        EXPECT_EQ(where->selectedText(), QString::fromUtf8(c.where));
    }
}

// A field of groups by value that the header lacks: named, with a guess, and selected.
TEST(TemplateFaultsWindowTest, AGroupFieldTheHeaderLacksIsNamedAndSelected) {
    // Same course as for a bad condition: a sound template, a faulty field and another page in
    // front before the click.
    FaultWindow w;
    setTemplate(w.form, QStringLiteral("@@ID@@"));
    TEdit* by = lineEdit(w.form, "EditGroupBy");
    by->setText(QStringLiteral("Names"));
    by->setCursorPosition(0);
    showPage(w.form, "TabSheetTemplate");
    QTest::mouseClick(button(w.form, "ButtonGenerateCode"), Qt::LeftButton);
    EXPECT_EQ(w.dialogs.errors(),
              QStringList{"Error: the records are to be grouped by the field \"Names\", which the "
                          "header lacks (did you mean Name?) The fields of the header: ID, Name, "
                          "CC."});
    EXPECT_EQ(w.form->focusWidget(), by);
    EXPECT_EQ(by->selectedText(), QStringLiteral("Names"));
}

TEST(TemplateFaultsWindowTest, GermanCaptionsWordTheLookupFilesFaults) {
    FaultWindow w;
    // The macro is joined to the path while compiling, so it has to be defined as a string
    // literal.
    w.form->loadCaptions(QStringLiteral(QUELBRIX_SOURCE_DIR "/translations/Quelbrix.de"));
    w.dir.write(QStringLiteral("cc.csv"), "Code;Name\nDE;Deutschland\n");
    // The file exists but has no bytes, which must give another message than a file that is not
    // there.
    w.dir.write(QStringLiteral("empty.csv"), "");
    // The %1 stands for the temporary folder, in the template as in the message. One call of arg()
    // replaces all its occurrences, so a message may name the path twice.
    const struct {
        const char* templ;
        const char* message;
    } cases[] = {
        {"@@CC|lookup(%1/none.csv,Code,Name)@@",
         "Vorlage: Zeile 1: Fehler: Nachschlagedatei %1/none.csv: keine solche Datei "
         "(%1/none.csv)"},
        {"x\n@@CC|lookup(%1/cc.csv,Code,Hauptstadt)@@",
         "Vorlage: Zeile 2: Fehler: Nachschlagedatei %1/cc.csv: kein Feld Hauptstadt in ihrer "
         "ersten Zeile (Code, Name)"},
        {"@@CC|lookup(%1/empty.csv,Code,Name)@@",
         "Vorlage: Zeile 1: Fehler: Nachschlagedatei %1/empty.csv: sie ist leer."},
    };
    const QString folder = w.dir.path(QString());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.templ);
        // The window is shared by the cases, so the messages of the case before have to go, or the
        // list compared below would hold them too.
        w.dialogs.shown.clear();
        setTemplate(w.form, QString::fromUtf8(c.templ).arg(folder));
        QTest::mouseClick(button(w.form, "ButtonGenerateCode"), Qt::LeftButton);
        EXPECT_EQ(w.dialogs.errors(), QStringList{QString::fromUtf8(c.message).arg(folder)});
    }
}

} // namespace
