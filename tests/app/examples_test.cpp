// SPDX-License-Identifier: MIT
#include "fake_dialogs.h"
#include "test_files.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace window_driver;

namespace {

// Runs the bundled examples end to end through the main window and compares the saved output with
// a reference file. A table entry names the records, the template and the expected result, plus
// the settings that differ between examples. The loop opens a fresh window for an entry, writes
// the settings into the form, queues the file answers in FakeDialogs and clicks through select,
// load, generate and save. The order matters, because the fake dialogs hand out their answers
// first in, first out.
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
    // Separator 0 is TAB, 1 semicolon and 2 comma. A doubled backslash, as in ";\\n", puts a
    // backslash and an n into the field as a user would type them, not a line break. The products
    // entries turn a doubled quote into what the target format needs, &quot; for HTML and \" for
    // JSON.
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
        {"people.csv", "fields-insert.tpl", "fields-insert.sql", 1, false, {}, {}},
        {"people.csv", "fields-update.tpl", "fields-update.sql", 1, false, {}, {}},
        {"people.csv", "fields-upsert.tpl", "fields-upsert.sql", 1, false, {}, {}},
        {"people.csv", "fields-create.tpl", "fields-create.sql", 1, false, {}, {}},
        {"people.csv",
         "fields-json.tpl",
         "fields.json",
         1,
         false,
         {},
         {QStringLiteral(","), QString(), QStringLiteral("["), QStringLiteral("]"),
          QStringLiteral("0")}},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.csv);
        // A new fixture per example gives it its own temporary and configuration folder, so
        // settings from the previous entry cannot leak in.
        MainWindowFixture f;
        TForm1& w = *f.form;
        comboBox(w, "ComboBoxDelimiter")->setCurrentIndex(e.separator);
        // These settings are written even where the entry has empty braces, so the
        // default-constructed values replace whatever the form starts with.
        checkBox(w, "CheckBoxTemplateComment")->setChecked(e.comment);
        checkBox(w, "CheckBoxReplace2")->setChecked(e.row2.enabled);
        lineEdit(w, "EditFind2")->setText(e.row2.find);
        lineEdit(w, "EditReplace2")->setText(e.row2.replace);
        lineEdit(w, "EditBetweenRecords")->setText(e.groups.between);
        lineEdit(w, "EditAfterLast")->setText(e.groups.afterLast);
        lineEdit(w, "EditGroupHeader")->setText(e.groups.header);
        lineEdit(w, "EditGroupFooter")->setText(e.groups.footer);
        lineEdit(w, "EditGroupSize")->setText(e.groups.size);

        // The records file must be queued before the template, since the two clicks below take the
        // answers in that order.
        f.dialogs.openAnswers << examplePath(e.csv) << examplePath(e.templ);
        QTest::mouseClick(button(w, "BitBtnSelectCSVFile"), Qt::LeftButton);
        QTest::mouseClick(button(w, "BitBtnLoadCodeTemplate"), Qt::LeftButton);
        QTest::mouseClick(button(w, "ButtonGenerateCode"), Qt::LeftButton);
        // Saving under the expected file's name but in the temporary folder leaves the checked-in
        // file untouched.
        const QString saved = f.dir.path(QLatin1String(e.expected));
        f.dialogs.saveAnswers << saved;
        QTest::mouseClick(button(w, "BitBtnSaveCode"), Qt::LeftButton);

        // Message and error boxes both land in this list, so a step that fails with a message
        // shows up here.
        EXPECT_TRUE(f.dialogs.shown.isEmpty());
        // Comparing bytes makes line ends and encoding count as well.
        EXPECT_EQ(bytesOf(saved), bytesOf(examplePath(e.expected)));
    }
}

} // namespace
