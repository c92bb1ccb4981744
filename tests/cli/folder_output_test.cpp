// SPDX-License-Identifier: MIT
// Code into many files from the command line: names from records, parts that SQLite loads one
// by one, and names that must not be used.

#include "gen_process.h"

#include "core/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Runs the built generator so that one run writes many files, then checks which names appear and
// what the files hold. One test cuts an output into parts of limited size, loads them in name
// order through the sqlite3 shell and compares the rows with those of the uncut output. The other
// takes file names from record fields, then tries names and option sets that must be refused. The
// folder listing takes in hidden and system entries and is compared before and after a refused
// run, so a stray file or a lost link shows up.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Feeds one script to the sqlite3 shell through standard input. With -bail the first failing
// statement ends the shell with an error, and the text returned then starts with "failed: ". The
// database must be new on each call, since CREATE TABLE fails on a table that exists.
QByteArray sqliteRows(const QString& sqlite, const QString& db, const QStringList& files) {
    QProcess p;
    p.start(sqlite, {"-bail", db});
    p.waitForStarted();
    QByteArray script = "CREATE TABLE t (id INTEGER, name TEXT);\n";
    for (const QString& f : files)
        script += ".read '" + f.toUtf8() + "'\n";
    script += "SELECT id, name FROM t ORDER BY rowid;\n";
    p.write(script);
    // The end of input is what makes the shell finish; without it the wait below would run into
    // its time limit.
    p.closeWriteChannel();
    p.waitForFinished();
    return p.exitCode() == 0 ? p.readAllStandardOutput() : "failed: " + p.readAllStandardError();
}

} // namespace

TEST(FolderOutputCli, PartsLoadOneByOneWithTheRowsOfTheWhole) {
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite.isEmpty())
        GTEST_SKIP() << "sqlite3 is not installed (scripts/setup.sh installs it)";
    TempDir dir;
    QByteArray csv = "ID;NAME\r\n";
    // The names carry quotes (record 2 is name '14'), so SQL that left them as they are would not
    // load.
    for (int i = 1; i <= 200; ++i)
        csv += QByteArray::number(i) + ";name '" + QByteArray::number(i * 7) + "'\r\n";
    const QString records = dir.write("rows.csv", csv);
    // Statements of three rows over several lines: a part must never end inside one.
    const QString tpl = dir.write("insert.tpl", "  (@@ID@@, @@NAME|sql@@)");
    // 200 rows in groups of three make 67 statements, the last with two rows. The records' path
    // must stay the last entry, because the shorter run below replaces it there.
    const QStringList common{"--defaults",
                             "--template",
                             tpl,
                             "--separator",
                             "semicolon",
                             "--group-size",
                             "3",
                             "--group-header",
                             "INSERT INTO t VALUES",
                             "--between",
                             ",",
                             "--after-last",
                             ";",
                             records};
    ASSERT_EQ(RunGen(QStringList{"-o", dir.path("whole.sql")} + common).exitCode, 0);
    QDir().mkpath(dir.path("parts"));
    const GenResult parts =
        RunGen(QStringList{"--max-bytes", "1k", "-o", dir.path("parts/insert.sql")} + common);
    ASSERT_EQ(parts.exitCode, 0) << parts.err.toStdString();

    QStringList files;
    // The part numbers are padded with zeros, so sorting by name gives the order in which the
    // parts were cut.
    for (const QString& name : entries(dir.path("parts"))) {
        files << dir.path("parts/" + name);
        EXPECT_LE(QFile(files.last()).size(), 1024) << name.toStdString();
    }
    ASSERT_GT(files.size(), 3);
    EXPECT_EQ(files.first(), dir.path("parts/insert.0001.sql"));
    const QByteArray whole = sqliteRows(sqlite, dir.path("whole.db"), {dir.path("whole.sql")});
    // Without this count, two loads that failed with the same message would pass as equal.
    EXPECT_EQ(whole.count('\n'), 200);
    EXPECT_EQ(sqliteRows(sqlite, dir.path("parts.db"), files), whole);

    // A run with fewer parts: the loop over the parts loads its rows and no older ones.
    QStringList fewer = common;
    fewer.last() = dir.write("few.csv", "ID;NAME\r\n1;one\r\n2;two\r\n");
    const GenResult again =
        RunGen(QStringList{"--max-bytes", "1k", "-o", dir.path("parts/insert.sql")} + fewer);
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    // The later parts of the first run must be gone, or a loop over the folder would load old rows
    // too.
    EXPECT_EQ(entries(dir.path("parts")), QStringList{"insert.0001.sql"});
    EXPECT_EQ(sqliteRows(sqlite, dir.path("few.db"), {dir.path("parts/insert.0001.sql")}),
              "1|one\n2|two\n");
}

