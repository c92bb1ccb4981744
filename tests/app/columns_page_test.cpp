// SPDX-License-Identifier: MIT
#include "fake_dialogs.h"
#include "test_files.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace window_driver;

namespace {

// Heads of the Columns table.
enum { Name, Inferred, Use, Key, Nullable, Longest, Samples };

// Tests the Columns page, which profiles the CSV records, infers a type for each column and takes
// the user's types and keys, and the SQL templates, output and jobs made from them. The Columns
// fixture puts these records and the separator ";" into a main window. showColumns switches to the
// page and waits for its run; setType and setKey need the rows that a profile has filled.
// newSqlTemplate queues the answer to the form before it clicks the button. Expected SQL is
// compared as text, and one test also runs it in SQLite.
const QString Items = QStringLiteral("ID;ZIP;PRICE;NAME\n"
                                     "1;09917;12.50;Ann\n"
                                     "2;85419;3.2;O'Brien\n"
                                     "3;;7;\n");

// Nothing is profiled yet after construction: the table fills when the page is shown or a template
// is asked for. The helpers that use ASSERT_ macros return void, as these macros require, and a
// failure leaves only the helper, so the calling test goes on after it.
struct Columns : MainWindowFixture {
    Columns() {
        comboBox(form, "ComboBoxDelimiter")->setCurrentIndex(1); // ";"
        setRecords(form, Items);
    }
    TStringGrid* grid() const { return component<TStringGrid>(form, "StringGridColumns"); }
    /** The page shown; it profiles by itself once the switch has been painted. */
    void showColumns() {
        showPage(form, "TabSheetColumns");
        // Lets the waiting events be handled, among them the one that starts the profile. Without
        // it, runGoing could still be false because nothing had begun, and the wait below would
        // end too early.
        QTest::qWait(0);
        // qWaitFor handles events while it waits, so the run can report its end, and gives up
        // after its default of five seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->runGoing(); }));
    }
    QStringList row(int r) const {
        QStringList cells;
        // The cells that hold plain text. Use holds a combo box and Key a check mark, which the
        // tests read themselves. The lists they compare have this order: name, inferred type,
        // longest, samples, then the word for Nullable.
        for (int c : {Name, Inferred, Longest, Samples})
            cells << grid()->item(r, c)->text();
        // The mark stands for at least one empty value in the column: ZIP is empty in the third
        // record and gives "empty", while ID gives "filled".
        cells << (grid()->item(r, Nullable)->checkState() == Qt::Checked ? "empty" : "filled");
        return cells;
    }
    void setType(int r, const QString& type) {
        // The choice is a widget laid over the cell, not a table item. A row that the table does
        // not have gives null, which stops the helper here.
        auto* box = qobject_cast<QComboBox*>(grid()->cellWidget(r, Use));
        ASSERT_NE(box, nullptr);
        const int index = box->findText(type);
        // findText gives -1 for a type the box does not offer. Setting that index would clear the
        // choice without any message.
        ASSERT_GE(index, 0) << type.toStdString();
        box->setCurrentIndex(index);
    }
    void setKey(int r, bool key) {
        // Changes the mark through the item, which raises the table's change signal as a user's
        // tick does.
        grid()->item(r, Key)->setCheckState(key ? Qt::Checked : Qt::Unchecked);
    }
    /** "New SQL template..." answered with the statement, the dialect's entry and the table. */
    void newSqlTemplate(const QString& statement, const QString& dialect, const QString& table) {
        // Queued before the click, because the form opens and needs its answer inside it. The
        // fields are found by object name, and false is returned before anything is changed if one
        // is missing or does not offer the entry.
        dialogs.formAnswers << [=](QDialog& form) {
            auto* kind = form.findChild<QComboBox*>(QStringLiteral("ComboBoxSqlStatement"));
            auto* sql = form.findChild<QComboBox*>(QStringLiteral("ComboBoxSqlDialect"));
            auto* name = form.findChild<QLineEdit*>(QStringLiteral("EditSqlTable"));
            if (!kind || !sql || !name || kind->findText(statement) < 0 ||
                sql->findText(dialect) < 0)
                return false;
            kind->setCurrentIndex(kind->findText(statement));
            sql->setCurrentIndex(sql->findText(dialect));
            name->setText(table);
            return true;
        };
        click(form, "BitBtnNewSqlTemplate");
        // An answer still in the queue means that no form took it, for example because the click
        // led to an error first.
        ASSERT_TRUE(dialogs.formAnswers.isEmpty()) << "the form was not asked";
    }
    QString templ() const { return richEdit(form, "RichEditCodeTemplate")->toPlainText(); }
};

TEST(ColumnsPageTest, ShowingThePageProfilesEveryRecordAndAChangeOfThemProfilesAgain) {
    Columns f;
    // Nothing to read yet: an empty table, no fault.
    setRecords(f.form, QString());
    f.showColumns();
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
    EXPECT_EQ(f.grid()->rowCount(), 0);
    EXPECT_TRUE(label(f.form, "LabelColumnsRecords")->text().startsWith("0 records read"));

    // It is the switch to the page that starts a profile, so the test leaves the page before it
    // changes the records.
    showPage(f.form, "TabSheetCSV");
    setRecords(f.form, Items);
    f.showColumns();
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
    EXPECT_EQ(label(f.form, "LabelColumnsRecords")->text(),
              QStringLiteral("3 records read; each column's type fits all of its values."));
    ASSERT_EQ(f.grid()->rowCount(), 4);
    // The longest value has 1 character, and the samples are the three different values in the
    // order of the records.
    EXPECT_EQ(f.row(0), (QStringList{"ID", "integer", "1", "1  |  2  |  3", "filled"}));
    // A leading zero keeps a ZIP text, whatever the other values look like.
    EXPECT_EQ(f.row(1), (QStringList{"ZIP", "text", "5", "09917  |  85419", "empty"}));
    // 12.50 has four digits, two of them after the point, which gives decimal(4,2); 3.2 and 7 fit
    // into it. The longest value counts characters, so the point makes it 5.
    EXPECT_EQ(f.row(2),
              (QStringList{"PRICE", "decimal(4,2)", "5", "12.50  |  3.2  |  7", "filled"}));
    // O'Brien has 7 characters. The empty name of the third record is left out of the samples and
    // shows only as "empty".
    EXPECT_EQ(f.row(3), (QStringList{"NAME", "text", "7", "Ann  |  O'Brien", "empty"}));
    auto* use = qobject_cast<QComboBox*>(f.grid()->cellWidget(0, Use));
    ASSERT_NE(use, nullptr);
    // A column the user has not touched stands at this entry, so the inferred type is the one in
    // use.
    EXPECT_EQ(use->currentText(), QStringLiteral("(inferred)"));
    EXPECT_EQ(use->count(), 10);

    // What the user set stays with its column's name across a new profile.
    f.setType(2, QStringLiteral("float"));
    f.setKey(0, true);
    showPage(f.form, "TabSheetCSV");
    // The same names in another order and without ZIP. ID moves from row 0 to row 1 and must take
    // its key along, while row 0, now NAME, must not keep it. The value x7 turns the inferred type
    // of ID from integer to text.
    setRecords(f.form, QStringLiteral("NAME;ID;PRICE\nBo;x7;1\n"));
    f.showColumns();
    EXPECT_EQ(label(f.form, "LabelColumnsRecords")->text(),
              QStringLiteral("1 records read; each column's type fits all of its values."));
    ASSERT_EQ(f.grid()->rowCount(), 3);
    EXPECT_EQ(f.row(1), (QStringList{"ID", "text", "2", "x7", "filled"}));
    EXPECT_EQ(f.grid()->item(1, Key)->checkState(), Qt::Checked);
    EXPECT_EQ(qobject_cast<QComboBox*>(f.grid()->cellWidget(2, Use))->currentText(), "float");
    EXPECT_EQ(f.grid()->item(0, Key)->checkState(), Qt::Unchecked);

    // Unchanged records are not read again; the button reads them all the same.
    setRecords(f.form, QStringLiteral("NAME;ID;PRICE\nBo;x7;1\n"));
    // The cleared label is the probe: a profile would write its sentence there again, so a label
    // that is still empty after the page was shown proves that none ran.
    label(f.form, "LabelColumnsRecords")->clear();
    showPage(f.form, "TabSheetCSV");
    f.showColumns();
    EXPECT_TRUE(label(f.form, "LabelColumnsRecords")->text().isEmpty());
    click(f.form, "ButtonProfileRecords");
    EXPECT_TRUE(label(f.form, "LabelColumnsRecords")->text().startsWith("1 records read"));

    // Records that cannot be read say so once, not at every showing of the page.
    radioButton(f.form, "RadioButtonFile")->setChecked(true);
    lineEdit(f.form, "EditFileName")->setText(f.dir.path(QStringLiteral("missing.csv")));
    for (int i = 0; i < 2; ++i) {
        showPage(f.form, "TabSheetCSV");
        f.showColumns();
    }
    EXPECT_EQ(f.dialogs.errors().size(), 1) << f.dialogs.errors().join('\n').toStdString();
    // The failed read leaves the last good profile in the table: NAME, ID and PRICE.
    EXPECT_EQ(f.grid()->rowCount(), 3);
}

TEST(ColumnsPageTest, AProfileGoesOffTheWindowsThreadAndCancelKeepsTheProfileShown) {
    Columns f;
    f.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    f.showColumns();
    QString many = QStringLiteral("ID;NAME\n");
    // Enough records for the run to be still going when Cancel is clicked.
    for (int i = 0; i < 5000; ++i)
        many += QStringLiteral("%1;n%1\n").arg(i);
    setRecords(f.form, many);
    bool inputsOff = false;
    // The first function starts the run and the second acts while it goes. The buttons' state has
    // to be noted in there, since they are enabled again once the run has ended.
    EXPECT_TRUE(whileRunning(
        *f.form, 100, [&] { click(f.form, "ButtonProfileRecords"); },
        [&] {
            inputsOff = !button(f.form, "ButtonProfileRecords")->isEnabled() &&
                        !button(f.form, "BitBtnNewSqlTemplate")->isEnabled();
            click(f.form, "ButtonCancelRun");
        }));
    EXPECT_TRUE(inputsOff);
    EXPECT_TRUE(f.form->runStatus().startsWith(QStringLiteral("Cancelled after ")));
    // Four rows are the columns of the first records. A finished profile of the long text would
    // have left two, ID and NAME.
    EXPECT_EQ(f.grid()->rowCount(), 4);
    EXPECT_TRUE(button(f.form, "ButtonProfileRecords")->isEnabled());
}

TEST(ColumnsPageTest, AnUpsertFromTheTypesAndKeysSetGeneratesItsStatements) {
    Columns f;
    // Both boxes are ticked here so that the checks further down can see the new template untick
    // them.
    checkBox(f.form, "CheckBoxQuotes")->setChecked(true);
    checkBox(f.form, "CheckBoxTemplateComment")->setChecked(true);
    f.showColumns();
    // Overrules the inferred decimal(4,2), so the PRICE slot of the template has to read
    // sql(float,postgresql).
    f.setType(2, QStringLiteral("float"));
    f.setKey(0, true);
    f.newSqlTemplate(QStringLiteral("upsert"), QStringLiteral("PostgreSQL"),
                     QStringLiteral("shop"));
    EXPECT_TRUE(f.dialogs.errors().isEmpty()) << f.dialogs.errors().join('\n').toStdString();
    EXPECT_EQ(f.dialogs.asked, QStringList{"New SQL template"});
    // The key column ID is the conflict target and is missing from the SET list; the other three
    // columns are assigned there. The slots carry type and dialect, so the template no longer
    // depends on the page.
    EXPECT_EQ(f.templ(),
              QStringLiteral("INSERT INTO \"shop\" (\"ID\", \"ZIP\", \"PRICE\", \"NAME\") VALUES "
                             "(@@ID|sql(integer,postgresql)@@, @@ZIP|sql(text,postgresql)@@, "
                             "@@PRICE|sql(float,postgresql)@@, @@NAME|sql(text,postgresql)@@)\n"
                             "  ON CONFLICT (\"ID\") DO UPDATE SET \"ZIP\" = EXCLUDED.\"ZIP\", "
                             "\"PRICE\" = EXCLUDED.\"PRICE\", \"NAME\" = EXCLUDED.\"NAME\";"));
    EXPECT_EQ(pageControl(f.form, "PageControl1")->currentWidget(),
              tabSheet(f.form, "TabSheetTemplate"));
    // What would touch the typed literals is off.
    EXPECT_FALSE(checkBox(f.form, "CheckBoxQuotes")->isChecked());
    EXPECT_FALSE(checkBox(f.form, "CheckBoxTemplateComment")->isChecked());
    clickGenerate(f.form);
    ASSERT_TRUE(f.dialogs.errors().isEmpty()) << f.dialogs.errors().join('\n').toStdString();
    // The three statements differ only in their values. ZIP is text and keeps its zero in quotes,
    // the numbers stand bare as they were read, the quote in O'Brien is doubled, and empty fields
    // become NULL.
    const QString tail = QStringLiteral("\n  ON CONFLICT (\"ID\") DO UPDATE SET \"ZIP\" = "
                                        "EXCLUDED.\"ZIP\", \"PRICE\" = EXCLUDED.\"PRICE\", "
                                        "\"NAME\" = EXCLUDED.\"NAME\";\n");
    const QString head = QStringLiteral("INSERT INTO \"shop\" (\"ID\", \"ZIP\", \"PRICE\", "
                                        "\"NAME\") VALUES ");
    // In one transaction, as the records are one group between its lines.
    EXPECT_EQ(output(f.form), "BEGIN;\n" + head + "(1, '09917', 12.50, 'Ann')" + tail + head +
                                  "(2, '85419', 3.2, 'O''Brien')" + tail + head +
                                  "(3, NULL, 7, NULL)" + tail + "COMMIT;\n");
}

/** `sql` run by the sqlite3 program on a new database, then `query` on it; skipped without it. */
QString sqliteRows(const TempDir& dir, const QString& sql, const QString& query) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (program.isEmpty())
        return {};
    // The file must not exist yet, as CREATE TABLE would fail on a table left from an earlier call
    // in the same directory.
    const QString db = dir.path(QStringLiteral("t.db"));
    QProcess load;
    // With -bail the program stops at the first error instead of going on to the next statement,
    // so a failed load is not hidden by what follows it.
    load.start(program, {QStringLiteral("-bail"), db});
    load.write(sql.toUtf8());
    // Closing the input gives sqlite3 its end of file. Without it the program would wait for more
    // statements until waitForFinished timed out.
    load.closeWriteChannel();
    load.waitForFinished();
    if (load.exitCode() != 0)
        return QStringLiteral("load failed: ") + QString::fromUtf8(load.readAllStandardError());
    // A second process reads the database, so it sees just what the first one left in the file.
    QProcess read;
    read.start(program, {db, query});
    read.waitForFinished();
    return QString::fromUtf8(read.readAllStandardOutput());
}

