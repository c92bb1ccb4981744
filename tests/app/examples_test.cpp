// SPDX-License-Identifier: MIT
#include "fake_dialogs.h"
#include "test_files.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the shipped examples from start to end through the main window and compares each saved
// result with its checked-in file. An Example names the records, the template and the expected
// output, along with the settings that the output depends on. The test enters these settings,
// answers the file dialogs in advance and clicks through select, load, generate and save.
struct Example {
    const char* csv;
    const char* templ;
    const char* expected;
    int separator; // item of the separator box
    bool comment;
    ReplaceRow row2;
    RecordGroupSettings groups;
};

// Each example as a newcomer runs it: pick the file, load the template, generate, save.
TEST(ExamplesTest, EachExampleGivesItsCheckedInOutput) {
    // A "\\n" in these strings is a backslash and an "n", as a user types them into the field, and
    // not a line break.
    const Example examples[] = {
        {"customers.csv", "customers-insert.tpl", "customers-insert.sql", 1, true, {}, {}},
        {"products.csv",
         "products-rows.tpl",
         "products-rows.html",
         2,
         false,
         {true, QStringLiteral("\"\""), QStringLiteral("&quot;")},
         {}},
        {"colors.tsv", "colors-switch.tpl", "colors-switch.inc", 0, false, {}, {}},
        {"events.csv", "events-jsonl.tpl", "events.jsonl", 2, false, {}, {}},
        {"customers.csv",
         "customers-multirow.tpl",
         "customers-multirow.sql",
         1,
         false,
         {},
         {QStringLiteral(","), QStringLiteral(";\\n"),
          QStringLiteral("INSERT INTO customers (id, first_name, last_name, city, email, phone) "
                         "VALUES"),
          QString(), QStringLiteral("2")}},
        {"products.csv",
         "products-json.tpl",
         "products.json",
         2,
         false,
         {true, QStringLiteral("\"\""), QStringLiteral("\\\"")},
         {QStringLiteral(","), QString(), QStringLiteral("["), QStringLiteral("]"),
          QStringLiteral("0")}},
        {"people.csv", "people-postgres.tpl", "people-postgres.sql", 1, false, {}, {}},
        {"people.csv",
         "people-json.tpl",
         "people.json",
         1,
         false,
         {},
         {QStringLiteral(","), QString(), QStringLiteral("["), QStringLiteral("]"),
          QStringLiteral("0")}},
        {"people.csv",
         "people-table.tpl",
         "people-table.html",
         1,
         false,
         {},
         {QString(), QString(),
          QStringLiteral("<table>\\n<tr><th>Name</th><th>Code</th><th>E-mail</th></tr>"),
          QStringLiteral("</table>"), QStringLiteral("0")}},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.csv);
        // A new window and folder for each example, so settings and output of one cannot leak into
        // the next.
        MainWindowFixture f;
        TForm1& w = *f.form;
        w.ComboBoxDelimiter->setCurrentIndex(e.separator);
        w.CheckBoxTemplateComment->setChecked(e.comment);
        // The products examples need this second replacement: a doubled quote in the records
        // becomes "&quot;" for HTML and a backslash with a quote for JSON.
        w.CheckBoxReplace2->setChecked(e.row2.enabled);
        w.EditFind2->setText(e.row2.find);
        w.EditReplace2->setText(e.row2.replace);
        w.EditBetweenRecords->setText(e.groups.between);
        w.EditAfterLast->setText(e.groups.afterLast);
        w.EditGroupHeader->setText(e.groups.header);
        w.EditGroupFooter->setText(e.groups.footer);
        // The size is entered as text like the other fields: "2" for the multi-row SQL, "0" for
        // the JSON and table outputs with a header and footer.
        w.EditGroupSize->setText(e.groups.size);

        // The answers are queued in the order of the two clicks below, records first and then the
        // template.
        f.dialogs.openAnswers << examplePath(e.csv) << examplePath(e.templ);
        QTest::mouseClick(w.BitBtnSelectCSVFile, Qt::LeftButton);
        QTest::mouseClick(w.BitBtnLoadCodeTemplate, Qt::LeftButton);
        QTest::mouseClick(w.ButtonGenerateCode, Qt::LeftButton);
        const QString saved = f.dir.path(QLatin1String(e.expected));
        // Has to be queued before the click, because the save dialog asks for it at once. The path
        // is in the temporary folder, so the checked-in file is not overwritten.
        f.dialogs.saveAnswers << saved;
        QTest::mouseClick(w.BitBtnSaveCode, Qt::LeftButton);

        // A complete run shows no message at all, not even one of success.
        EXPECT_TRUE(f.dialogs.shown.isEmpty());
        // Compared as bytes, so line ends and encoding must match too.
        EXPECT_EQ(bytesOf(saved), bytesOf(examplePath(e.expected)));
    }
}

} // namespace
