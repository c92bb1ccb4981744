// SPDX-License-Identifier: MIT
// The template language's recipes as the README and the manual page print them: each one's
// example job run by quelbrix-gen, its code read back by a real reader of its language (a JSON
// parser, Python's HTML parser, a throwaway PostgreSQL server) and compared with the CSV.

#include "db_servers.h"
#include "gen_process.h"
#include "qstring_printer.h"
#include "test_files.h"

#include "core/temp_dir.h"
#include "core/text_file.h"
#include "options/job_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Runs the example jobs through the generator and checks the code with readers that are
// independent of it. Expected values come from people.csv, split by peopleRecords(), and from
// TypedPeople, which says what its dates and amounts must become. The field recipes also run over
// otherTable(), with changedTable() and expectedRows() deriving the later states; their create,
// insert, update and upsert steps must run in that order, as each works on the rows the one before
// left. The names below stand in the order in which the README and the manual page show the
// templates.
const char* const RecipeTemplates[] = {
    "people-postgres.tpl", "people-json.tpl",   "people-table.tpl",  "fields-insert.tpl",
    "fields-update.tpl",   "fields-upsert.tpl", "fields-create.tpl", "fields-json.tpl"};

/** Text with LF line ends and without its last line break, as a code block shows it. */
QString blockText(QString text) {
    // Line ends are unified first, so that a final CR LF goes as a whole: "a\r\n" becomes "a\n",
    // then "a".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Only one break is taken off; a blank line at the end of a template still counts in the
    // comparison.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

/** The lines of the section that starts with a line beginning with `heading`, up to the next. */
QStringList sectionLines(const QString& path, const QString& heading, const QString& next) {
    const QStringList lines = QString::fromUtf8(bytesOf(path)).split(u'\n');
    QStringList section;
    // The heading line switches this on and is not kept itself. A heading that is not found gives
    // an empty list, and a section with no other after it runs to the end of the file. With "## "
    // as the next heading, a deeper "### " line stays inside the section, as its third character
    // is not a space.
    bool in = false;
    for (const QString& line : lines) {
        if (line.startsWith(heading))
            in = true;
        else if (in && line.startsWith(next))
            break;
        else if (in)
            section << line;
    }
    return section;
}

/** The texts between `open` and `close` lines. */
QStringList blocksBetween(const QStringList& lines, const QString& open, const QString& close) {
    QStringList blocks;
    // Empty outside a block, an empty list just after the opening line; a plain list could not
    // tell the two apart.
    std::optional<QStringList> block;
    for (const QString& line : lines) {
        // The opening line is looked for only outside a block, so the two marks may be the same,
        // as the README's fences are: the first opens, the second closes, the third opens again.
        // Whole lines are compared, so a fence with a language name opens nothing, and its bare
        // closing fence would be taken for an opening one. A block that is never closed is
        // dropped.
        if (!block && line == open)
            block = QStringList();
        else if (block && line == close) {
            blocks << block->join(u'\n');
            block.reset();
        } else if (block)
            *block << line;
    }
    return blocks;
}

/** Text as troff prints it, for the escapes the recipes need. */
QString troffPrinted(QString text) {
    // The backslash escape comes last, so that a backslash it yields is not read as the start of
    // another escape. The text \e- must print as \-, but with \e replaced first it would go on to
    // become a lone hyphen.
    return text.replace(QLatin1String("\\-"), QLatin1String("-"))
        .replace(QLatin1String("\\(dq"), QLatin1String("\""))
        .replace(QLatin1String("\\e"), QLatin1String("\\"));
}

// Each template exists four times: as a .tpl file, inside its job, in the README and in the manual
// page. The .tpl file is the measure for the other three, so a change to it has to be carried over
// to all of them.
TEST(RecipesTest, TheReadmeAndTheManualPageShowTheExampleTemplates) {
    const QStringList readme =
        blocksBetween(sectionLines(QStringLiteral(QUELBRIX_SOURCE_DIR "/README.md"),
                                   QStringLiteral("## Template language"), QStringLiteral("## ")),
                      QStringLiteral("```"), QStringLiteral("```"));
    QStringList manual;
    for (const QString& block : blocksBetween(
             sectionLines(QStringLiteral(QUELBRIX_SOURCE_DIR "/packaging/quelbrix-gen.1"),
                          QStringLiteral(".SH TEMPLATE LANGUAGE"), QStringLiteral(".SH ")),
             QStringLiteral(".nf"), QStringLiteral(".fi")))
        manual << troffPrinted(block);
    // The counts must match before the loop, which uses one index for the names and both
    // documents. A recipe added to only one place stops the test here.
    ASSERT_EQ(readme.size(), qsizetype(std::size(RecipeTemplates)));
    ASSERT_EQ(manual.size(), qsizetype(std::size(RecipeTemplates)));
    for (qsizetype i = 0; i < readme.size(); ++i) {
        const char* name = RecipeTemplates[i];
        SCOPED_TRACE(name);
        // The file ends with a line break which a block between two marks does not have, so it is
        // brought to the same form first.
        const QString templ = blockText(QString::fromUtf8(bytesOf(examplePath(name))));
        EXPECT_EQ(readme[i], templ);
        EXPECT_EQ(manual[i], templ);
        // The job holds the same template.
        const QString job =
            examplePath(name).replace(QLatin1String(".tpl"), QLatin1String(".quelbrix"));
        EXPECT_EQ(readJob(job).templateText, templ);
    }
}

/** examples/people.csv read on its own: a plain split, as its values hold no separator. */
QList<QStringList> peopleRecords() {
    QList<QStringList> records;
    // The piece after the last line break is empty and is dropped with other blank lines. Trimming
    // serves only that check: from a line that is kept just a final CR is cut, so spaces around
    // values survive.
    for (const QByteArray& line : bytesOf(examplePath("people.csv")).split('\n')) {
        if (!line.trimmed().isEmpty())
            records << QString::fromUtf8(line.chopped(line.endsWith('\r') ? 1 : 0)).split(u';');
    }
    return records;
}

// The typed values expected for one record, in the order of the file's records. The amount is held
// twice because the readers differ: PostgreSQL prints 1234.50 with two decimals, while JSON holds
// the number 1234.5. Where amount is nullptr, amountNumber is not looked at.
struct PersonFields {
    int id;
    const char* born;   // the date as yyyy-MM-dd; nullptr: none
    const char* amount; // as PostgreSQL's numeric(12,2) prints it; nullptr: none
    double amountNumber;
};

// What the recipes must make of people.csv's dates and decimal commas.
const PersonFields TypedPeople[] = {
    {1, "1984-03-07", "1234.50", 1234.5}, {2, "2000-02-29", "-12.50", -12.5},
    {3, nullptr, "0.99", 0.99},           {4, "1999-12-31", nullptr, 0},
    {5, "1970-01-01", "1000.00", 1000},
};

// Positions of the values in a record from peopleRecords(). They must follow the header of
// people.csv, which the JSON test below asserts name by name.
enum Column { Id, Name, Email, Born, Amount, Code };

TEST(RecipesTest, TheJsonRecipeGivesAnArrayWithoutEmptyMembers) {
    const QList<QStringList> csv = peopleRecords();
    // One more than the typed records, for the header; the tests reach record i as csv[i + 1].
    ASSERT_EQ(csv.size(), qsizetype(std::size(TypedPeople)) + 1);
    ASSERT_EQ(csv[0], (QStringList{"ID", "NAME", "EMAIL", "BORN", "AMOUNT", "CODE"}));

    const GenResult gen = RunGen({"--job", examplePath("people-json.quelbrix")});
    ASSERT_EQ(gen.exitCode, 0) << gen.err.toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(gen.out, &error);
    // A parse error ends the test with its place in the output, before an empty document could
    // cause misleading failures further down.
    ASSERT_EQ(error.error, QJsonParseError::NoError)
        << error.errorString().toStdString() << " at " << error.offset;
    ASSERT_TRUE(doc.isArray());
    const QJsonArray people = doc.array();
    ASSERT_EQ(people.size(), qsizetype(std::size(TypedPeople)));
    for (qsizetype i = 0; i < people.size(); ++i) {
        const QStringList& values = csv[i + 1];
        const PersonFields& typed = TypedPeople[i];
        SCOPED_TRACE(typed.id);
        ASSERT_TRUE(people[i].isObject());
        const QJsonObject person = people[i].toObject();
        // The id is expected as a number; as a quoted text it would make the compact texts differ.
        QJsonObject expected{{"id", typed.id}};
        // An empty value must leave its member out altogether; an empty string or a null in its
        // place would fail the comparison.
        if (!values[Name].isEmpty())
            expected["name"] = values[Name];
        if (!values[Email].isEmpty())
            expected["email"] = values[Email];
        if (typed.born)
            expected["born"] = QLatin1String(typed.born);
        // For record 1 the CSV's decimal comma has to arrive as the number 1234.5, not as a text.
        if (typed.amount)
            expected["amount"] = typed.amountNumber;
        // As compact text, which names the members in one order and reads well when it fails.
        EXPECT_EQ(QJsonDocument(person).toJson(QJsonDocument::Compact).toStdString(),
                  QJsonDocument(expected).toJson(QJsonDocument::Compact).toStdString());
    }
}

TEST(RecipesTest, TheHtmlRecipeGivesATableThatPythonsParserReads) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const QList<QStringList> csv = peopleRecords();
    TempDir dir;
    const QString html = dir.path(QStringLiteral("people.html"));
    const GenResult gen = RunGen({"--job", examplePath("people-table.quelbrix"), "-o", html});
    ASSERT_EQ(gen.exitCode, 0) << gen.err.toStdString();

    QProcess parser;
    // The script prints JSON: a list of tables, each a list of rows, each row a list of cells with
    // a tag, a text and the targets of the links in it.
    parser.start(python, {QStringLiteral(QUELBRIX_SOURCE_DIR "/tests/cli/html_cells.py"), html});
    // Checked first, as the exit code below means something only once the process has ended.
    ASSERT_TRUE(parser.waitForFinished(30'000));
    ASSERT_EQ(parser.exitCode(), 0) << parser.readAllStandardError().toStdString();
    const QJsonArray tables = QJsonDocument::fromJson(parser.readAllStandardOutput()).array();
    ASSERT_EQ(tables.size(), 1);
    const QJsonArray rows = tables[0].toArray();
    ASSERT_EQ(rows.size(), csv.size()); // the heading row, then one per record

    const auto cell = [&](qsizetype row, qsizetype column) {
        return rows[row].toArray()[column].toObject();
    };
    // The recipe picks three fields and puts Code before the address, unlike the CSV, so cells are
    // matched to values by name below and not by position.
    const QStringList heading = {"Name", "Code", "E-mail"};
    for (qsizetype r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        // Asserted before cell() is used, which indexes the row without a check of its own.
        ASSERT_EQ(rows[r].toArray().size(), 3);
        if (r == 0) {
            for (qsizetype c = 0; c < 3; ++c) {
                EXPECT_EQ(cell(0, c).value("tag").toString(), QLatin1String("th"));
                EXPECT_EQ(cell(0, c).value("text").toString(), heading[c]);
            }
            continue;
        }
        const QStringList& values = csv[r];
        // The parser has resolved the page's character references by now, so a value with special
        // characters must equal the CSV's as it stands.
        EXPECT_EQ(cell(r, 0).value("text").toString(), values[Name]);
        EXPECT_EQ(cell(r, 1).value("text").toString(), values[Code]);
        EXPECT_EQ(cell(r, 2).value("text").toString(), values[Email]);
        // The link only where there is an address; its target percent-decodes to it.
        const QJsonArray hrefs = cell(r, 2).value("hrefs").toArray();
        if (values[Email].isEmpty()) {
            EXPECT_TRUE(hrefs.isEmpty());
        } else {
            ASSERT_EQ(hrefs.size(), 1);
            // The whole target is decoded and then compared, so any correct encoding passes: a%2Bb
            // and a+b both read as a+b.
            EXPECT_EQ(QUrl::fromPercentEncoding(hrefs[0].toString().toUtf8()),
                      QLatin1String("mailto:") + values[Email]);
        }
    }
}

using db::ToolResult;

TEST(RecipesTest, ThePostgresRecipeLoadsTypedRowsIntoARealServer) {
    const QList<QStringList> csv = peopleRecords();
    const GenResult gen = RunGen({"--job", examplePath("people-postgres.quelbrix")});
    ASSERT_EQ(gen.exitCode, 0) << gen.err.toStdString();

    db::PostgresServer cluster;
    // The job has run and its exit code is checked by now, so that much is tested even where no
    // server can be started.
    START_SERVER_OR_SKIP(cluster);
    // The table goes ahead of the generated code in one input, since the inserts need it. Its
    // typed columns are part of the test: a date or an amount left in the CSV's notation could be
    // refused or stored as another value. The scale of 2 is why 1234.5 is expected as 1234.50.
    const ToolResult load =
        cluster.psql({"-q"}, "CREATE TABLE person (id integer PRIMARY KEY, name text, email text, "
                             "born date, amount numeric(12,2), code text);\n" +
                                 gen.out);
    ASSERT_EQ(load.exitCode, 0) << load.err.toStdString();
    // A unit separator between fields, which no value holds.
    const ToolResult rows = cluster.psql(
        {"-At", "-F", "\x1f", "-P", "null=(null)", "-c",
         "SELECT id, name, email, to_char(born, 'YYYY-MM-DD'), amount, code FROM person "
         "ORDER BY id"});
    ASSERT_EQ(rows.exitCode, 0) << rows.err.toStdString();

    // The output ends with a line break; without skipping empty parts there would be one line too
    // many.
    const QStringList lines = QString::fromUtf8(rows.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), qsizetype(std::size(TypedPeople)));
    // An empty CSV value must have been loaded as NULL.
    const auto orNull = [](const QString& value) {
        return value.isEmpty() ? QStringLiteral("(null)") : value;
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList& values = csv[i + 1];
        const PersonFields& typed = TypedPeople[i];
        SCOPED_TRACE(typed.id);
        // Of the texts only the name is trimmed, as the recipe removes the blanks around it; the
        // address and the code must arrive unchanged.
        const QStringList expected = {
            QString::number(typed.id),
            orNull(values[Name].trimmed()),
            orNull(values[Email]),
            typed.born ? QLatin1String(typed.born) : QStringLiteral("(null)"),
            typed.amount ? QLatin1String(typed.amount) : QStringLiteral("(null)"),
            orNull(values[Code]), // leading zeros kept: a text, not a number
        };
        // The unit separator is invisible in a failure message, so both sides are joined again
        // with a bar that can be read.
        EXPECT_EQ(lines[i].split(u'\x1f').join(QLatin1String(" | ")),
                  expected.join(QLatin1String(" | ")));
    }
}

// Computed values as SQL: the databases take the UUIDs as UUIDs and compute the same digests,
// the numbers count the rows, and the looked-up names arrive; SQLite takes the same script.
TEST(RecipesTest, ComputedValuesLoadIntoRealDatabases) {
    TempDir dir;
    // The template names this file without a path, and it is written next to the template.
    dir.write(QStringLiteral("cc.csv"), "CODE;NAME\nDE;Germany\nFR;France\n");
    const QString tpl = dir.write(
        QStringLiteral("t.tpl"),
        "INSERT INTO t VALUES (@@#record@@, @@ID|uuid|sql@@, @@ID|uuid4|sql@@, @@NAME|sql@@, "
        "@@NAME|md5|sql@@, @@NAME|sha256|sql@@, @@CC|lookup(cc.csv,CODE,NAME,none)|sql@@);");
    // The three records bring a non-ASCII letter, an apostrophe that must be escaped in SQL, and
    // an empty name. The code XX is not in cc.csv, so the lookup has to give its last argument,
    // none.
    const GenResult gen =
        RunGen({"--defaults", "--separator", "semicolon", "--no-comment", "--template", tpl},
               "ID;NAME;CC\n7;M\xC3\xBCller;DE\n8;O'Brien;XX\n9;;FR\n");
    ASSERT_EQ(gen.exitCode, 0) << gen.err.toStdString();

    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral(":memory:")});
    // Where sqlite3 cannot be started this part is left out and the test goes on with PostgreSQL.
    if (sqlite.waitForStarted()) {
        sqlite.write("CREATE TABLE t (n integer, id text, r text, name text, md5 text, sha text, "
                     "country text);\n" +
                     gen.out + "SELECT n, name, country FROM t ORDER BY n;\n");
        // sqlite3 reads its script until the input ends; left open, it would wait for more and the
        // test would run into the time limit.
        sqlite.closeWriteChannel();
        ASSERT_TRUE(sqlite.waitForFinished(60'000));
        EXPECT_EQ(sqlite.readAllStandardError(), QByteArray());
        // sqlite3 prints NULL as nothing, so record 3 shows two bars in a row for its missing
        // name.
        EXPECT_EQ(sqlite.readAllStandardOutput(),
                  "1|M\xC3\xBCller|Germany\n2|O'Brien|none\n3||France\n");
    }

    db::PostgresServer cluster;
    START_SERVER_OR_SKIP(cluster);
    // The uuid columns make the server refuse malformed values, and UNIQUE on r makes the load
    // fail if two records get the same random UUID.
    const ToolResult load = cluster.psql(
        {"-q"}, "CREATE TABLE t (n integer PRIMARY KEY, id uuid, r uuid UNIQUE, name text, "
                "md5 text, sha text, country text);\n" +
                    gen.out);
    ASSERT_EQ(load.exitCode, 0) << load.err.toStdString();
    // What the server computes itself (an empty NAME is NULL there, but was hashed as it is),
    // and the UUIDs' versions: 5 from the value, 4 at random.
    const ToolResult rows = cluster.psql(
        {"-At", "-c",
         "SELECT n, md5 = md5(coalesce(name, '')), "
         "sha = encode(sha256(convert_to(coalesce(name, ''), 'UTF8')), 'hex'), "
         "substr(id::text, 15, 1), substr(r::text, 15, 1), country FROM t ORDER BY n"});
    ASSERT_EQ(rows.exitCode, 0) << rows.err.toStdString();
    EXPECT_EQ(rows.out, "1|t|t|5|4|Germany\n2|t|t|5|4|none\n3|t|t|5|4|France\n");
}

// The loops over the fields: the same five jobs over people.csv and over a file of other
// fields, whose ID is not the first.

/** Records as a ;-separated file holds them, the header first. */
using Table = QList<QStringList>;

// Values are joined as they are, without quoting, so a table passed here must hold no semicolon
// and no line break. Quotation marks, as in otherTable(), are written raw.
QByteArray csvBytes(const Table& table) {
    QByteArray bytes;
    for (const QStringList& record : table)
        bytes += record.join(u';').toUtf8() + "\r\n";
    return bytes;
}

// The values hold what SQL, JSON and CSV treat specially: an apostrophe, quotation marks, angle
// brackets, a backslash and a non-ASCII letter. Each column but ID is empty in one record, so NULL
// and left-out members are tried in every place.
Table otherTable() {
    return {{"Code", "ID", "Label", "Price"},
            {"A'1", "7", "Zoë \"Z\" <b>", "3.5"},
            {"", "8", "", "-4"},
            {"b", "9", "x\\y", ""}};
}

/** `table` with every value but the ID changed, empty ones filled and the rest marked. */
Table changedTable(Table table) {
    // The ID stays as it is because the update and the upsert find their rows by it. For record 7
    // of otherTable() the price 3.5 becomes 3.52; for record 8 the empty Code becomes n'ew, whose
    // apostrophe must be escaped again. The table needs an ID column: without one the index is -1
    // and no column would be spared.
    const qsizetype id = table[0].indexOf(QStringLiteral("ID"));
    for (qsizetype r = 1; r < table.size(); ++r)
        for (qsizetype c = 0; c < table[r].size(); ++c)
            if (c != id)
                table[r][c] = table[r][c].isEmpty() ? QStringLiteral("n'ew") : table[r][c] + "2";
    return table;
}

/** The job's code for the records of `csv`. */
QByteArray jobCode(const char* job, const QString& csv) {
    const GenResult gen = RunGen({"--job", examplePath(job), csv});
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. After a failure the output is still returned and the caller goes on.
    EXPECT_EQ(gen.exitCode, 0) << job << ": " << gen.err.toStdString();
    return gen.out;
}

/** The rows a table of `table`'s header holds after `sql`, by ID, a value NULL as "(null)". */
using Rows = QStringList;

// Gives the records in the form in which both database clients print them: no header, sorted by
// ID, fields joined by the unit separator and NULL written out.
Rows expectedRows(const Table& table) {
    const qsizetype id = table[0].indexOf(QStringLiteral("ID"));
    Table records = table.mid(1);
    // IDs are compared as texts, so "9" comes before "99", but "10" would come before "9". New
    // test IDs must sort the same way here and in the database.
    std::sort(records.begin(), records.end(),
              [id](const QStringList& a, const QStringList& b) { return a[id] < b[id]; });
    Rows rows;
    for (QStringList record : records) {
        for (QString& value : record)
            if (value.isEmpty())
                value = QStringLiteral("(null)");
        rows << record.join(u'\x1f');
    }
    return rows;
}

// Names are quoted because PostgreSQL folds unquoted ones to lower case and would then not find
// "Code" or "ID". A quotation mark inside a name is not doubled, so the headers must hold none.
// The explicit list keeps the columns in the order of the header.
QString selectAll(const Table& table) {
    QStringList columns;
    for (const QString& name : table[0])
        columns << u'"' + name + u'"';
    return QStringLiteral("SELECT ") + columns.join(QLatin1String(", ")) +
           QStringLiteral(" FROM person ORDER BY \"ID\";");
}

// Runs the statements and then the query in one sqlite3 process. The database is a file, so the
// next call finds what this one left. With -bail the first error ends the run with a failing exit
// code instead of letting the query hide it.
Rows sqliteRows(const QString& sqlite, const QString& db, const QByteArray& sql,
                const Table& table) {
    QProcess process;
    process.start(sqlite, {"-bail", "-batch", "-separator", "\x1f", "-nullvalue", "(null)", db});
    process.write(sql + "\n" + selectAll(table).toUtf8() + "\n");
    process.closeWriteChannel();
    process.waitForFinished(60'000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(RecipesTest, TheFieldRecipesLoadIntoSqliteAndPostgres) {
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite.isEmpty())
        GTEST_SKIP() << "sqlite3 is not installed (scripts/setup.sh installs it)";
    // One server serves both tables of the loop, which is why the table is dropped at the end of
    // each round.
    db::PostgresServer cluster;
    START_SERVER_OR_SKIP(cluster);
    TempDir dir;
    Table people;
    for (const QStringList& record : peopleRecords())
        people << record;
    for (const Table& table : {people, otherTable()}) {
        SCOPED_TRACE(table[0].join(u';').toStdString());
        const Table changed = changedTable(table);
        Table more = table;
        // The added record has z in each field but the ID. PostgreSQL would refuse that in a date
        // or numeric column, so the load also shows that the created columns take any text.
        more << QStringList(table[0].size(), QStringLiteral("z"));
        more.back()[table[0].indexOf(QStringLiteral("ID"))] = QStringLiteral("99");
        const QString first = dir.write(QStringLiteral("first.csv"), csvBytes(table));
        const QString second = dir.write(QStringLiteral("changed.csv"), csvBytes(changed));
        const QString third = dir.write(QStringLiteral("more.csv"), csvBytes(more));
        // The table from the header, its rows; then every row changed; then the first rows
        // again and one more, an update and an insert in one.
        const QByteArray created =
            jobCode("fields-create.quelbrix", first) + jobCode("fields-insert.quelbrix", first);
        const QByteArray updated = jobCode("fields-update.quelbrix", second);
        // For otherTable() the price of record 7 goes from 3.5 to 3.52 by the update and back to
        // 3.5 here, while record 99 is new. An upsert that only inserted or only updated would
        // fail on one of them.
        const QByteArray upserted = jobCode("fields-upsert.quelbrix", third);
        const QString db = dir.path(QStringLiteral("t.db"));
        // Both rounds use the same path. The person table of the first round has other columns,
        // and creating it again in that file would fail.
        QFile::remove(db);
        // These three calls depend on each other: each expects the state the previous one left in
        // the file.
        EXPECT_EQ(sqliteRows(sqlite, db, created, table), expectedRows(table));
        EXPECT_EQ(sqliteRows(sqlite, db, updated, table), expectedRows(changed));
        EXPECT_EQ(sqliteRows(sqlite, db, upserted, table), expectedRows(more));

        // The statements and the query are two psql runs; the rows carry over because they are
        // stored in the server. The query takes the original table, as only its header matters and
        // that never changes.
        const auto postgres = [&](const QByteArray& sql) {
            const ToolResult load = cluster.psql({"-q"}, sql);
            EXPECT_EQ(load.exitCode, 0) << load.err.toStdString();
            const ToolResult rows =
                cluster.psql({"-At", "-F", "\x1f", "-P", "null=(null)", "-c", selectAll(table)});
            EXPECT_EQ(rows.exitCode, 0) << rows.err.toStdString();
            return QString::fromUtf8(rows.out).split(u'\n', Qt::SkipEmptyParts);
        };
        EXPECT_EQ(postgres(created), expectedRows(table));
        EXPECT_EQ(postgres(updated), expectedRows(changed));
        EXPECT_EQ(postgres(upserted), expectedRows(more));
        cluster.psql({"-q", "-c", "DROP TABLE person;"});
    }
}

TEST(RecipesTest, TheFieldsJsonRecipeGivesTheFilledFieldsOfEachRecord) {
    TempDir dir;
    Table people;
    for (const QStringList& record : peopleRecords())
        people << record;
    for (const Table& table : {people, otherTable()}) {
        SCOPED_TRACE(table[0].join(u';').toStdString());
        // Both rounds write r.csv anew; the job has finished reading it before the next round
        // replaces it.
        const QByteArray code =
            jobCode("fields-json.quelbrix", dir.write(QStringLiteral("r.csv"), csvBytes(table)));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(code, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError)
            << error.errorString().toStdString() << " at " << error.offset << "\n"
            << code.toStdString();
        const QJsonArray objects = doc.array();
        ASSERT_EQ(objects.size(), table.size() - 1);
        for (qsizetype r = 1; r < table.size(); ++r) {
            QJsonObject expected;
            // Names come from the header and values stay texts, so an ID is expected as "7" and a
            // price as "3.5", not as numbers. Empty values add no member.
            for (qsizetype c = 0; c < table[0].size(); ++c)
                if (!table[r][c].isEmpty())
                    expected[table[0][c]] = table[r][c];
            EXPECT_EQ(objects[r - 1].toObject(), expected) << r;
        }
    }
}

// The groups by value: one multi-row INSERT per table, which PostgreSQL and SQLite both load.
const char CatalogTables[] = "CREATE TABLE color (id integer PRIMARY KEY, name text);\n"
                             "CREATE TABLE size (id integer PRIMARY KEY, name text);\n"
                             "CREATE TABLE shape (id integer PRIMARY KEY, name text);\n";
// Sorted by table name and then by number, so shape comes before size. The apostrophe in O'Hara
// checks the escaping.
const char CatalogRows[] = "color|1|red\ncolor|2|sky blue\ncolor|3|O'Hara green\nshape|1|circle\n"
                           "size|1|small\nsize|2|large\n";
// Sorting goes by column position: the table name first, then the number. Without it a UNION ALL
// may give its rows in any order, and the comparison of the whole output would not be stable.
const char CatalogQuery[] = "SELECT 'color', id, name FROM color UNION ALL SELECT 'shape', id, "
                            "name FROM shape UNION ALL SELECT 'size', id, name FROM size "
                            "ORDER BY 1, 2;\n";

TEST(RecipesTest, TheGroupedInsertsLoadIntoSqliteAndPostgres) {
    const GenResult gen = RunGen({"--job", examplePath("catalog-insert.quelbrix")});
    ASSERT_EQ(gen.exitCode, 0) << gen.err.toStdString();
    // Six rows but three statements: an insert per row would load just as well, so only this count
    // shows the grouping.
    EXPECT_EQ(gen.out.count("INSERT INTO"), 3);

    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite.isEmpty()) {
        // A failure that does not end the test, so the PostgreSQL half below still runs.
        ADD_FAILURE() << "sqlite3 is not installed (scripts/setup.sh installs it)";
    } else {
        TempDir dir;
        QProcess db;
        db.start(sqlite, {"-bail", dir.path(QStringLiteral("catalog.db"))});
        ASSERT_TRUE(db.waitForStarted());
        db.write(QByteArray(CatalogTables) + gen.out + CatalogQuery);
        db.closeWriteChannel();
        ASSERT_TRUE(db.waitForFinished());
        ASSERT_EQ(db.exitCode(), 0) << db.readAllStandardError().toStdString();
        EXPECT_EQ(db.readAllStandardOutput(), QByteArray(CatalogRows));
    }

    db::PostgresServer cluster;
    START_SERVER_OR_SKIP(cluster);
    const ToolResult load = cluster.psql({"-q"}, QByteArray(CatalogTables) + gen.out);
    ASSERT_EQ(load.exitCode, 0) << load.err.toStdString();
    const ToolResult rows = cluster.psql({"-At", "-F", "|", "-c", CatalogQuery});
    ASSERT_EQ(rows.exitCode, 0) << rows.err.toStdString();
    EXPECT_EQ(rows.out, QByteArray(CatalogRows));
}