TEST(ColumnsPageTest, ATableAndAnInsertOfManyRowsLoadIntoSqlite) {
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "no sqlite3";
    Columns f;
    f.showColumns();
    f.setKey(0, true);
    f.newSqlTemplate(QStringLiteral("create-table"), QStringLiteral("SQLite"), QString("items"));
    clickGenerate(f.form);
    // Once, however many records.
    const QString table = output(f.form);
    EXPECT_EQ(table.count(QStringLiteral("CREATE TABLE")), 1);
    // This replaces the first template without a question, since that one was made by the form
    // too. Its output is already held in table, because the next run writes new output.
    f.newSqlTemplate(QStringLiteral("insert-multi"), QStringLiteral("SQLite"), QString("items"));
    ASSERT_TRUE(f.dialogs.errors().isEmpty()) << f.dialogs.errors().join('\n').toStdString();
    // One statement per group of rows: its head in the group header, its rows between commas.
    EXPECT_EQ(
        lineEdit(f.form, "EditGroupHeader")->text(),
        QStringLiteral("INSERT INTO \"items\" (\"ID\", \"ZIP\", \"PRICE\", \"NAME\") VALUES"));
    EXPECT_EQ(lineEdit(f.form, "EditBetweenRecords")->text(), QStringLiteral(","));
    EXPECT_EQ(lineEdit(f.form, "EditAfterLast")->text(), QStringLiteral(";"));
    EXPECT_EQ(lineEdit(f.form, "EditGroupSize")->text(), QStringLiteral("1000"));
    clickGenerate(f.form);
    ASSERT_TRUE(f.dialogs.errors().isEmpty()) << f.dialogs.errors().join('\n').toStdString();
    const QString rows = output(f.form);
    // The three records fit into one group of 1000, so the head from the group header appears
    // once.
    EXPECT_EQ(rows.count(QStringLiteral("INSERT INTO")), 1) << rows.toStdString();
    // The table has to come first in the script. quote() makes the stored kind visible: text
    // stands in quotes and NULL is spelled out, where a plain SELECT would print NULL and an empty
    // text alike. PRICE comes back as a number, so 12.50 reads 12.5.
    EXPECT_EQ(sqliteRows(f.dir, table + rows,
                         QStringLiteral("SELECT ID, quote(ZIP), PRICE, quote(NAME) FROM items "
                                        "ORDER BY ID")),
              QStringLiteral("1|'09917'|12.5|'Ann'\n2|'85419'|3.2|'O''Brien'\n3|NULL|7|NULL\n"));
}

