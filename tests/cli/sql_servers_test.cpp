// SPDX-License-Identifier: MIT
// The field recipes' SQL for the typed fixture, a standard CSV file of every kind of value, loaded
// into real servers and read back: each value equals Python's csv reading of the file.

#include "db_servers.h"
#include "gen_process.h"
#include "test_files.h"

#include "core/temp_dir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

using Table = QList<QStringList>;

QString python() {
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

/** A Python program's standard output; its error output in `error` when it fails. */
QByteArray pythonOutput(const QStringList& args, std::string& error) {
    QProcess process;
    process.start(python(), args);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        error = "python3 " + args.join(u' ').toStdString() + ": " +
                process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

#define SKIP_WITHOUT_PYTHON()                                                                      \
    do {                                                                                           \
        if (python().isEmpty() && !db::inCi())                                                     \
            GTEST_SKIP() << "python3 is not installed";                                            \
    } while (false)

const QString TypedScript = QStringLiteral(QUELBRIX_SOURCE_DIR "/tests/fixtures/typed_fixture.py");

TEST(TypedFixtureTest, TheScriptStillWritesTheCommittedFile) {
    SKIP_WITHOUT_PYTHON();
    TempDir dir;
    const QString written = dir.path(QStringLiteral("typed.csv"));
    std::string error;
    pythonOutput({TypedScript, written}, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(bytesOf(written), bytesOf(fixturePath("typed.csv")))
        << "run tests/fixtures/typed_fixture.py and commit what it writes";
}

/** A CSV file as Python's csv module reads it, the header first. */
Table pythonReading(const QString& path, std::string& error) {
    const QByteArray json =
        pythonOutput({QStringLiteral("-c"),
                      QStringLiteral("import csv, json, sys\n"
                                     "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                     "    json.dump(list(csv.reader(f)), sys.stdout)\n"),
                      path},
                     error);
    Table table;
    for (const QJsonValue& record : QJsonDocument::fromJson(json).array()) {
        QStringList values;
        for (const QJsonValue& value : record.toArray())
            values << value.toString();
        table << values;
    }
    return table;
}

/** A number as the field recipes write it bare, in one spelling: no `+`, no trailing zeros. */
std::optional<QString> numberSpelling(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    QString spelling = text.startsWith(u'+') ? text.mid(1) : text;
    if (spelling.contains(u'.')) {
        while (spelling.endsWith(u'0'))
            spelling.chop(1);
        if (spelling.endsWith(u'.'))
            spelling.chop(1);
    }
    if (spelling == QLatin1String("-0"))
        spelling = QStringLiteral("0");
    return spelling;
}

std::string printable(const db::Value& value) {
    return value ? '"' + value->toStdString() + '"' : std::string("NULL");
}

/**
 * Expects `rows` to hold the records of `csv` in their order, an empty value as NULL (as the
 * recipes write it). A value the recipes write bare is a number to the server, which a TEXT
 * column then holds in the server's own spelling (`+49…` without its sign, SQLite's `1.5` for
 * `1.50`): those are compared as numbers.
 */
void expectRecords(const db::Rows& rows, const Table& csv) {
    ASSERT_EQ(rows.size(), csv.size() - 1);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList& record = csv[r + 1];
        SCOPED_TRACE("ID " + record[0].toStdString());
        ASSERT_EQ(rows[r].size(), record.size());
        for (qsizetype c = 0; c < record.size(); ++c) {
            const db::Value want = record[c].isEmpty() ? db::Value() : db::Value(record[c]);
            db::Value value = rows[r][c];
            if (want && value && numberSpelling(*want) &&
                numberSpelling(*want) == numberSpelling(*value))
                value = want;
            EXPECT_EQ(printable(value), printable(want)) << csv[0][c].toStdString();
        }
    }
}

/** The field recipes' CREATE TABLE and INSERTs, every column TEXT, for typed.csv. */
QByteArray fieldRecipesSql() {
    QByteArray sql;
    for (const char* job : {"fields-create.quelbrix", "fields-insert.quelbrix"}) {
        const GenResult gen = RunGen({"--job", examplePath(job), "--separator", "comma",
                                      "--rfc4180", fixturePath("typed.csv")});
        EXPECT_EQ(gen.exitCode, 0) << job << ": " << gen.err.toStdString();
        sql += gen.out + "\n";
    }
    return sql;
}

/**
 * Expects `server` to read back NULL, an empty text and the characters that end a line or a
 * field, each as it is. `prelude` sets up a session for literals as standard SQL writes them.
 */
void expectValuesReadBackApart(db::SqlServer& server, const QByteArray& prelude) {
    const db::ToolResult made =
        server.run(prelude + "CREATE TABLE apart (n integer, v text);\n"
                             "INSERT INTO apart VALUES (1, NULL), (2, ''), (3, 'NULL'), "
                             "(4, '\\N'), (5, 'a\tb\nc\r\\t\\'), (6, ' ');\n");
    ASSERT_TRUE(made.ok()) << made.what();
    std::string error;
    const std::optional<db::Rows> rows =
        server.rows(QStringLiteral("apart"), {QStringLiteral("v"), QStringLiteral("n")},
                    QStringLiteral("n"), &error);
    ASSERT_TRUE(rows) << error;
    const db::Rows expected = {{std::nullopt, "1"},     {"", "2"}, {"NULL", "3"}, {"\\N", "4"},
                               {"a\tb\nc\r\\t\\", "5"}, {" ", "6"}};
    ASSERT_EQ(rows->size(), expected.size());
    for (qsizetype r = 0; r < expected.size(); ++r)
        for (qsizetype c = 0; c < 2; ++c)
            EXPECT_EQ(printable((*rows)[r][c]), printable(expected[r][c])) << r << ", " << c;
}

/** Loads `sql` into `server` and expects its table person to hold typed.csv's records. */
void expectTypedFixtureLoads(db::SqlServer& server, const QByteArray& sql) {
    std::string error;
    const Table csv = pythonReading(fixturePath("typed.csv"), error);
    ASSERT_EQ(error, "");
    ASSERT_GT(csv.size(), 1);
    TempDir dir;
    const db::ToolResult load = server.runFile(dir.write(QStringLiteral("load.sql"), sql));
    ASSERT_TRUE(load.ok()) << load.what();
    QStringList columns;
    for (const QString& name : csv[0])
        columns << u'"' + name + u'"';
    const std::optional<db::Rows> rows =
        server.rows(QStringLiteral("person"), columns, QStringLiteral("\"ID\""), &error);
    ASSERT_TRUE(rows) << error;
    expectRecords(*rows, csv);
}

TEST(SqlServersTest, TheFieldRecipesLoadTheTypedFixtureIntoPostgres) {
    SKIP_WITHOUT_PYTHON();
    db::PostgresServer server;
    START_SERVER_OR_SKIP(server);
    expectTypedFixtureLoads(server, fieldRecipesSql());
    expectValuesReadBackApart(server, {});
}

TEST(SqlServersTest, TheFieldRecipesLoadTheTypedFixtureIntoMariadb) {
    SKIP_WITHOUT_PYTHON();
    db::MariadbServer server;
    START_SERVER_OR_SKIP(server);
    // The recipes write names in double quotes and a backslash as it is, as standard SQL does;
    // MariaDB takes them so only in these modes. It keys a TEXT column only by a prefix.
    const QByteArray standard = "SET SESSION sql_mode = 'ANSI_QUOTES,NO_BACKSLASH_ESCAPES';\n";
    QByteArray sql = standard + fieldRecipesSql();
    ASSERT_TRUE(sql.contains("PRIMARY KEY (\"ID\")"));
    sql.replace("PRIMARY KEY (\"ID\")", "PRIMARY KEY (\"ID\"(64))");
    expectTypedFixtureLoads(server, sql);
    expectValuesReadBackApart(server, standard);
}

TEST(SqlServersTest, TheFieldRecipesLoadTheTypedFixtureIntoSqlite) {
    SKIP_WITHOUT_PYTHON();
    db::SqliteServer server;
    START_SERVER_OR_SKIP(server);
    expectTypedFixtureLoads(server, fieldRecipesSql());
    expectValuesReadBackApart(server, {});
}

// The statements made from the columns, each with its types and the dialect in its filters.

/** typed.csv's columns as the profile types them. */
const QStringList TypedTypes = {"integer", "boolean", "bigint",    "bigint", "decimal",
                                "float",   "date",    "timestamp", "time",   "text",
                                "text",    "text",    "text"};

/** A value in one spelling for its type, whatever the server writes. */
QString inType(const QString& type, QString text) {
    if (type == QLatin1String("boolean")) {
        const QString lower = text.toLower();
        return lower == "t" || lower == "true" || lower == "1" ? QStringLiteral("true")
                                                               : QStringLiteral("false");
    }
    if (type == QLatin1String("decimal"))
        return numberSpelling(text).value_or(text);
    if (type == QLatin1String("float"))
        return QString::number(text.toDouble(), 'g', 15);
    if (type == QLatin1String("timestamp") || type == QLatin1String("time")) {
        text.replace(u'T', u' ');
        // A fraction of a second of zeros is no fraction.
        static const QRegularExpression zeros(QStringLiteral("\\.0*$"));
        text.remove(zeros);
    }
    return text;
}

/** Expects `rows` to hold the records of `csv`, each value equal in its column's type. */
void expectTypedRecords(const db::Rows& rows, const Table& csv) {
    ASSERT_EQ(rows.size(), csv.size() - 1);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList& record = csv[r + 1];
        SCOPED_TRACE("ID " + record[0].toStdString());
        ASSERT_EQ(rows[r].size(), record.size());
        for (qsizetype c = 0; c < record.size(); ++c) {
            const QString& type = TypedTypes[c];
            const db::Value want =
                record[c].isEmpty() ? db::Value() : db::Value(inType(type, record[c]));
            const db::Value value = rows[r][c] ? db::Value(inType(type, *rows[r][c])) : db::Value();
            EXPECT_EQ(printable(value), printable(want)) << csv[0][c].toStdString();
        }
    }
}

/** The SQL of the statement `kind` made for typed.csv in `dialect`, keyed by ID, through a job. */
QByteArray typedStatement(const TempDir& dir, const char* kind, const char* dialect) {
    const QString job = dir.path(QStringLiteral("%1.quelbrix").arg(QLatin1String(kind)));
    const GenResult made =
        RunGen({"--defaults", "--separator", "comma", "--rfc4180", "--sql-template", kind,
                "--dialect", dialect, "--key", "ID", "--save-job", job, fixturePath("typed.csv")});
    EXPECT_EQ(made.exitCode, 0) << kind << ": " << made.err.toStdString();
    const GenResult gen = RunGen({"--job", job});
    EXPECT_EQ(gen.exitCode, 0) << kind << ": " << gen.err.toStdString();
    return gen.out;
}

/**
 * The table, its rows (INSERT of many), an upsert of each row twice, an UPDATE of each and a
 * DELETE of each, in `dialect` into `server`; the values read back after each equal Python's
 * reading of typed.csv in their types.
 */
void expectTypedStatementsLoad(db::SqlServer& server, const char* dialect) {
    std::string error;
    const Table csv = pythonReading(fixturePath("typed.csv"), error);
    ASSERT_EQ(error, "");
    TempDir dir;
    QStringList columns;
    for (const QString& name : csv[0])
        columns << u'"' + name + u'"';
    const auto load = [&](const char* kind) {
        const db::ToolResult run = server.run(typedStatement(dir, kind, dialect));
        EXPECT_TRUE(run.ok()) << kind << ": " << run.what();
    };
    const auto readBack = [&](const char* after) {
        SCOPED_TRACE(after);
        const std::optional<db::Rows> rows =
            server.rows(QStringLiteral("typed"), columns, QStringLiteral("\"ID\""), &error);
        ASSERT_TRUE(rows) << error;
        expectTypedRecords(*rows, csv);
    };
    load("create-table");
    load("insert-multi");
    readBack("insert-multi");
    load("upsert");
    load("upsert");
    readBack("upsert twice");
    load("update");
    readBack("update");
    load("delete");
    const std::optional<db::Rows> rows =
        server.rows(QStringLiteral("typed"), columns, QStringLiteral("\"ID\""), &error);
    ASSERT_TRUE(rows) << error;
    EXPECT_TRUE(rows->isEmpty());
}

// No server of these runs here: their statements for the typed fixture are read through once
// and kept as the expected files, which any change to what they get must change on purpose.
TEST(SqlServersTest, SqlServerAndOracleStatementsAreTheExpectedOnes) {
    for (const char* dialect : {"sqlserver", "oracle"}) {
        SCOPED_TRACE(dialect);
        TempDir dir;
        QByteArray sql;
        for (const char* kind : {"create-table", "insert-multi", "upsert", "update", "delete"})
            sql += typedStatement(dir, kind, dialect);
        const std::string name = std::string("typed-") + dialect + ".sql";
        EXPECT_EQ(sql, bytesOf(fixturePath(name.c_str())))
            << "the statements changed: check them and write them into the expected file";
    }
}

TEST(SqlServersTest, TheProfileTypesTheTypedFixture) {
    const GenResult gen = RunGen({"--defaults", "--separator", "comma", "--rfc4180",
                                  "--profile-json", fixturePath("typed.csv")});
    ASSERT_EQ(gen.exitCode, 0) << gen.err.toStdString();
    QStringList types;
    for (const QJsonValue& column : QJsonDocument::fromJson(gen.out)["columns"].toArray())
        types << column["type"].toString();
    EXPECT_EQ(types, TypedTypes);
}

TEST(SqlServersTest, TypedStatementsLoadIntoPostgres) {
    SKIP_WITHOUT_PYTHON();
    db::PostgresServer server;
    START_SERVER_OR_SKIP(server);
    expectTypedStatementsLoad(server, "postgresql");
}

TEST(SqlServersTest, TypedStatementsLoadIntoMariadb) {
    SKIP_WITHOUT_PYTHON();
    db::MariadbServer server;
    START_SERVER_OR_SKIP(server);
    // In the server's own SQL mode: the dialect quotes names and doubles backslashes as it reads.
    expectTypedStatementsLoad(server, "mysql");
}

TEST(SqlServersTest, TypedStatementsLoadIntoSqlite) {
    SKIP_WITHOUT_PYTHON();
    db::SqliteServer server;
    START_SERVER_OR_SKIP(server);
    expectTypedStatementsLoad(server, "sqlite");
}

} // namespace