/** What Python's parsers read: a stream of JSON values, or an HTML page's headings and items. */
QByteArray pythonReads(const char* script, const QByteArray& input) {
    // A missing python3 is returned as text: the caller's comparison then fails and shows the
    // reason. Errors are appended to the output for the same purpose, so a traceback appears in
    // the failed comparison.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return "python3 is not installed";
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromUtf8(script)});
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(30'000);
    return process.readAllStandardOutput() + process.readAllStandardError();
}

// One JSON object per customer, its orders in an array, its number and count from the group.
TEST(RecipesTest, TheOrdersPerCustomerAreJsonValues) {
    const GenResult gen = RunGen({"--job", examplePath("orders-json.quelbrix")});
    ASSERT_EQ(gen.exitCode, 0) << gen.err.toStdString();
    // The output is a run of JSON values and not one document, so json.loads would refuse it.
    // raw_decode reads one value and returns where it ended. White space is stepped over first, as
    // raw_decode does not accept it; the outer condition makes sure that something else follows.
    const char* const script =
        "import json, sys\n"
        "text = sys.stdin.read(); d = json.JSONDecoder(); at = 0\n"
        "while text[at:].strip():\n"
        "    while text[at].isspace(): at += 1\n"
        "    v, at = d.raw_decode(text, at)\n"
        "    print(v['number'], v['customer'], v['count'], len(v['orders']),\n"
        "          sum(o['amount'] for o in v['orders']))\n";
    // The count the template wrote stands beside the real length of the array, so a wrong group
    // count shows as two different numbers. The sums show that the amounts are JSON numbers, as
    // texts could not be added.
    EXPECT_EQ(pythonReads(script, gen.out),
              "1 ACME 3 3 16.75\n2 Globex 1 1 120.0\n3 Initech 2 2 12.24\n");
}