TEST(ColumnsPageTest, NewSqlTemplateAsksBeforeReplacingChangesAndSaysWhatAStatementLacks) {
    Columns f;
    setTemplate(f.form, QStringLiteral("mine"));
    // Whether the user is asked depends on this flag, so it is set by hand to stand for typed
    // changes.
    richEdit(f.form, "RichEditCodeTemplate")->document()->setModified(true);
    // No profile yet: the records are profiled first. Without a key, the statement that needs
    // one says so, before anything is asked or changed.
    f.newSqlTemplate(QStringLiteral("delete"), QStringLiteral("MySQL/MariaDB"), "items");
    // The page was never shown in this test, so the four rows come from the profile that the
    // command itself started.
    EXPECT_EQ(f.grid()->rowCount(), 4);
    ASSERT_EQ(f.dialogs.errors().size(), 1);
    EXPECT_EQ(f.dialogs.errors().front(),
              QStringLiteral("The statement delete needs key columns: name them with --key "
                             "COL,... or tick them on the Columns page."));
    EXPECT_TRUE(f.dialogs.questions.isEmpty());
    EXPECT_EQ(f.templ(), QStringLiteral("mine"));

    // With one, the changes are asked about; Cancel keeps them.
    f.showColumns();
    // Row 3 is NAME, the column that the WHERE of the statements below compares.
    f.setKey(3, true);
    f.newSqlTemplate(QStringLiteral("delete"), QStringLiteral("MySQL/MariaDB"), "items");
    // No answer was queued for this question, which counts as Cancel here, and so the template is
    // unchanged below.
    ASSERT_EQ(f.dialogs.questions.size(), 1);
    // The position in this list is the answer's number: the 0 queued further down means
    // "&Replace".
    EXPECT_EQ(f.dialogs.questionButtons.back(),
              (QStringList{"&Replace", button(f.form, "ButtonCancelRun")->text()}));
    EXPECT_EQ(f.templ(), QStringLiteral("mine"));
    // Replace puts the template in as one edit, which Undo takes back.
    f.dialogs.questionAnswers << 0;
    f.newSqlTemplate(QStringLiteral("delete"), QStringLiteral("MySQL/MariaDB"), "items");
    EXPECT_EQ(f.dialogs.questions.size(), 2);
    // The dialect's entry "MySQL/MariaDB" becomes mysql in the slot, and names are quoted with
    // backticks instead of double quotes.
    EXPECT_EQ(f.templ(), QStringLiteral("DELETE FROM `items` WHERE `NAME` = "
                                        "@@NAME|sql(text,mysql)@@;"));
    // A template it made, or one that a file holds, is replaced without a question.
    f.newSqlTemplate(QStringLiteral("delete"), QStringLiteral("SQLite"), "items");
    EXPECT_EQ(f.dialogs.questions.size(), 2);
    EXPECT_TRUE(f.templ().startsWith(QStringLiteral("DELETE FROM \"items\"")));
    // Two replacements take two undos: the first brings back the template with backticks, the
    // second the text "mine".
    richEdit(f.form, "RichEditCodeTemplate")->undo();
    richEdit(f.form, "RichEditCodeTemplate")->undo();
    EXPECT_EQ(f.templ(), QStringLiteral("mine"));
    f.form->loadTemplateFile(f.dir.write(QStringLiteral("t.tpl"), "from a file"));
    // The tick on NAME still holds and gives this statement its key.
    f.newSqlTemplate(QStringLiteral("update"), QStringLiteral("Oracle"), "items");
    EXPECT_EQ(f.dialogs.questions.size(), 2);
    EXPECT_TRUE(f.templ().startsWith(QStringLiteral("UPDATE "))) << f.templ().toStdString();
    // Cancelled, the form changes nothing.
    const QString made = f.templ();
    click(f.form, "BitBtnNewSqlTemplate");
    EXPECT_EQ(f.templ(), made);
    // Five calls of the helper and the cancelled one make six. The call that failed for want of a
    // key counts too, as the form had been answered by then.
    EXPECT_EQ(f.dialogs.asked.size(), 6);
}

