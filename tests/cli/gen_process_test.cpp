// SPDX-License-Identifier: MIT
// The built quelbrix-gen as a user runs it: examples, input and output streams, errors, exit
// codes, files written whole or not at all, the progress display.

#include "gen_process.h"

#include "core/temp_dir.h"
#include "test_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

/** Arguments that keep a run away from any options file beside the built program. */
QStringList isolated(const TempDir& dir, const QStringList& args) {
    // The options file is empty, so no saved setting plays a part. The caller's arguments come
    // after it, which lets a test pass its own --options later in the line. Each call writes
    // empty.ini into the test's folder, and a test that lists that folder has to allow for it.
    return QStringList{QStringLiteral("--options"), dir.write(QStringLiteral("empty.ini"), {})} +
           args;
}

TEST(GenProcessTest, EachExampleGivesTheWindowsOutput) {
    // The options of tests/app/examples_test.cpp, which shows these are the window's bytes.
    struct Example {
        // Bare file names, which examplePath turns into paths; expected also names the saved file
        // in the temporary folder.
        const char* csv;
        const char* templ;
        const char* expected;
        QStringList flags;
    };
    // The flags are one flat list in which --replace takes the two entries after it. In ";\\n" the
    // program receives a backslash and the letter n, not a line break.
    const Example examples[] = {
        {"customers.csv", "customers-insert.tpl", "customers-insert.sql", {"--separator", ";"}},
        {"products.csv",
         "products-rows.tpl",
         "products-rows.html",
         {"--separator", "comma", "--no-comment", "--replace", "'NULL'", "NULL", "--replace",
          "\"\"", "&quot;"}},
        {"colors.tsv",
         "colors-switch.tpl",
         "colors-switch.inc",
         {"--separator", "tab", "--no-comment"}},
        {"events.csv", "events-jsonl.tpl", "events.jsonl", {"--separator", ",", "--no-comment"}},
        {"customers.csv",
         "customers-multirow.tpl",
         "customers-multirow.sql",
         {"--separator", ";", "--no-comment", "--group-header",
          "INSERT INTO customers (id, first_name, last_name, city, email, phone) VALUES",
          "--between", ",", "--after-last", ";\\n", "--group-size", "2"}},
        {"products.csv",
         "products-json.tpl",
         "products.json",
         {"--separator", "comma", "--no-comment", "--replace", "'NULL'", "NULL", "--replace",
          "\"\"", "\\\"", "--group-header", "[", "--between", ",", "--group-footer", "]"}},
    };
    TempDir dir;
    for (const Example& e : examples) {
        SCOPED_TRACE(e.csv);
        const QStringList args =
            isolated(dir, e.flags + QStringList{"--template", examplePath(e.templ)});
        const QByteArray expected = bytesOf(examplePath(e.expected));

        // Standard error must stay empty here, so a warning or a progress display on a pipe would
        // fail the test even when the code is right.
        const GenResult toStdout = RunGen(args + QStringList{examplePath(e.csv)});
        EXPECT_EQ(toStdout.exitCode, 0);
        EXPECT_EQ(toStdout.err, QByteArray());
        EXPECT_EQ(toStdout.out, expected);

        // The same run with -o must leave standard output empty and put the identical bytes into
        // the file.
        const QString saved = dir.path(QLatin1String(e.expected));
        const GenResult toFile = RunGen(args + QStringList{"-o", saved, examplePath(e.csv)});
        EXPECT_EQ(toFile.exitCode, 0);
        EXPECT_EQ(toFile.out, QByteArray());
        EXPECT_EQ(bytesOf(saved), expected);
    }
}

