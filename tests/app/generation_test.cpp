// SPDX-License-Identifier: MIT
#include "fake_dialogs.h"
#include "test_files.h"
#include "widgets/editor_text.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace window_driver;

namespace {

/** Open file descriptors of this process: proves the run closes its input file. */
int openFiles() {
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

// A window with short helpers for one run: memo() or fileMode() sets the records, templ() the
// template, generate() presses the button and output() reads the code. The options keep their
// defaults unless a test changes them.
struct Generation : MainWindowFixture {
    Generation() {
        comboBox(form, "ComboBoxDelimiter")->setCurrentIndex(1); // ";"
    }
    void memo(const QString& text) { setRecords(form, text); }
    void templ(const QString& text) { setTemplate(form, text); }
    // Sets the mode and the name without the file dialog and checks nothing, so tests can also
    // pass an empty name, a missing file or a folder.
    void fileMode(const QString& path) {
        radioButton(form, "RadioButtonFile")->setChecked(true);
        lineEdit(form, "EditFileName")->setText(path);
    }
    void generate() { QTest::mouseClick(button(form, "ButtonGenerateCode"), Qt::LeftButton); }
    // Joins the editor's lines with CR LF whatever line ends are chosen for saving, so the
    // expected texts are all written with \r\n.
    QString output() const {
        return editorText(richEdit(form, "RichEditCode"), QStringLiteral("\r\n"));
    }
};

TEST(GenerationTest, WorkedExampleFromTheMemo) {
    Generation g;
    g.memo(QStringLiteral("ID;NAME\n1;Ann\n2;O'Brien"));
    g.templ(QStringLiteral("INSERT INTO T VALUES (@@ID@@, '@@NAME@@');\n"));
    g.generate();
    EXPECT_TRUE(g.dialogs.shown.isEmpty());
    // With the default options the template comes first in a comment, followed by an empty line,
    // and the quote in O'Brien is doubled for SQL.
    EXPECT_EQ(g.output(), QStringLiteral("/* Template used:\r\n"
                                         "INSERT INTO T VALUES (@@ID@@, '@@NAME@@');\r\n"
                                         "*/\r\n"
                                         "\r\n"
                                         "INSERT INTO T VALUES (1, 'Ann');\r\n"
                                         "INSERT INTO T VALUES (2, 'O''Brien');\r\n"));
    EXPECT_EQ(pageControl(g.form, "PageControl1")->currentWidget(),
              tabSheet(g.form, "TabSheetCSV")); // no page switch
    // The field names come from the header line, the template fields from the placeholders; here
    // the two lists are the same.
    EXPECT_EQ(g.form->fieldNames(), (QStringList{"ID", "NAME"}));
    EXPECT_EQ(g.form->templateFields(), (QStringList{"ID", "NAME"}));
}

TEST(GenerationTest, ACommentEndInTheTemplateIsBrokenOnlyInsideTheTemplateComment) {
    Generation g;
    g.memo(QStringLiteral("ID;NOTE\n1;a*/b"));
    g.templ(QStringLiteral("x = @@ID@@; /* @@NOTE@@ */ /**/\n"));
    g.generate();
    EXPECT_EQ(g.output(), QStringLiteral("/* Template used:\r\n"
                                         "x = @@ID@@; /* @@NOTE@@ * / /** /\r\n"
                                         "*/\r\n"
                                         "\r\n"
                                         "x = 1; /* a*/b */ /**/\r\n"));
    // The blanks go into the copy in the comment only, not into the template in the editor.
    EXPECT_EQ(richEdit(g.form, "RichEditCodeTemplate")->toPlainText(),
              QStringLiteral("x = @@ID@@; /* @@NOTE@@ */ /**/\n"));
}

TEST(GenerationTest, StandardCsvFromTheMemo) {
    Generation g;
    checkBox(g.form, "CheckBoxStandardCsv")->setChecked(true);
    checkBox(g.form, "CheckBoxTemplateComment")->setChecked(false);
    // Within quotes, the delimiter and a line break belong to the value, and a doubled quote
    // stands for one: the second field reads O"Brien; "two, then lines" on the next line.
    g.memo(QStringLiteral("\"ID\";\"NOTE\"\n1;\"O\"\"Brien; \"\"two\nlines\"\"\"\n2;\"\""));
    g.templ(QStringLiteral("<@@ID@@|@@NOTE@@>"));
    g.generate();
    EXPECT_TRUE(g.dialogs.shown.isEmpty());
    // The line break inside the value comes out as an ordinary line of the code, and the quoted
    // empty field of record 2 as nothing.
    EXPECT_EQ(g.output(), QStringLiteral("<1|O\"Brien; \"two\r\nlines\">\r\n<2|>\r\n"));

    // An open quote ends the run with its line; the code before it stays.
    g.memo(QStringLiteral("ID;NOTE\n1;a\n2;\"open\n3;b"));
    g.generate();
    ASSERT_EQ(g.dialogs.shown.size(), 1);
    EXPECT_TRUE(g.dialogs.shown[0].error);
    EXPECT_EQ(g.dialogs.shown[0].text,
              QStringLiteral("Unterminated quoted field in the record that starts on line 3."));
    // The code of the run before is gone, and the record ahead of the open quote has been put out.
    // Template errors are different: they leave the old code in place.
    EXPECT_EQ(g.output(), QStringLiteral("<1|a>\r\n"));
}

TEST(GenerationTest, StandardCsvFromAFileWrittenByAnotherProgram) {
    Generation g;
    const QList<QStringList> values = csvFixtureValues("all-quoted-semicolon-lf");
    checkBox(g.form, "CheckBoxStandardCsv")->setChecked(true);
    checkBox(g.form, "CheckBoxTemplateComment")->setChecked(false);
    // The changes made to values for SQL are switched off, so that they reach the output as the
    // fixture holds them.
    checkBox(g.form, "CheckBoxQuotes")->setChecked(false);
    checkBox(g.form, "CheckBoxReplace1")->setChecked(false);
    g.fileMode(fixturePath("csv/all-quoted-semicolon-lf.csv"));
    g.templ(bracketTemplate(values[0]));
    g.generate();
    EXPECT_TRUE(g.dialogs.shown.isEmpty());
    // The expected code is built from the fixture's values, whose first row is the header that
    // also supplied the template.
    EXPECT_EQ(g.output(), bracketedFixtureCode(values));
    EXPECT_EQ(g.form->fieldNames(), values[0]);
}

TEST(GenerationTest, RecordLinesFromMemoAndFilesAlike) {
    // An empty line between records is a record of its own with an empty ID, which gives <>.
    const QString expected = QStringLiteral("<1>\r\n<>\r\n<2>\r\n");
    const struct {
        const char* label;
        // An empty string is not the same as nullptr: it stands for an empty memo, while nullptr
        // switches the case to file mode.
        const char* memo; // nullptr: read the file
        // Ctrl-Z, the byte 1A, ends the data of a file. In 2, Ctrl-Z, 3 the record keeps its 2,
        // and everything after that is ignored, the next line included. The literals are split
        // after \x1a because the digit 3 would otherwise become part of the escape.
        QByteArray file;
        // One line of code for each record. It is empty both for a header without records, which
        // is no error, and for input without a header, which is one because the template asks for
        // ID.
        QString output;
    } cases[] = {
        {"memo, final break adds no record", "ID\n1\n\n2\n", {}, expected},
        {"memo, two final breaks add one", "ID\n1\n\n2\n\n", {}, expected + "<>\r\n"},
        {"memo, header only", "ID", {}, ""},
        {"memo, empty", "", {}, ""},
        {"file with CR LF", nullptr, "ID\r\n1\r\n\r\n2\r\n", expected},
        {"file with LF", nullptr, "ID\n1\n\n2\n", expected},
        {"file without final break", nullptr, "ID\r\n1\r\n\r\n2", expected},
        {"Ctrl-Z inside a record", nullptr,
         "ID\r\n1\r\n\r\n2\x1a"
         "3\r\n4\r\n",
         expected},
        {"Ctrl-Z at a line start", nullptr,
         "ID\r\n1\r\n\r\n2\r\n\x1a"
         "3\r\n",
         expected},
        {"file in Windows-1252", nullptr, "ID\r\nZ\xFCrich\r\n", QString::fromUtf8("<Zürich>\r\n")},
        {"empty file", nullptr, "", ""},
        // A byte-order mark goes only at the very start; a later U+FEFF is a character.
        {"memo with marks",
         "\xEF\xBB\xBFID\n\xEF\xBB\xBF\xC4\xB1\n",
         {},
         QString::fromUtf8("<\xEF\xBB\xBF\xC4\xB1>\r\n")},
        {"file with marks", nullptr, "\xEF\xBB\xBFID\r\n\xEF\xBB\xBF\xC4\xB1\r\n\xEF\xBB\xBFx\r\n",
         QString::fromUtf8("<\xEF\xBB\xBF\xC4\xB1>\r\n<\xEF\xBB\xBFx>\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a new window, so that neither code nor messages carry over.
        Generation g;
        checkBox(g.form, "CheckBoxTemplateComment")->setChecked(false);
        g.templ(QStringLiteral("<@@ID@@>"));
        if (c.memo)
            g.memo(QString::fromUtf8(c.memo));
        else
            g.fileMode(g.dir.write(QStringLiteral("in.csv"), c.file));
        const int before = openFiles();
        g.generate();
        EXPECT_EQ(openFiles(), before);
        EXPECT_EQ(g.output(), c.output);
        // An empty header has one empty name: ID is not available then.
        EXPECT_EQ(g.dialogs.errors().size(),
                  c.output.isEmpty() && QByteArray(c.memo ? c.memo : c.file.constData()).isEmpty()
                      ? 1
                      : 0);
    }
}

TEST(GenerationTest, OptionsOfTheRun) {
    Generation g;
    g.memo(QStringLiteral("ID;V\n1;x\n2;NULL"));
    // The placeholder is v and the field V: names match without regard to case. The quotes in the
    // template belong to the value, so the value NULL drops them and the line reads b NULL.
    g.templ(QStringLiteral("a @@ID@@\nb '@@v@@'"));
    // Text without a line break at its end, so that the first appended run has to finish that line
    // before it adds its own.
    richEdit(g.form, "RichEditCode")->setPlainText(QStringLiteral("old"));

    checkBox(g.form, "CheckBoxCodeClear")->setChecked(false);
    checkBox(g.form, "CheckBoxTemplateComment")->setChecked(false);
    checkBox(g.form, "CheckBoxCRLF")->setChecked(true);
    g.generate();
    // The second run appends to the first, because clearing the code is switched off.
    g.generate();
    // The first empty line only ends the old text's unfinished line.
    const QString run = QStringLiteral("a 1\r\nb 'x'\r\n\r\na 2\r\nb NULL\r\n\r\n\r\n");
    EXPECT_EQ(g.output(), QStringLiteral("old\r\na 1\r\nb 'x'\r\na 2\r\nb NULL\r\n\r\n\r\n") + run);

    checkBox(g.form, "CheckBoxCodeClear")->setChecked(true);
    checkBox(g.form, "CheckBoxCRLF")->setChecked(false);
    checkBox(g.form, "CheckBoxQuotes")->setChecked(false);
    // With CheckBoxQuotes and CheckBoxReplace1 both off, it's keeps its single quote and NULL
    // stays within quotes.
    checkBox(g.form, "CheckBoxReplace1")->setChecked(false);
    checkBox(g.form, "CheckBoxReplace3")->setChecked(true);
    // The search ignores case as well: "B " finds the "b " of the template's second line, so b
    // 'it's' becomes -'it's'. The line a 1 holds no match.
    lineEdit(g.form, "EditFind3")->setText(QStringLiteral("B "));
    lineEdit(g.form, "EditReplace3")->setText(QStringLiteral("-"));
    g.memo(QStringLiteral("ID;V\n1;it's\n2;NULL"));
    g.generate();
    // Clearing is on again, so just this one run is left, without the empty lines of the runs
    // above.
    EXPECT_EQ(g.output(), QStringLiteral("a 1\r\n-'it's'\r\na 2\r\n-'NULL'\r\n"));
    EXPECT_TRUE(g.dialogs.shown.isEmpty());
}

// The run is refused before anything else happens, even for a template without placeholders. The
// user is led to the edit that needs a value, and the old code stays.
TEST(GenerationTest, EmptyPrefixSuffixRefusesTheRun) {
    Generation g;
    g.form->show();
    QApplication::setActiveWindow(g.form.get());
    // QApplication reports a focus widget only while one of its windows is active, and the check
    // below depends on that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(g.form.get()));
    g.memo(QStringLiteral("ID\n1"));
    g.templ(QStringLiteral("no placeholders"));
    richEdit(g.form, "RichEditCode")->setPlainText(QStringLiteral("kept"));
    lineEdit(g.form, "EditPrefixSuffix")->clear();
    g.generate();
    ASSERT_EQ(g.dialogs.shown.size(), 1);
    // Shown as a notice, not as an error, which is why errors() would not serve here.
    EXPECT_FALSE(g.dialogs.shown[0].error);
    EXPECT_EQ(g.dialogs.shown[0].text,
              QStringLiteral("Error: prefix/suffix for field value placeholders must be set!"));
    // The edit is on another page than the one in front, so the page must change before the focus
    // can go there.
    EXPECT_EQ(pageControl(g.form, "PageControl1")->currentWidget(),
              tabSheet(g.form, "TabSheetTemplate"));
    EXPECT_EQ(QApplication::focusWidget(), lineEdit(g.form, "EditPrefixSuffix"));
    EXPECT_EQ(g.output(), QStringLiteral("kept"));
}

// The header is read before the template is checked against it. The input file is therefore
// already open when the error is found, and the run must close it again.
TEST(GenerationTest, TemplateErrorsLeaveTheOutputAndCloseTheFile) {
    const struct {
        const char* label;
        const char* templ;
        const char* message;
    } cases[] = {
        {"not terminated", "a @@ID@@ b @@NAME c",
         "Template: line 1: Error: field name not terminated by suffix @@;\r\nerror location in "
         "template in/after this position:\r\n b @@NAME c."},
        {"not available", "(@@ID@@,\n @@Price@@)",
         "Template: line 2: Error: field name within template not available in CSV data: \r\n "
         "Price \r\n (maybe also caused by wrong CSV separator) The fields of the header: ID, "
         "NAME."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Generation g;
        g.fileMode(g.dir.write(QStringLiteral("in.csv"), "ID;NAME\r\n1;a\r\n"));
        g.templ(QString::fromUtf8(c.templ));
        richEdit(g.form, "RichEditCode")->setPlainText(QStringLiteral("kept"));
        const int before = openFiles();
        g.generate();
        EXPECT_EQ(openFiles(), before);
        EXPECT_EQ(g.dialogs.errors(), QStringList{QString::fromUtf8(c.message)});
        // The old code is cleared only once the template has proved usable, although clearing is
        // on by default.
        EXPECT_EQ(g.output(), QStringLiteral("kept"));
        // The field names are kept even though the run failed, because the header had been read by
        // then.
        EXPECT_EQ(g.form->fieldNames(), (QStringList{"ID", "NAME"}));
    }
}

TEST(GenerationTest, FileErrors) {
    Generation g;
    g.templ(QStringLiteral("@@ID@@"));
    richEdit(g.form, "RichEditCode")->setPlainText(QStringLiteral("kept"));
    // Four ways to fail, each with its message: a missing file in an existing folder is "File not
    // found.", a missing folder and an empty name are both "Invalid filename.", and a folder in
    // place of a file is "File access denied."
    const QString paths[] = {g.dir.path(QStringLiteral("missing.csv")),
                             g.dir.path(QStringLiteral("nofolder/in.csv")), QString(),
                             g.dir.path(QString())};
    // The same window is used throughout, so the messages add up in the order of the paths.
    for (const QString& path : paths) {
        g.fileMode(path);
        g.generate();
    }
    EXPECT_EQ(g.dialogs.errors(), (QStringList{"File not found.", "Invalid filename.",
                                               "Invalid filename.", "File access denied."}));
    EXPECT_EQ(g.output(), QStringLiteral("kept"));
    // No run got as far as the template, so no fields are known from it.
    EXPECT_TRUE(g.form->templateFields().isEmpty());
}

// The labels' captions are the message formats and are read when the error occurs, so a change
// made between two runs takes effect at once.
TEST(GenerationTest, MessagesFollowTheirLabelsAtTheMomentOfTheError) {
    Generation g;
    g.memo(QStringLiteral("ID\n1"));
    g.templ(QStringLiteral("@@X@@"));
    // The three %s take a line break, the field name and another line break, in that order.
    label(g.form, "LabelErrFldNameNotAvail")->setText(QStringLiteral("Feld %s%s%s fehlt"));
    label(g.form, "LabelErrTemplateLine")->setText(QStringLiteral("Vorlage, Zeile %d: %s"));
    label(g.form, "LabelErrHeaderFields")->setText(QStringLiteral("(Felder: %s)"));
    g.generate();
    // The caption now asks for a number where texts are passed. The run must still report an
    // error, and that message has to contain the faulty caption.
    label(g.form, "LabelErrFldNameNotAvail")->setText(QStringLiteral("broken %d"));
    g.generate(); // a caption that does not fit its arguments is an error, not a crash
    ASSERT_EQ(g.dialogs.errors().size(), 2);
    EXPECT_EQ(g.dialogs.errors()[0],
              QStringLiteral("Vorlage, Zeile 1: Feld \r\nX\r\n fehlt (Felder: ID)"));
    EXPECT_TRUE(g.dialogs.errors()[1].contains(QStringLiteral("broken %d")));
}

// A lookup's missing key is worded by its label; the file named in the window's template is found.
TEST(GenerationTest, ALookupsMissingKeyFollowsItsLabel) {
    Generation g;
    // Columns K and V serve as key and value: the lookup turns DE into Germany, while XX has no
    // row.
    const QString codes = g.dir.write(QStringLiteral("cc.csv"), "K;V\nDE;Germany\n");
    g.memo(QStringLiteral("CC\nDE\nXX"));
    g.templ(QStringLiteral("@@CC|lookup(%1,K,V)@@").arg(codes));
    label(g.form, "LabelErrNotALookupKey")->setText(QStringLiteral("Zeile %d, %s: %s fehlt in %s"));
    g.generate();
    ASSERT_EQ(g.dialogs.errors().size(), 1);
    // The caption ends without a full stop, and the message gets one after the file name.
    EXPECT_EQ(g.dialogs.errors()[0], QStringLiteral("Zeile 3, CC: XX fehlt in ") + codes + u'.');
}

// Follows generated code through the editor into a file: ë is saved as C3 AB, lines end in CR LF,
// and the value NULL has lost the quotes of the template.
TEST(GenerationTest, GeneratedCodeSavesByteForByte) {
    Generation g;
    g.memo(QString::fromUtf8("ID;NAME\n1;Zoë\n2;NULL"));
    g.templ(QStringLiteral("INSERT INTO T VALUES (@@ID@@, '@@NAME@@');"));
    g.generate();
    g.dialogs.saveAnswers << g.dir.path(QStringLiteral("out.sql"));
    QTest::mouseClick(button(g.form, "BitBtnSaveCode"), Qt::LeftButton);
    EXPECT_EQ(
        g.dir.read(QStringLiteral("out.sql")),
        QByteArray(
            "/* Template used:\r\nINSERT INTO T VALUES (@@ID@@, '@@NAME@@');\r\n*/\r\n\r\n"
            "INSERT INTO T VALUES (1, 'Zo\xC3\xAB');\r\nINSERT INTO T VALUES (2, NULL);\r\n"));
}

TEST(GenerationTest, EscapedValuesEmptyNullAndLfFromTheKeyboard) {
    Generation g;
    g.form->show();
    QApplication::setActiveWindow(g.form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(g.form.get()));
    g.memo(QString::fromUtf8("ID;NAME\n1;<a & \"Zoë\">\n;x"));
    g.templ(QStringLiteral("(@@ID@@, '@@NAME@@')"));
    checkBox(g.form, "CheckBoxTemplateComment")->setChecked(false);
    // The shortcuts below belong to controls of this page and work only while the page is in
    // front.
    showPage(g.form, "TabSheetGenerateCode");

    // The key goes to the window, not to the box, so it tests that the shortcut itself leads to
    // ComboBoxEscape.
    QTest::keyClick(g.form.get(), Qt::Key_V, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), comboBox(g.form, "ComboBoxEscape"));
    // One step down from the default entry must reach HTML / XML, which is checked further below
    // along with the other two settings.
    QTest::keyClick(comboBox(g.form, "ComboBoxEscape"), Qt::Key_Down);
    QTest::mouseClick(checkBox(g.form, "CheckBoxEmptyNull"), Qt::LeftButton);
    QTest::keyClick(g.form.get(), Qt::Key_L, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), comboBox(g.form, "ComboBoxLineEnds"));
    // Likewise one step down, to LF.
    QTest::keyClick(comboBox(g.form, "ComboBoxLineEnds"), Qt::Key_Down);
    EXPECT_EQ(comboBox(g.form, "ComboBoxEscape")->currentText(), QStringLiteral("HTML / XML"));
    EXPECT_TRUE(checkBox(g.form, "CheckBoxEmptyNull")->isChecked());
    EXPECT_EQ(comboBox(g.form, "ComboBoxLineEnds")->currentText(), QStringLiteral("LF"));

    // Enter in the box generates, as in the page's other controls.
    QTest::keyClick(comboBox(g.form, "ComboBoxLineEnds"), Qt::Key_Return);
    EXPECT_TRUE(g.dialogs.shown.isEmpty());
    // The editor shows its lines as ever; only saved code takes the LF line ends.
    EXPECT_EQ(g.output(), QString::fromUtf8("(1, '&lt;a &amp; &quot;Zoë&quot;&gt;')\r\n"
                                            "(NULL, 'x')\r\n"));
    // The same code is now saved, to show that the chosen line ends apply to the file although
    // output() has just read CR LF.
    g.dialogs.saveAnswers << g.dir.path(QStringLiteral("out.html"));
    QTest::mouseClick(button(g.form, "BitBtnSaveCode"), Qt::LeftButton);
    // The empty ID of the second record became NULL, and the lines end in a bare LF.
    EXPECT_EQ(g.dir.read(QStringLiteral("out.html")),
              QByteArray("(1, '&lt;a &amp; &quot;Zo\xC3\xAB&quot;&gt;')\n(NULL, 'x')\n"));
}

} // namespace

namespace {

// Three records in groups of two give one full group and one with a single record. A size that is
// not a number must then stop the run and lead the user to the edit.
TEST(GenerationTest, RecordsInGroupsFromThePageAndABadSize) {
    Generation g;
    g.form->show();
    QApplication::setActiveWindow(g.form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(g.form.get()));
    g.memo(QStringLiteral("ID;NAME\n1;Ann\n2;O'Brien\n3;Bo"));
    g.templ(QStringLiteral("(@@ID@@, '@@NAME@@')"));
    checkBox(g.form, "CheckBoxTemplateComment")->setChecked(false);
    showPage(g.form, "TabSheetGroups");
    // The values are typed as a user would enter them. The literal ;\\n puts a backslash and an n
    // into the edit, and the run turns these two characters into a line break.
    const std::pair<TEdit*, const char*> typed[] = {
        {lineEdit(g.form, "EditGroupHeader"), "INSERT INTO t (id, name) VALUES"},
        {lineEdit(g.form, "EditBetweenRecords"), ","},
        {lineEdit(g.form, "EditAfterLast"), ";\\n"},
        {lineEdit(g.form, "EditGroupSize"), "2"}};
    for (const auto& [edit, text] : typed) {
        edit->setFocus();
        // Selecting everything first makes the typed text replace what the edit holds by default.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(text));
    }
    // Enter in an edit of the page generates, as on the other pages.
    QTest::keyClick(lineEdit(g.form, "EditGroupSize"), Qt::Key_Return);
    EXPECT_TRUE(g.dialogs.shown.isEmpty());
    // The comma follows Ann but not O'Brien, who ends the first group; Bo is first and last of the
    // second group and gets only the closing text. The line break in that text makes the empty
    // line after each group.
    EXPECT_EQ(g.output(), QStringLiteral("INSERT INTO t (id, name) VALUES\r\n(1, 'Ann'),\r\n"
                                         "(2, 'O''Brien');\r\n\r\n"
                                         "INSERT INTO t (id, name) VALUES\r\n(3, 'Bo');\r\n\r\n"));

    // Another page is brought to the front first, so that the change back to the page with the
    // faulty size can be seen.
    showPage(g.form, "TabSheetCSV");
    lineEdit(g.form, "EditGroupSize")->setText(QStringLiteral("two"));
    g.generate();
    EXPECT_EQ(g.dialogs.errors(),
              QStringList{QStringLiteral("Error: records per group must be a whole number of 0 "
                                         "or more (0: all in one group), not \"two\"")});
    EXPECT_EQ(pageControl(g.form, "PageControl1")->currentWidget(),
              tabSheet(g.form, "TabSheetGroups"));
    // The focus goes to the very edit whose value was refused, so it can be corrected at once.
    EXPECT_EQ(QApplication::focusWidget(), lineEdit(g.form, "EditGroupSize"));
    EXPECT_TRUE(g.output().startsWith(QStringLiteral("INSERT"))); // the old code stays
}

} // namespace
