// SPDX-License-Identifier: MIT
// The real use: INSERT statements generated from a CSV file, run by SQLite, give back the CSV's
// values one for one.

#include "gen_process.h"
#include "test_files.h"

#include "core/temp_dir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <optional>

namespace {

// One row, used both to write the CSV and to check what the database returns. Strings are UTF-8,
// and nullptr differs from "": person 4's empty name must come back as an empty string, not as
// NULL.
struct Person {
    int id;
    const char* name; // nullptr: NULL
    const char* city;
    const char* note;
};

// Apostrophes, NULL in several spellings, letters outside ASCII, blanks, the separator inside
// quoted fields, double quotes inside values.
const Person People[] = {
    {1, "O'Brien", "Z\xC3\xBCrich", "  blanks before and after  "},
    {2, nullptr, "S\xC3\xA3o Paulo", "Smith, Jr."},
    {3,
     "\xC3\x98"
     "degaard",
     nullptr, "it's a \"quoted\" word"},
    {4, "", "Malm\xC3\xB6", "a,b,,c"},
    {5,
     "Ren\xC3\xA9"
     "e",
     "L'Aquila", "tab\there"},
    {6, "\xE6\x97\xA5\xE6\x9C\xAC", "Krak\xC3\xB3w", "'in apostrophes'"},
    {7, "Nullable", "null island", nullptr},
    {8, "   ", "D'Arcy's", "\xE2\x82\xAC 5,00"},
    {9, nullptr, "x", "NULL is not null"},
};

/** A field of the CSV; the NULLs take turns in their spelling: any letter case, also quoted. */
QByteArray csvField(const char* value, int& nulls) {
    if (!value) {
        static const char* const spellings[] = {"NULL", "null", "\"NULL\"", "Null"};
        // The counter runs on across fields and rows. People holds four NULLs, so each spelling is
        // used once: NULL for person 2's name, null for person 3's city, "NULL" in quotes for
        // person 7's note and Null for person 9's name.
        return spellings[nulls++ % 4];
    }
    const QByteArray v(value);
    // Only a comma brings quotes, and double quotes inside a value are not doubled. A new person
    // whose value holds both, or a line break, would need more quoting than this gives.
    return v.contains(',') ? '"' + v + '"' : v;
}

QJsonValue expectedValue(const char* value) {
    // A JSON null is not equal to an empty string, nor to the undefined value that a missing
    // column gives, so the three cases cannot be mistaken for each other.
    return value ? QJsonValue(QString::fromUtf8(value)) : QJsonValue(QJsonValue::Null);
}

TEST(SqliteRoundTripTest, InsertStatementsLoadTheCsvValuesUnchanged) {
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite.isEmpty())
        GTEST_SKIP() << "sqlite3 is not installed (scripts/setup.sh installs it)";

    TempDir dir;
    QByteArray csv = "ID,NAME,CITY,NOTE\r\n";
    int nulls = 0;
    for (const Person& p : People) {
        csv += QByteArray::number(p.id) + ',' + csvField(p.name, nulls) + ',';
        csv += csvField(p.city, nulls) + ',';
        csv += csvField(p.note, nulls) + "\r\n";
    }
    // The id is bare and the texts stand in apostrophes, so O'Brien loads only if its apostrophe
    // is doubled, and a NULL only if 'NULL' loses its apostrophes. "Nullable" and "NULL is not
    // null" must keep theirs.
    const QString tpl = dir.write(QStringLiteral("insert.tpl"),
                                  "INSERT INTO people (id, name, city, note)\r\n"
                                  "  VALUES (@@ID@@, '@@NAME@@', '@@CITY@@', '@@NOTE@@');\r\n");
    const QString sql = dir.path(QStringLiteral("insert.sql"));
    const GenResult gen =
        RunGen({"--options", dir.write("empty.ini", {}), "--template", tpl, "--separator", "comma",
                "-o", sql, dir.write(QStringLiteral("people.csv"), csv)});
    ASSERT_EQ(gen.exitCode, 0) << gen.err.toStdString();