TEST(GenProcessTest, StandardInputGivesWhatTheFileGives) {
    TempDir dir;
    // Windows-1252 letters: every line decodes alike, whether read whole or line by line.
    const QByteArray csv = "ID;CITY\r\n1;Z\xFCrich\r\n2;Malm\xF6\r\n3;O'Hara\r\n";
    const QString file = dir.write(QStringLiteral("in.csv"), csv);
    const QStringList args =
        isolated(dir, {"--template", dir.write(QStringLiteral("t.tpl"), "@@ID@@='@@CITY@@'"),
                       "--separator", ";"});
    // The template comment and an empty line come first. The single byte FC in the input is not
    // valid UTF-8 and comes out as the UTF-8 pair C3 BC, and the quote in O'Hara is doubled.
    const QByteArray expected = "/* Template used:\r\n@@ID@@='@@CITY@@'\r\n*/\r\n\r\n"
                                "1='Z\xC3\xBCrich'\r\n2='Malm\xC3\xB6'\r\n3='O''Hara'\r\n";

    const GenResult fromFile = RunGen(args + QStringList{file});
    EXPECT_EQ(fromFile.out, expected);
    // With no file named, the program reads standard input; the "-" in the next run asks for the
    // same thing explicitly.
    const GenResult fromPipe = RunGen(args, csv);
    EXPECT_EQ(fromPipe.out, expected);
    const GenResult fromDash = RunGen(args + QStringList{"-"}, csv);
    EXPECT_EQ(fromDash.out, expected);
    // Here the program's standard input is the file itself and not a pipe, so RunGen writes
    // nothing to it.
    GenRun redirected(args);
    redirected.inputFile = file;
    const GenResult fromRedirect = RunGen(redirected);
    EXPECT_EQ(fromRedirect.out, expected);
    for (const GenResult* r : {&fromFile, &fromPipe, &fromDash, &fromRedirect})
        EXPECT_EQ(r->exitCode, 0);

    // Named pipes, as a shell's <(...) gives them, for the records and the template alike.
    const QString records = dir.path(QStringLiteral("records.fifo"));
    const QString tpl = dir.path(QStringLiteral("template.fifo"));
    ASSERT_EQ(::mkfifo(records.toUtf8().constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(tpl.toUtf8().constData(), 0600), 0);
    // Opening a named pipe for writing blocks until somebody opens it for reading, so each writer
    // needs a thread of its own. The thread captures copies, because it outlives the call that
    // starts it.
    const auto feed = [](const QString& fifo, QByteArray bytes) {
        return std::thread([fifo, bytes] {
            QFile pipe(fifo);
            if (pipe.open(QIODevice::WriteOnly))
                pipe.write(bytes);
        });
    };
    std::thread csvWriter = feed(records, csv);
    std::thread tplWriter = feed(tpl, "@@ID@@='@@CITY@@'");
    const GenResult fromFifos =
        RunGen(isolated(dir, {"--template", tpl, "--separator", ";", records}));
    // A writer still waiting for its reader is let go: its bytes fit the pipe.
    const int lateReaders[] = {::open(records.toUtf8().constData(), O_RDONLY | O_NONBLOCK),
                               ::open(tpl.toUtf8().constData(), O_RDONLY | O_NONBLOCK)};
    // Both writers must be done before the late readers are closed. Closing first could leave a
    // writer with no reader, and the resulting SIGPIPE would by default end the whole test
    // program.
    csvWriter.join();
    tplWriter.join();
    for (int fd : lateReaders)
        ::close(fd);
    EXPECT_EQ(fromFifos.exitCode, 0) << fromFifos.err.toStdString();
    EXPECT_EQ(fromFifos.out, expected);

    // Nothing at all in: not even a header line to name the fields.
    const GenResult empty = RunGen(args + QStringList{"--template", dir.write("x.tpl", "X")});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(empty.out, QByteArray());
    // Input without a file name is called "standard input" in messages, in the place where a path
    // would stand.
    EXPECT_EQ(empty.err, "quelbrix-gen: standard input: No header line: the input is empty.\n");
}

TEST(GenProcessTest, OnlyAByteOrderMarkAtTheVeryStartIsDropped) {
    // U+FEFF at the start of a line or a value, on records cut as bytes and on those that a
    // dotless i sends the text way, then enough of them that workers take the rest.
    const QByteArray mark = "\xEF\xBB\xBF";
    const QByteArray dotless = "\xC4\xB1";
    QByteArray csv = mark + "A;B\r\n";
    QByteArray code;
    // Adds one record to the input and its code to the expected output, so that the two stay in
    // step. The values a and b are given as they should come out, with their marks, while line is
    // the raw text.
    const auto record = [&](const QByteArray& a, const QByteArray& b, const QByteArray& line) {
        csv += line + "\r\n";
        code += "[" + a + "|" + b + "]\r\n";
    };
    // Four records a round make 120,000. The second and the fourth hold a dotless i and the others
    // do not, so both ways of reading alternate through the whole input; the fourth also has its
    // mark inside quotes.
    for (int i = 0; i < 30000; ++i) {
        record(mark + "x", "y", mark + "x;y");
        record(mark + "x", dotless, mark + "x;" + dotless);
        record("1", mark, "1;" + mark);
        record(mark + "q", mark + dotless, "\"" + mark + "q\";" + mark + dotless);
    }
    TempDir dir;
    const QString file = dir.write(QStringLiteral("in.csv"), csv);
    // A template line may start with one as well.
    const QString tpl = dir.write(QStringLiteral("t.tpl"), mark +
                                                               "@@\xEF\xBB\xBF"
                                                               "A@@\r\n" +
                                                               mark + "@@B@@");
    // Plain and standard reading must agree on this input, hence one expected text for both.
    for (const char* standard : {"--no-rfc4180", "--rfc4180"}) {
        SCOPED_TRACE(standard);
        const QStringList args =
            isolated(dir, {"--template", dir.write(QStringLiteral("b.tpl"), "[@@A@@|@@B@@]"),
                           "--separator", ";", "--no-comment", standard});
        const GenResult fromFile = RunGen(args + QStringList{file});
        EXPECT_EQ(fromFile.exitCode, 0);
        // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print more than a megabyte
        // on a failure.
        EXPECT_TRUE(fromFile.out == code);
        const GenResult fromPipe = RunGen(args, csv);
        EXPECT_TRUE(fromPipe.out == code);
    }
    // The header has a field A and another whose name is the mark followed by A. The placeholder
    // with the mark must find the second, so the record 1;2;3 gives 2 and not 1.
    const GenResult markedField = RunGen(
        isolated(dir, {"--template", tpl, "--separator", ";", "--no-comment"}), "A;\xEF\xBB\xBF"
                                                                                "A;B\r\n1;2;3\r\n");
    EXPECT_EQ(markedField.exitCode, 0) << markedField.err.toStdString();
    // The mark that opens the template file is gone from the first line, while the one that opens
    // its second line is kept in front of the 3.
    EXPECT_EQ(markedField.out, "2\r\n\xEF\xBB\xBF"
                               "3\r\n");
}

TEST(GenProcessTest, ARecordThatItsPiecesLeaveEmptyWritesNothing) {
    // Enough records that workers take most of them; every third has no phone, and a dotless i
    // sends some the text way.
    QByteArray csv = "ID;PHONE\r\n";
    QByteArray code;
    // Record 3 has no phone and gives "-- no phone for 3". Record 1 has one, so its code is empty
    // and must not leave even a line end. Record 21 is both without a phone and marked with the
    // dotless i. In all, 20,000 of the 60,000 records write a line.
    for (int i = 1; i <= 60000; ++i) {
        const QByteArray id = QByteArray::number(i) + (i % 7 == 0 ? "\xC4\xB1" : "");
        csv += id + (i % 3 == 0 ? ";\r\n" : ";555\r\n");
        if (i % 3 == 0)
            code += "-- no phone for " + id + "\r\n";
    }
    TempDir dir;
    const QStringList args = isolated(
        dir, {"--template",
              dir.write(QStringLiteral("t.tpl"), "@@!PHONE@@-- no phone for @@ID@@@@/PHONE@@"),
              "--separator", ";", "--no-comment"});
    const GenResult fromFile = RunGen(args + QStringList{dir.write(QStringLiteral("in.csv"), csv)});
    EXPECT_EQ(fromFile.exitCode, 0);
    EXPECT_TRUE(fromFile.out == code);
    // The pipe run also switches to standard reading, so the same expected code covers both a
    // different source and a different reader.
    const GenResult fromPipe = RunGen(args + QStringList{"--rfc4180"}, csv);
    EXPECT_TRUE(fromPipe.out == code);
}

// --where over a big input that workers take (also one each in ten records), from a file and a
// pipe; a bad condition stops before anything is written, with exit status 1.
TEST(GenProcessTest, WhereTakesOnlyTheRecordsThatMeetItsCondition) {
    QByteArray csv = "ID;COUNTRY\r\n";
    QByteArray code;
    // The list holds near misses as well: the lower-case "de" and the empty value must not match.
    // Of each ten records those at positions 0 and 2 are taken, which makes 12,000 lines.
    const char* const countries[] = {"DE", "US", "AT", "FR", "", "de", "IT", "ES", "NL", "PL"};
    for (int i = 0; i < 60000; ++i) {
        const char* country = countries[i % 10];
        csv += QByteArray::number(i) + ';' + country + "\r\n";
        if (i % 10 == 0 || i % 10 == 2)
            code += QByteArray::number(i) + "\r\n";
    }
    TempDir dir;
    const QStringList args =
        isolated(dir, {"--template", dir.write(QStringLiteral("t.tpl"), "@@ID@@"), "--separator",
                       ";", "--no-comment", "--where", "COUNTRY in(DE,AT)"});
    const GenResult fromFile = RunGen(args + QStringList{dir.write(QStringLiteral("in.csv"), csv)});
    EXPECT_EQ(fromFile.exitCode, 0);
    EXPECT_TRUE(fromFile.out == code);
    EXPECT_TRUE(RunGen(args, csv).out == code);

    // This condition lacks its closing bracket and follows the good one already in args; the
    // message must quote the bad one.
    const GenResult bad = RunGen(args + QStringList{"--where", "COUNTRY in(DE"}, csv);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_TRUE(bad.err.startsWith(
        "quelbrix-gen: Error in the condition of the records to take \"COUNTRY in(DE\""))
        << bad.err.toStdString();
}

TEST(GenProcessTest, StandardCsvFromAFileOrTheOptionsFile) {
    TempDir dir;
    const QList<QStringList> values = csvFixtureValues("excel-comma");
    const QString csv = fixturePath("csv/excel-comma.csv");
    // Quote doubling, replacements and the template comment are off, so the output shows the
    // values just as the reader cut them.
    const QStringList common{
        "--template",   dir.write(QStringLiteral("t.tpl"), bracketTemplate(values[0]).toUtf8()),
        "--separator",  "comma",
        "--no-comment", "--no-quote-doubling",
        "--no-replace"};
    // The first row of values serves as the header: it names the fields in the template, and the
    // expected code is built from the same rows.
    const QByteArray expected = bracketedFixtureCode(values).toUtf8();

    const GenResult flag = RunGen(isolated(dir, common + QStringList{"--rfc4180", csv}));
    EXPECT_EQ(flag.exitCode, 0);
    EXPECT_EQ(flag.out, expected);
    // The window's setting, through standard input; the flag's twin turns it off again.
    const QString ini =
        dir.write(QStringLiteral("q.ini"), "[Options_Checkbox]\r\nCheckBoxStandardCsv=1\r\n");
    // No flag is given here, so standard reading can come only from the options file.
    const GenResult saved = RunGen(QStringList{"--options", ini} + common, bytesOf(csv));
    EXPECT_EQ(saved.out, expected);
    // The flag outweighs the saved 1. The test asks merely for a different result, which shows
    // that the setting changes how this fixture is read.
    const GenResult off =
        RunGen(QStringList{"--options", ini} + common + QStringList{"--no-rfc4180", csv});
    EXPECT_NE(off.out, expected);

    const GenResult open =
        RunGen(isolated(dir, common + QStringList{"--rfc4180"}),
               "id,name,\"comment, long\",\"say \"\"hi\"\"\"\r\n1,\"never\r\nclosed\r\n");
    EXPECT_EQ(open.exitCode, 1);
    EXPECT_EQ(open.out, QByteArray());
    EXPECT_EQ(open.err, QByteArray("quelbrix-gen: standard input: Unterminated quoted field in the "
                                   "record that starts on line 2.\n"));
}

TEST(GenProcessTest, HelpAndVersion) {
    // The version text is compared whole, so a new version number has to be entered here as well.
    const GenResult version = RunGen({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QByteArray("quelbrix-gen 1.02\n"));
    const GenResult help = RunGen({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: quelbrix-gen [options] [CSV-FILE]\n"));
    // The help is checked for certain pieces, so its other wording can change without failing this
    // test.
    for (const char* option :
         {"--replace <FIND> <REPLACE>", "--no-replace", "--separator <SEP>", "--no-quote-doubling",
          "--empty-line", "-o, --output <FILE>", "--rfc4180"})
        EXPECT_TRUE(help.out.contains(option)) << option;
    // Where the template language is described.
    EXPECT_TRUE(help.out.contains("see \"Template language\" in the manual\npage quelbrix-gen(1)"));
}

TEST(GenProcessTest, ErrorsGoToStandardErrorWithTheirExitStatus) {
    TempDir dir;
    const QString csv = dir.write(QStringLiteral("in.csv"), "ID;NAME\r\n1;a\r\n");
    const QString tpl = dir.write(QStringLiteral("t.tpl"), "@@ID@@ @@NAME@@");
    // The placeholder for NAME is never closed. The expected message quotes the template from just
    // behind the last complete placeholder, with its line end shown as a plain line feed.
    const QString open = dir.write(QStringLiteral("open.tpl"), "x @@ID@@ y @@NAME\r\nz");
    const QString unknown = dir.write(QStringLiteral("unknown.tpl"), "@@ID@@\r\n\r\n@@CITY@@");
    QDir(dir.path(QString())).mkdir(QStringLiteral("folder"));
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        QByteArray err; // whole, or the first line for usage errors
    };
    // Status 1 stands for a fault met during the run, status 2 for a wrong command line. In "wrong
    // separator" no --separator is given, so the header stays one field and the message lists it
    // as "ID;NAME"; that lets the user see the cause.
    const Case cases[] = {
        {"missing CSV file",
         {"--template", tpl, dir.path("none.csv")},
         1,
         "quelbrix-gen: " + dir.path("none.csv").toUtf8() + ": File not found.\n"},
        {"CSV file in a missing folder",
         {"--template", tpl, dir.path("no/in.csv")},
         1,
         "quelbrix-gen: " + dir.path("no/in.csv").toUtf8() + ": The folder \"" +
             dir.path("no").toUtf8() + "\" does not exist.\n"},
        {"missing template file",
         {"--template", dir.path("none.tpl"), csv},
         1,
         "quelbrix-gen: " + dir.path("none.tpl").toUtf8() + ": File not found.\n"},
        {"placeholder not closed",
         {"--template", open, "--separator", ";", csv},
         1,
         "quelbrix-gen: " + open.toUtf8() +
             ": line 1: Error: field name not terminated by suffix @@;\nerror location in "
             "template in/after this position:\n y @@NAME\nz.\n"},
        {"field not in the header",
         {"--template", unknown, "--separator", ";", csv},
         1,
         "quelbrix-gen: " + unknown.toUtf8() +
             ": line 3: Error: field name within template not available in CSV data: \n CITY \n "
             "(maybe also caused by wrong CSV separator) The fields of the header: ID, NAME.\n"},
        {"wrong separator",
         {"--template", tpl, csv},
         1,
         "quelbrix-gen: " + tpl.toUtf8() +
             ": line 1: Error: field name within template not available in CSV data: \n ID \n "
             "(maybe also caused by wrong CSV separator) The fields of the header: ID;NAME.\n"},
        {"empty prefix/suffix",
         {"--template", tpl, "--prefix-suffix", "", csv},
         2,
         "quelbrix-gen: --prefix-suffix takes one character or more, not \"\"\n"},
        {"output into a missing folder",
         {"--template", tpl, "--separator", ";", "-o", dir.path("no/out.sql"), csv},
         1,
         "quelbrix-gen: Cannot create file \"" + dir.path("no/out.sql").toUtf8() +
             "\". The folder \"" + dir.path("no").toUtf8() + "\" does not exist.\n"},
        {"output into a file as if a folder",
         {"--template", tpl, "--separator", ";", "-o", csv + "/out.sql", csv},
         1,
         "quelbrix-gen: Cannot create file \"" + csv.toUtf8() + "/out.sql\". \"" + csv.toUtf8() +
             "\" is not a folder.\n"},
        {"output onto a folder",
         {"--template", tpl, "--separator", ";", "-o", dir.path("folder"), csv},
         1,
         "quelbrix-gen: Cannot create file \"" + dir.path("folder").toUtf8() +
             "\". It is a folder.\n"},
        {"unknown option", {"--bogus"}, 2, "quelbrix-gen: Unknown option 'bogus'.\n"},
        {"two CSV files", {"a.csv", "b.csv"}, 2, "quelbrix-gen: only one CSV file, not 2\n"},
        {"--replace with one argument",
         {"--replace", "x"},
         2,
         "quelbrix-gen: --replace needs two arguments: FIND REPLACE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GenResult r = RunGen(isolated(dir, c.args));
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, QByteArray());
        // A usage error is followed by the usage text, so its first line is compared and the rest
        // searched. For the other errors the message must be the entire output, with nothing after
        // it.
        if (c.exitCode == 2) {
            EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains("\nUsage: quelbrix-gen [options] [CSV-FILE]"));
        } else {
            EXPECT_EQ(r.err, c.err);
        }
    }
}

TEST(GenProcessTest, EveryBadOptionValueIsAWrongCommandLine) {
    TempDir dir;
    const QString csv = dir.write(QStringLiteral("in.csv"), "ID;NAME\r\n1;a\r\n");
    const QString tpl = dir.write(QStringLiteral("t.tpl"), "@@ID@@ @@NAME@@");
    const QString out = dir.write(QStringLiteral("out.sql"), "old\r\n");
    // An output file is part of the good arguments, so a run that wrongly went ahead would
    // overwrite it and be noticed.
    const QStringList good{"--template", tpl, "--separator", ";", "-o", out};
    // The arguments must work by themselves first; otherwise the failures below could have another
    // cause than the value added to them. This run replaces out.sql, so its old contents are
    // written again afterwards.
    ASSERT_EQ(RunGen(isolated(dir, good + QStringList{csv})).exitCode, 0);
    dir.write(QStringLiteral("out.sql"), "old\r\n");
    // Every option that takes a value, with one it cannot take. The texts of --between,
    // --after-last, --group-header, --group-footer and --replace may be anything.
    struct Case {
        QStringList args;
        QByteArray err; // the first line
    };
    // The value of 300 letters shows that a long one is cut in the message: 255 characters are
    // kept and "..." follows.
    const Case cases[] = {
        {{"--separator", "ab"},
         "--separator takes tab, semicolon, comma or a single character, not \"ab\""},
        {{"--escape", "xml"}, "--escape takes none, html, json or c, not \"xml\""},
        {{"--line-ends", "cr"}, "--line-ends takes crlf or lf, not \"cr\""},
        {{"--group-size", "abc"}, "--group-size takes a whole number of 0 or more, not \"abc\""},
        {{"--group-size", "-1"}, "--group-size takes a whole number of 0 or more, not \"-1\""},
        {{"--group-size", "2.5"}, "--group-size takes a whole number of 0 or more, not \"2.5\""},
        {{"--group-size", ""}, "--group-size takes a whole number of 0 or more, not \"\""},
        {{"--group-size", QString(300, QLatin1Char('x'))},
         "--group-size takes a whole number of 0 or more, not \"" + QByteArray(255, 'x') + "...\""},
        {{"--prefix-suffix", ""}, "--prefix-suffix takes one character or more, not \"\""},
        {{"-o", ""}, "-o/--output takes a file name, not \"\""},
        {{"--output", ""}, "-o/--output takes a file name, not \"\""},
        {{"--options", ""}, "--options takes a file name, not \"\""},
        {{"--template", ""}, "--template takes a file name, not \"\""},
        {{"--output"}, "Missing value after '--output'."},
        {{"--replace", "x"}, "--replace needs two arguments: FIND REPLACE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').left(40).toStdString());
        // The bad value last, so it is the one that counts.
        const GenResult r = RunGen(isolated(dir, good + QStringList{csv} + c.args));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, QByteArray());
        // The line feed belongs to the comparison, so the first line must end right after the
        // expected text.
        EXPECT_TRUE(r.err.startsWith("quelbrix-gen: " + c.err + "\n")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("\nUsage: quelbrix-gen [options] [CSV-FILE]"));
        // Being refused as a command line means that the output file has not been touched.
        EXPECT_EQ(bytesOf(out), QByteArray("old\r\n"));
    }
    // The CSV file's name given empty.
    const GenResult r = RunGen(isolated(dir, good + QStringList{""}));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.startsWith("quelbrix-gen: CSV-FILE takes a file name, not \"\"\n"))
        << r.err.toStdString();

    // The same group size saved by the window is an error of the run, in the window's words.
    const GenResult saved =
        RunGen(QStringList{"--options", dir.write("g.ini", "[Options_Edit]\r\n"
                                                           "EditGroupSize=\\abc\\\r\n")} +
               good + QStringList{csv});
    // In the options file the backslashes enclose the value, so the message quotes abc without
    // them. The status is 1 because the command line itself was right.
    EXPECT_EQ(saved.exitCode, 1);
    EXPECT_EQ(saved.err, QByteArray("quelbrix-gen: Error: records per group must be a whole number "
                                    "of 0 or more (0: all in one group), not \"abc\"\n"));
}

/** In the child: standard output a pipe nobody reads, SIGPIPE ignored as some shells do. */
void readerGoneAndPipeSignalIgnored() {
    ::signal(SIGPIPE, SIG_IGN);
    // This runs between fork and exec, where plain system calls like these are allowed. The write
    // end takes the place of standard output, and closing the read end leaves the pipe without a
    // reader. An ignored signal stays ignored after exec, so the program's write fails with an
    // error instead of the signal ending it.
    int fds[2];
    if (::pipe(fds) == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[1]);
        ::close(fds[0]);
    }
}