TEST(FolderOutputCli, NamesFromRecordsAndNamesThatMustNotBeUsed) {
    TempDir dir;
    const QString tpl = dir.write("t.tpl", "hostname @@HOST@@");
    const auto run = [&](const QByteArray& csv, const QString& name) {
        return RunGen({"--defaults", "--no-comment", "--template", tpl, "--separator", "semicolon",
                       "--out-dir", dir.path("out"), "--file-name", name, dir.write("d.csv", csv)});
    };
    // Record 3 gives SITE "berlin", number "003" and HOST "r3", hence berlin/003-r3.cfg. The
    // number counts through all records, so 002 is missing from that folder.
    GenResult ok = run("HOST;SITE\r\nr1;Berlin\r\nr2;Rome\r\nr3;Berlin\r\n",
                       "@@SITE|lower@@/@@#record|zfill(3)@@-@@HOST@@.cfg");
    ASSERT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_EQ(entries(dir.path("out/berlin")), QStringList({"001-r1.cfg", "003-r3.cfg"}));
    EXPECT_EQ(dir.read("out/rome/002-r2.cfg"), "hostname r2\r\n");
    // Records 1 and 3 share a name, so their code goes into one file in record order, although
    // record 2 lies between them.
    ok = run("HOST;SITE\r\nr1;Berlin\r\nr2;Rome\r\nr3;Berlin\r\n", "@@SITE@@.cfg");
    EXPECT_EQ(dir.read("out/Berlin.cfg"), "hostname r1\r\nhostname r3\r\n");

    // A link planted in the folder, and names that leave it: nothing changes.
    ASSERT_TRUE(QFile::link(QDir::tempPath(), dir.path("out/link")));
    const QStringList before = entries(dir.path("out"));
    const char* const bad[] = {"link/x.cfg", "../x.cfg", "/tmp/x.cfg", ""};
    for (const char* name : bad) {
        // The first record's name is good and the second's is bad. An unchanged listing therefore
        // also shows that ok.cfg was not written before the run failed.
        const GenResult result =
            run("HOST;SITE\r\nr1;ok.cfg\r\nr2;" + QByteArray(name) + "\r\n", "@@SITE@@");
        EXPECT_EQ(result.exitCode, 1) << name;
        // The records' file and the record's line, as for any fault of a record.
        EXPECT_TRUE(result.err.startsWith("quelbrix-gen: " + dir.path("d.csv").toUtf8() +
                                          ": Error in line 3: "))
            << result.err.toStdString();
        EXPECT_EQ(entries(dir.path("out")), before) << name;
        EXPECT_FALSE(QFile::exists(dir.path("x.cfg")));
    }

    // A name of a file that is the records, the template or the job: refused, both named.
    const QString records = dir.write("in.csv", "HOST;SITE\r\nr1;in.cfg\r\n");
    // Hard links give the records and the template a second name in the output folder, so
    // comparing paths would not reveal that they are inputs.
    QDir().mkpath(dir.path("in"));
    ASSERT_EQ(::link(QFile::encodeName(records).constData(),
                     QFile::encodeName(dir.path("in/in.cfg")).constData()),
              0);
    ASSERT_EQ(::link(QFile::encodeName(tpl).constData(),
                     QFile::encodeName(dir.path("in/t.cfg")).constData()),
              0);
    for (const QByteArray& name : {QByteArray("in.cfg"), QByteArray("t.cfg")}) {
        const GenResult refused =
            RunGen({"--defaults", "--no-comment", "--template", tpl, "--separator", "semicolon",
                    "--out-dir", dir.path("in"), "--file-name", "@@SITE@@",
                    dir.write("in.csv", "HOST;SITE\r\nr1;" + name + "\r\n")});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains("the file \"" + dir.path("in/").toUtf8() + name +
                                         "\" is the input \""))
            << refused.err.toStdString();
    }
    EXPECT_EQ(dir.read("in/t.cfg"), "hostname @@HOST@@");

    // Exit status 2 marks a wrong command line: --out-dir and --file-name need each other and
    // exclude -o, and a size needs a known unit and a value above zero.
    const QStringList wrong[] = {{"--out-dir", "x"},
                                 {"--file-name", "@@A@@"},
                                 {"--out-dir", "x", "--file-name", "@@A@@", "-o", "y"},
                                 {"--max-bytes", "12q", "-o", "y"},
                                 {"--max-bytes", "0", "-o", "y"}};
    for (const QStringList& args : wrong)
        EXPECT_EQ(RunGen(QStringList{"--defaults", "--template", tpl} + args).exitCode, 2)
            << args.join(' ').toStdString();
}