// A heading per section, its pages as the list below it.
TEST(RecipesTest, TheManualSectionsAreHeadingsWithTheirLists) {
    const GenResult gen = RunGen({"--job", examplePath("manual-sections.quelbrix")});
    ASSERT_EQ(gen.exitCode, 0) << gen.err.toStdString();
    // The parser remembers the last start tag and prints only the first text after it. Clearing
    // the tag then keeps the line breaks between elements out of the output.
    const char* const script = "import html.parser, sys\n"
                               "class P(html.parser.HTMLParser):\n"
                               "    tag = None\n"
                               "    def handle_starttag(self, tag, attrs):\n"
                               "        self.tag = tag\n"
                               "        if tag == 'a': print('  ' + dict(attrs)['href'], end=' ')\n"
                               "    def handle_data(self, data):\n"
                               "        if self.tag == 'h2': print(data)\n"
                               "        if self.tag == 'a': print(data)\n"
                               "        self.tag = None\n"
                               "P(convert_charrefs=True).feed(sys.stdin.read())\n";
    // The ampersand and <Groups> arrive as plain text only if the page escapes them; unescaped,
    // <Groups> would be read as a tag and be missing here.
    EXPECT_EQ(pythonReads(script, gen.out),
              "1. Getting started\n  install.html Install\n  first-run.html First run\n"
              "2. Templates\n  filters.html Filters & pieces\n  groups.html <Groups>\n"
              "3. Jobs\n  jobs.html Saving a job\n");
}

} // namespace