TEST(GenProcessTest, AWriteErrorSaysWhatHappened) {
    TempDir dir;
    const QStringList args =
        isolated(dir, {"--template", dir.write("t.tpl", "@@ID@@"), "--separator", ";"});
    const QString csv = dir.write(QStringLiteral("in.csv"), "ID;NAME\r\n1;a\r\n");

    GenRun toStdout(args + QStringList{csv});
    toStdout.inChild = readerGoneAndPipeSignalIgnored;
    const GenResult r = RunGen(toStdout);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QByteArray("quelbrix-gen: standard output: The reader of the pipe has "
                                "gone.\n"));

    // -o FIFO: its reader leaves while the program waits to write more than the pipe holds.
    QByteArray many = "ID;NAME\r\n";
    // The 30,000 records give close to 200,000 bytes of code, well beyond the usual 64 KB of a
    // Linux pipe, so the program has to block while writing.
    for (int i = 0; i < 30'000; ++i)
        many += QByteArray::number(i) + ";a\r\n";
    const QString manyCsv = dir.write(QStringLiteral("many.csv"), many);
    const QString fifo = dir.path(QStringLiteral("of2"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The reader takes nothing out of the pipe. Its open waits until the program opens the other
    // end; it then watches the number of queued bytes and closes once the pipe is full, which
    // makes the program's pending write fail.
    std::thread reader([&] {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY);
        if (fd < 0)
            return;
        const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
        QElapsedTimer clock;
        clock.start();
        int queued = 0;
        // The ten seconds end the loop if the pipe never fills. They are shorter than the twenty
        // allowed to the program, so the reader goes before the program would be killed.
        while (clock.elapsed() < 10'000 && ::ioctl(fd, FIONREAD, &queued) == 0 && queued < capacity)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::close(fd);
    });
    GenRun toFifo(args + QStringList{"-o", fifo, manyCsv});
    toFifo.inChild = [] { ::signal(SIGPIPE, SIG_IGN); };
    toFifo.timeoutMs = 20'000;
    const GenResult f = RunGen(toFifo);
    // Normally the reader has left by now and this open fails at once instead of blocking. If the
    // program never opened the pipe, the reader still hangs in its own open, and this call
    // releases it so that the join can return.
    const int unblock = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0) // the reader still waited: let it go
        ::close(unblock);
    reader.join();
    EXPECT_EQ(f.exitCode, 1);
    EXPECT_EQ(f.err, "quelbrix-gen: Cannot create file \"" + fifo.toUtf8() +
                         "\". The reader of the pipe has gone.\n");
}

TEST(GenProcessTest, OutputFileIsWrittenWholeOrNotAtAll) {
    TempDir dir;
    const QString csv = dir.write(QStringLiteral("in.csv"), "ID;NAME\r\n1;a\r\n");
    const QString bad = dir.write(QStringLiteral("bad.tpl"), "@@CITY@@");
    const QString old = dir.write(QStringLiteral("old.sql"), "old contents\r\n");
    const QString fresh = dir.path(QStringLiteral("fresh.sql"));
    // Taken after the inputs are written, so that the comparison at the end concerns files added
    // by the runs and by later steps.
    const QStringList before = QDir(dir.path(QString())).entryList(QDir::Files);

    // Failures before the first record: the template, the input.
    for (const QString& target : {old, fresh}) {
        // Each target gets both failures: a field the header lacks and an input that does not
        // exist. The existing file must keep its contents and the new one must not come into
        // being.
        EXPECT_EQ(RunGen(isolated(dir, {"--template", bad, "-o", target, csv})).exitCode, 1);
        EXPECT_EQ(
            RunGen(isolated(dir, {"--template", bad, "-o", target, dir.path("none.csv")})).exitCode,
            1);
    }
    EXPECT_EQ(bytesOf(old), QByteArray("old contents\r\n"));
    EXPECT_FALSE(QFile::exists(fresh));

    // A failure in the middle of the records: the file may not grow beyond 64 KB.
    QByteArray big = "ID;NAME\r\n";
    // These records make about 2.5 MB of code, so the limit of 64 KB is reached while records are
    // still being written.
    for (int i = 0; i < 200'000; ++i)
        big += QByteArray::number(i) + ";name\r\n";
    const QString bigCsv = dir.write(QStringLiteral("big.csv"), big);
    GenRun run(isolated(dir, {"--template", dir.write("t.tpl", "@@ID@@ @@NAME@@"), "--separator",
                              ";", "-o", old, bigCsv}));
    // The limit is set in the child, so the test program itself can still write large files. By
    // default SIGXFSZ would end the process; with it ignored, the write returns an error that the
    // program can report.
    run.inChild = [] {
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
    };
    const GenResult r = RunGen(run);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "quelbrix-gen: Cannot create file \"" + old.toUtf8() + "\". File too large.\n");
    EXPECT_EQ(bytesOf(old), QByteArray("old contents\r\n"));

    // No leftovers beside the target.
    QStringList after = QDir(dir.path(QString())).entryList(QDir::Files);
    // These three were written by the test itself after the first listing, so they are taken out
    // before the two lists are compared.
    after.removeAll(QStringLiteral("empty.ini"));
    after.removeAll(QStringLiteral("big.csv"));
    after.removeAll(QStringLiteral("t.tpl"));
    EXPECT_EQ(after, before);
}

// A record that fails in the middle of the input: standard output has the code of every record
// before it, plain or standard reading alike; a file output stays as it was.
TEST(GenProcessTest, AFailedRecordLeavesTheCodeBeforeItOnStandardOutput) {
    TempDir dir;
    QByteArray csv = "ID;NAME\r\n";
    QByteArray code;
    // The quote in O'Brien and the two-byte letter make sure that the code kept on standard output
    // was really processed, not merely copied.
    for (int i = 0; i < 30'000; ++i) {
        csv += QByteArray::number(i) + ";O'Brien \xC3\xA9\r\n";
        code += QByteArray::number(i) + " O''Brien \xC3\xA9\r\n";
    }
    const QString tpl = dir.write(QStringLiteral("t.tpl"), "@@ID@@ @@NAME@@");
    const QString old = dir.write(QStringLiteral("old.sql"), "old\r\n");
    struct Case {
        const char* name;
        QByteArray failing;
        QStringList flags;
        QByteArray err;
    };
    const Case cases[] = {
        {"unterminated quote",
         "30000;\"open\r\nstill open\r\n",
         {"--rfc4180"},
         "Unterminated quoted field in the record that starts on line 30002.\n"},
        {"code too large",
         QByteArray("@@NAME@@").repeated(1000) + ';' + QByteArray(150'000, 'x') + "\r\n",
         {"--no-rfc4180"},
         "Line 30002: the code of this record grows past "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString in = dir.write(QStringLiteral("in.csv"), csv + c.failing);
        const QStringList args =
            QStringList{"--template", tpl, "--separator", ";", "--no-comment"} + c.flags +
            QStringList{in};
        const GenResult r = RunGen(isolated(dir, args));
        EXPECT_EQ(r.exitCode, 1);
        // The message names the input and the record's line, as a reading error does.
        EXPECT_TRUE(r.err.startsWith("quelbrix-gen: " + in.toUtf8() + ": " + c.err))
            << r.err.toStdString();
        // An expected text that ends with a line feed is the complete message. The other one stops
        // before the size limit, which this test does not spell out.
        if (c.err.endsWith('\n')) { // the whole message
            EXPECT_EQ(r.err, "quelbrix-gen: " + in.toUtf8() + ": " + c.err);
            EXPECT_TRUE(r.out == code);
        } else {
            // The last line must be that of a good record and the count must be exactly theirs, so
            // no piece of the failing record got out.
            EXPECT_TRUE(r.out.endsWith(" O''Brien \xC3\xA9\r\n"));
            EXPECT_EQ(r.out.count('\n'), 30'000);
        }
        // The same failure with a file as output must keep the old contents, although the code
        // before the failing record was fine.
        EXPECT_EQ(RunGen(isolated(dir, args + QStringList{"-o", old})).exitCode, 1);
        EXPECT_EQ(bytesOf(old), QByteArray("old\r\n"));
    }
}

TEST(GenProcessTest, OutputToADeviceIsWrittenDirectly) {
    TempDir dir;
    const QStringList args =
        isolated(dir, {"--template", dir.write("t.tpl", "x"), dir.write("in.csv", "A\r\n1\r\n")});
    // A device must be opened and written as it is; putting a finished file in its place would
    // replace the device.
    EXPECT_EQ(RunGen(args + QStringList{"-o", "/dev/null"}).exitCode, 0);
    EXPECT_EQ(RunGen(args + QStringList{"-o", "-"}).out,
              QByteArray("/* Template used:\r\nx\r\n*/\r\n\r\nx\r\n"));
    // On Linux each write to /dev/full fails as if no space were left, which tests that error
    // without filling a disk.
    const GenResult full = RunGen(args + QStringList{"-o", "/dev/full"});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err, QByteArray("quelbrix-gen: Cannot create file \"/dev/full\". Disk full.\n"));
}

TEST(GenProcessTest, TheWindowsFilesBesideTheProgramAreTheDefaults) {
    // A copy of the program in a folder of its own, with the window's two files beside it.
    TempDir dir;
    // The program looks for its files in its own folder, so a copy is run and nothing has to be
    // placed beside the built one.
    const QString program = dir.path(QStringLiteral("quelbrix-gen"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUELBRIX_GEN), program));
    dir.write(QStringLiteral("Quelbrix.ini"),
              "[OptionsCombobox]\r\nComboBoxDelimiter=2\r\n[Options_Edit]\r\nEditPrefixSuffix=\\#\\"
              "\r\nEditFind2=\\x\\\r\nEditReplace2=\\X\\\r\n[Options_Checkbox]\r\n"
              "CheckBoxTemplateComment=0\r\nCheckBoxCRLF=1\r\nCheckBoxReplace2=1\r\n");
    dir.write(QStringLiteral("Quelbrix.tpl"), "V('#A#', #B#);\r\n");
    const QByteArray csv = "A,B\r\nxy,null\r\nO'x,2\r\n";

    // With no arguments at all, the template, separator and other settings must come from the two
    // files.
    GenRun saved({}, csv);
    saved.program = program;
    const GenResult r = RunGen(saved);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, QByteArray());
    // The comma splits the fields and # marks them in the template. Replacing x by X turns xy into
    // Xy, and O'x becomes O''X with its quote doubled. An empty line follows each record, which
    // the next run turns off.
    EXPECT_EQ(r.out, QByteArray("V('Xy', null);\r\n\r\nV('O''X', 2);\r\n\r\n"));

    GenRun flags({"--no-empty-line", "--no-quote-doubling", "--separator", ";"},
                 "A;B\r\nNULL;it's\r\n");
    flags.program = program;
    // The options given outweigh the saved ones: the semicolon splits and the quote in it's stays
    // single. The quoted 'NULL' comes out as a bare NULL.
    EXPECT_EQ(RunGen(flags).out, QByteArray("V(NULL, it's);\r\n"));

    // Escaped for JSON, empty values as NULL, LF line ends: the saved template, the options given.
    GenRun json({"--no-empty-line", "--escape", "json", "--empty-null", "--line-ends", "lf"},
                "A,B\r\na\"q\"\\\tZ\xC3\xBCrich,\r\n");
    json.program = program;
    // Within the first value each quote and the backslash get a backslash in front and the tab
    // becomes \t, while the letter outside ASCII stays as it is. The empty second value becomes
    // NULL.
    EXPECT_EQ(RunGen(json).out, QByteArray("V('a\\\"q\\\"\\\\\\tZ\xC3\xBCrich', NULL);\n"));

    // --defaults: a new window's settings (TAB, the comment, CR LF), the template given.
    const QString tpl = dir.write(QStringLiteral("own.tpl"), "<@@A@@>\n");
    // The saved files still lie beside the program and must have no effect: @@ marks the fields
    // again and x is not turned into X.
    GenRun factory({"--defaults", "--template", tpl}, "A\r\nx'y\r\n");
    factory.program = program;
    EXPECT_EQ(RunGen(factory).out,
              QByteArray("/* Template used:\r\n<@@A@@>\r\n*/\r\n\r\n<x''y>\r\n"));
    GenRun factoryLf({"--defaults", "--template", tpl, "--line-ends", "lf"}, "A\r\nx\r\n");
    factoryLf.program = program;
    // The choice of line ends reaches the template comment too, not just the code of the records.
    EXPECT_EQ(RunGen(factoryLf).out, QByteArray("/* Template used:\n<@@A@@>\n*/\n\n<x>\n"));

    // The options file remains, so the failure below comes from the template alone.
    QFile::remove(dir.path(QStringLiteral("Quelbrix.tpl")));
    GenRun none({}, csv);
    none.program = program;
    const GenResult missing = RunGen(none);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith("quelbrix-gen: No template:")) << missing.err.toStdString();
}