    QProcess db;
    // With -bail the shell stops at the first failing statement and the exit code below shows it;
    // -json prints the rows as one array of objects keyed by column name.
    db.start(sqlite, {"-bail", "-json", dir.path(QStringLiteral("people.db"))});
    ASSERT_TRUE(db.waitForStarted());
    // The ids in People ascend, so ORDER BY id puts row i beside People[i].
    db.write("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, city TEXT, note TEXT);\n"
             ".read '" +
             sql.toUtf8() + "'\nSELECT id, name, city, note FROM people ORDER BY id;\n");
    // The end of its input is what makes the shell quit; without it the wait below would time out.
    db.closeWriteChannel();
    ASSERT_TRUE(db.waitForFinished());
    ASSERT_EQ(db.exitCode(), 0) << db.readAllStandardError().toStdString();

    const QJsonArray rows = QJsonDocument::fromJson(db.readAllStandardOutput()).array();
    // Output that is empty or not JSON parses to an empty array, which fails here instead of
    // skipping the loop. The check also keeps People[i] within bounds.
    ASSERT_EQ(rows.size(), qsizetype(std::size(People)));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Person& p = People[i];
        const QJsonObject row = rows.at(i).toObject();
        SCOPED_TRACE(p.id);
        EXPECT_EQ(row.value(QLatin1String("id")).toInt(), p.id);
        EXPECT_EQ(row.value(QLatin1String("name")), expectedValue(p.name));
        EXPECT_EQ(row.value(QLatin1String("city")), expectedValue(p.city));
        EXPECT_EQ(row.value(QLatin1String("note")), expectedValue(p.note));
    }
}

// The multi-row example, statements of two rows each, loads the example's customers.
TEST(SqliteRoundTripTest, TheMultiRowExampleLoadsEveryCustomer) {
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite.isEmpty())
        GTEST_SKIP() << "sqlite3 is not installed (scripts/setup.sh installs it)";
    TempDir dir;
    QProcess db;
    db.start(sqlite, {"-bail", "-json", dir.path(QStringLiteral("customers.db"))});
    ASSERT_TRUE(db.waitForStarted());
    // The generator is not run here: the example's SQL file is loaded as it stands. The column
    // names have to match the CSV's header in lower case, since they become the JSON keys looked
    // up below.
    db.write("CREATE TABLE customers (id INTEGER PRIMARY KEY, first_name TEXT, last_name TEXT, "
             "city TEXT, email TEXT, phone TEXT);\n.read '" +
             examplePath("customers-multirow.sql").toUtf8() +
             "'\nSELECT * FROM customers ORDER BY id;\n");
    db.closeWriteChannel();
    ASSERT_TRUE(db.waitForFinished());
    ASSERT_EQ(db.exitCode(), 0) << db.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(db.readAllStandardOutput()).array();

    // The CSV's values, NULL in any letter case standing for SQL's NULL.
    QList<QByteArray> lines = bytesOf(examplePath("customers.csv")).trimmed().split('\n');
    // Taking the header out leaves only customers in lines, so its size can be compared with the
    // number of rows.
    const QList<QByteArray> names = lines.takeFirst().trimmed().toLower().split(';');
    ASSERT_EQ(rows.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A plain split knows no quoting, so the example's values must not hold a semicolon.
        // Trimming removes a CR at the line's end, but also blanks around the outermost values.
        const QList<QByteArray> values = lines[i].trimmed().split(';');
        const QJsonObject row = rows.at(i).toObject();
        ASSERT_EQ(values.size(), names.size());
        // Rows come sorted by id, so the CSV has to list its customers in ascending id order too.
        EXPECT_EQ(row.value(QLatin1String("id")).toInt(), values[0].toInt());
        // Field 0 is the id, already compared as a number; the rest are text, so even a phone
        // number is compared as a string.
        for (qsizetype f = 1; f < names.size(); ++f) {
            const QString value = QString::fromUtf8(values[f]);
            EXPECT_EQ(row.value(QString::fromUtf8(names[f])),
                      value.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0
                          ? QJsonValue(QJsonValue::Null)
                          : QJsonValue(value))
                << i << " " << names[f].toStdString();
        }
    }
}

} // namespace