// The types and keys set on the page are the window's: a plain sql writes them, a job keeps
// them as its column lines and brings them back onto the page.
TEST(ColumnsPageTest, TheTypesAndKeysSetAreKeptInJobsAndUsedByPlainSql) {
    Columns f;
    // These slots name neither type nor dialect, so what they write depends on the types set on
    // the page.
    setTemplate(f.form, QStringLiteral("@@ZIP|sql@@ @@PRICE|sql@@"));
    checkBox(f.form, "CheckBoxTemplateComment")->setChecked(false);
    f.showColumns();
    f.setType(1, QStringLiteral("integer"));
    f.setKey(0, true);
    showPage(f.form, "TabSheetGenerateCode");
    click(f.form, "ButtonGenerateCode");
    // As an integer ZIP is written without quotes, where text would give '09917'; its digits stay
    // as read. The empty ZIP becomes NULL.
    EXPECT_EQ(richEdit(f.form, "RichEditCode")->toPlainText(), "09917 12.50\n85419 3.2\nNULL 7\n");
    const QString job = f.dir.path(QStringLiteral("typed.quelbrix"));
    // Has to be queued before the menu item is chosen, since the file dialog asks for it during
    // that call.
    f.dialogs.saveAnswers << job;
    choose(f.form, "MenuJobSaveAs");
    const QByteArray saved = bytesOf(job);
    // A column line holds only what was set: ID has a key and no type, ZIP a type and no key.
    EXPECT_TRUE(saved.contains("column ID = key\ncolumn ZIP = integer\n")) << saved.toStdString();

    // Opened again in a new window, the page shows them.
    Columns g;
    g.dialogs.openAnswers << job;
    choose(g.form, "MenuJobOpen");
    g.showColumns();
    EXPECT_EQ(qobject_cast<QComboBox*>(g.grid()->cellWidget(1, Use))->currentText(), "integer");
    EXPECT_EQ(g.grid()->item(0, Key)->checkState(), Qt::Checked);
    // Profiling the records and putting the job's settings into the table must not count as a
    // change, or each job would look modified once its page was shown.
    EXPECT_FALSE(g.form->jobModified());
    // A type picked by the user, in contrast, belongs to the job and marks it as changed.
    g.setType(2, QStringLiteral("text"));
    EXPECT_TRUE(g.form->jobModified());
}

} // namespace