TEST(GenProcessTest, InstalledItReadsTheWindowsFilesInTheUsersConfigurationFolder) {
    // An installed layout: share/quelbrix beside bin, so nothing is kept beside the program.
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("usr/bin"))) &&
                QDir().mkpath(dir.path(QStringLiteral("usr/share/quelbrix"))) &&
                QDir().mkpath(dir.path(QStringLiteral("xdg/Quelbrix"))));
    const QString program = dir.path(QStringLiteral("usr/bin/quelbrix-gen"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUELBRIX_GEN), program));
    dir.write(QStringLiteral("xdg/Quelbrix/Quelbrix.ini"),
              "[Options_Edit]\r\nEditPrefixSuffix=\\#\\\r\n[Options_Checkbox]\r\n"
              "CheckBoxTemplateComment=0\r\n");
    dir.write(QStringLiteral("xdg/Quelbrix/Quelbrix.tpl"), "V(#A#);");

    // The child processes inherit this variable from the test program. It is removed once both
    // runs are done, so that later tests do not read settings from this folder.
    qputenv("XDG_CONFIG_HOME", dir.path(QStringLiteral("xdg")).toUtf8());
    GenRun run({}, "A\r\n1\r\n");
    run.program = program;
    const GenResult r = RunGen(run);
    GenRun help({QStringLiteral("--help")});
    help.program = program;
    const QByteArray helpText = RunGen(help).out;
    qunsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(r.err, QByteArray());
    EXPECT_EQ(r.out, QByteArray("V(1);\r\n"));
    // The help names the files it would use, so it must run with the same program copy and
    // variable as the run above.
    EXPECT_TRUE(helpText.contains("Settings are read from: " +
                                  dir.path(QStringLiteral("xdg/Quelbrix/Quelbrix.ini")).toUtf8() +
                                  "\nThe template is read from: " +
                                  dir.path(QStringLiteral("xdg/Quelbrix/Quelbrix.tpl")).toUtf8() +
                                  "\n"))
        << helpText.toStdString();
}

/** A pseudo-terminal whose far end is a path the program can take as standard error. */
class PseudoTerminal {
public:
    // If a step fails, m_slave stays empty, and the test checks that before using it. The far end
    // can be opened only after it is granted and unlocked. O_NOCTTY keeps this terminal from
    // becoming the test's controlling one, and the non-blocking mode is what lets readAvailable
    // return when nothing is waiting.
    PseudoTerminal() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_slave = QString::fromLocal8Bit(::ptsname(m_master));
        if (m_master >= 0)
            ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal() {
        if (m_master >= 0)
            ::close(m_master);
    }
    const QString& slave() const { return m_slave; }
    // Reads until read gives nothing more. An empty buffer and a far end that has been closed both
    // end the loop, so it can be called after the program has exited.
    QByteArray readAvailable() {
        QByteArray all;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(m_master, buf, sizeof buf)) > 0)
            all.append(buf, n);
        return all;
    }

private:
    // Stays -1 if no terminal could be opened; otherwise this object owns the descriptor and
    // closes it in the destructor.
    int m_master = -1;
    QString m_slave;
};

TEST(GenProcessTest, ProgressOnlyOnATerminalAndErasedAtTheEnd) {
    TempDir dir;
    QByteArray csv = "ID,NAME\n";
    // Grows the input to at least 9 MiB. The current size serves as the ID, so the first record
    // has 8, the length of the header line.
    while (csv.size() < (9 << 20))
        csv += QByteArray::number(csv.size()) + ",some name or other\n";
    const QString big = dir.write(QStringLiteral("big.csv"), csv);
    const QStringList args =
        isolated(dir, {"--template", dir.write("t.tpl", "@@ID@@"), "--separator", "comma", "-o",
                       dir.path("out.txt"), big});

    // The same big input with standard error on a pipe must show nothing, so the terminal is what
    // makes the difference below.
    const GenResult piped = RunGen(args);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.err, QByteArray());

    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.slave().isEmpty());
    GenRun run(args);
    run.errorFile = terminal.slave();
    EXPECT_EQ(RunGen(run).exitCode, 0);
    // Read after the program has ended, so this holds the displays of the whole run in sequence.
    const QByteArray shown = terminal.readAvailable();
    EXPECT_TRUE(shown.startsWith("\rquelbrix-gen:   0%  0 records  ")) << shown.toStdString();
    EXPECT_FALSE(shown.contains('\n'));
    // Each display rewrites the line; the last one blanks the widest.
    ASSERT_TRUE(shown.endsWith('\r'));
    // Without its final return the text splits into an empty piece before the first return, then
    // the displays, then the run of blanks that erased them. The blanks are taken off so that the
    // last entry left is the last real display.
    QList<QByteArray> lines = shown.chopped(1).split('\r');
    const QByteArray blank = lines.takeLast();
    EXPECT_EQ(blank, QByteArray(blank.size(), ' '));
    // If the blanks were shorter than some display, the end of that one could remain visible on
    // the terminal.
    for (const QByteArray& line : lines)
        EXPECT_LE(line.size(), blank.size());
    EXPECT_TRUE(lines.constLast().contains(" MB/s")) << shown.toStdString();
    // Where the run's settings come from, said only here and in --help.
    EXPECT_TRUE(lines.constLast().contains(" MB/s  (options empty.ini)")) << shown.toStdString();

    // A small input gets none.
    run.args = isolated(dir, {"--template", dir.path("t.tpl"), dir.write("s.csv", "ID\n1\n")});
    // The run still has the terminal as standard error, so the small input is the reason that
    // nothing is displayed.
    EXPECT_EQ(RunGen(run).exitCode, 0);
    EXPECT_EQ(terminal.readAvailable(), QByteArray());
}

} // namespace
