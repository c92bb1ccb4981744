// SPDX-License-Identifier: MIT
// quelbrix-gen with job files: the examples' jobs, --save-job against the same command line,
// settings given over a job's, a newer version's keys, faulty jobs, an installed program.

#include "gen_process.h"

#include "core/temp_dir.h"
#include "options/job_file.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Puts an empty options file in front of the arguments, so a run's settings come only from what
// the test passes. Not for runs with --job, because the program refuses --options beside it. Each
// call writes empty.ini again in the same folder.
QStringList withoutWindowFiles(const TempDir& dir, const QStringList& args) {
    return QStringList{QStringLiteral("--options"), dir.write(QStringLiteral("empty.ini"), {})} +
           args;
}

// Runs each listed job three ways: to standard output, to a file with -o, and through --save-job.
// The committed outputs are the reference, compared byte for byte, so a change in line ends fails
// as well.
TEST(JobTest, EachExampleJobGivesTheExamplesOutput) {
    // Job, output: the job names its records relative to itself.
    const std::pair<const char*, const char*> examples[] = {
        {"customers-insert.quelbrix", "customers-insert.sql"},
        {"products-rows.quelbrix", "products-rows.html"},
        {"colors-switch.quelbrix", "colors-switch.inc"},
        {"events-jsonl.quelbrix", "events.jsonl"},
        {"customers-multirow.quelbrix", "customers-multirow.sql"},
        {"products-json.quelbrix", "products.json"},
        {"people-postgres.quelbrix", "people-postgres.sql"},
        {"people-json.quelbrix", "people.json"},
        {"people-table.quelbrix", "people-table.html"},
        {"fields-insert.quelbrix", "fields-insert.sql"},
        {"fields-update.quelbrix", "fields-update.sql"},
        {"fields-upsert.quelbrix", "fields-upsert.sql"},
        {"fields-create.quelbrix", "fields-create.sql"},
        {"fields-json.quelbrix", "fields.json"},
        {"catalog-insert.quelbrix", "catalog-insert.sql"},
        {"manual-sections.quelbrix", "manual-sections.html"},
        {"orders-json.quelbrix", "orders.json"},
        {"customers-create.quelbrix", "customers-create.sql"},
        {"customers-typed.quelbrix", "customers-typed.sql"},
        {"customers-upsert.quelbrix", "customers-upsert.sql"},
        {"customers-update.quelbrix", "customers-update.sql"},
        {"customers-delete.quelbrix", "customers-delete.sql"},
    };
    // Every job in the folder is run here.
    QSet<QString> listed;
    for (const auto& [job, output] : examples)
        listed.insert(QLatin1String(job));
    // The two sets must be equal, so the check works both ways: a job added to the folder without
    // a row above fails, and so does a row whose job is gone.
    const QStringList jobs =
        QDir(examplePath("")).entryList({QStringLiteral("*.quelbrix")}, QDir::Files);
    EXPECT_EQ(QSet<QString>(jobs.begin(), jobs.end()), listed);
    const QByteArray readme = bytesOf(examplePath("README.md"));

    TempDir dir;
    for (const auto& [job, output] : examples) {
        SCOPED_TRACE(job);
        // The backticks on both sides make this a match on the whole file name, so the job must
        // stand in the README as a code span.
        EXPECT_TRUE(readme.contains(QByteArray("`") + job + '`'));
        const QByteArray expected = bytesOf(examplePath(output));
        const GenResult toStdout = RunGen({"--job", examplePath(job)});
        EXPECT_EQ(toStdout.exitCode, 0);
        EXPECT_EQ(toStdout.err, QByteArray());
        EXPECT_EQ(toStdout.out, expected);

        const QString saved = dir.path(QLatin1String(output));
        // -o has to give the same bytes as standard output did. The file takes the example's
        // output name inside the temporary folder, so the committed file is not touched.
        const GenResult toFile = RunGen({"--job", examplePath(job), "-o", saved});
        EXPECT_EQ(toFile.exitCode, 0);
        EXPECT_EQ(bytesOf(saved), expected);

        // The job as --save-job writes it again beside itself: nothing changes under version
        // control.
        const QString copy = dir.path(QStringLiteral("resaved.quelbrix"));
        const GenResult resaved = RunGen({"--job", examplePath(job), "--save-job", copy});
        EXPECT_EQ(resaved.exitCode, 0) << resaved.err.toStdString();
        // jobFileBytes takes the path the job is written for, since a job names its records
        // relative to itself. The first check uses the copy's path, the second the example's own,
        // which must reproduce the committed file exactly.
        Job expectedJob = readJob(examplePath(job));
        EXPECT_EQ(bytesOf(copy), jobFileBytes(expectedJob, copy));
        EXPECT_EQ(jobFileBytes(expectedJob, examplePath(job)), bytesOf(examplePath(job)));
    }
}

TEST(JobTest, ASavedJobRunsAsTheCommandLineItWasSavedFrom) {
    TempDir dir;
    // The records are chosen to need escaping: an apostrophe in the first NAME, a comma and
    // doubled quotes in the first NOTE (read as a, "b"), an empty NAME in the second record and a
    // < for the HTML escape.
    const QString csv = dir.write(QStringLiteral("in.csv"),
                                  "ID,NAME,NOTE\r\n1,O'Hara,\"a, \"\"b\"\"\"\r\n2,,x<y\r\n");
    // NAME stands in single quotes and NOTE in double quotes, so quote doubling and the escapes
    // have something to act on. The blank line at the end gives --empty-line a case.
    const QString tpl =
        dir.write(QStringLiteral("t.tpl"), "V(@@ID@@, '@@NAME@@', \"@@NOTE@@\")\r\n\r\n");
    // Several values are hard to keep in a line of text: spaces at an edge as in " = " and "[ ",
    // quotes that belong to the value as in "\"]\"", and " ;\\n", which reaches the program as a
    // backslash and an n, not as a line break.
    const QStringList commandLines[] = {
        {"--separator", "comma"},
        {"--separator", ",", "--rfc4180", "--escape", "html", "--empty-null", "--line-ends", "lf",
         "--no-comment", "--empty-line"},
        {"--separator",
         "comma",
         "--no-quote-doubling",
         "--replace",
         " = ",
         "==",
         "--replace",
         "'NULL'",
         "null",
         "--between",
         ", ",
         "--after-last",
         " ;\\n",
         "--group-header",
         "[ ",
         "--group-footer",
         "\"]\"",
         "--group-size",
         "1",
         "--prefix-suffix",
         "@@"},
        {"--separator", "comma", "--no-replace", "--escape", "c"},
    };
    int n = 0;
    for (const QStringList& flags : commandLines) {
        SCOPED_TRACE(flags.join(u' ').toStdString());
        // The records file is left out of args and added last by each run, so the direct run and
        // the saving run differ only in --save-job.
        const QStringList args = withoutWindowFiles(dir, flags + QStringList{"--template", tpl});
        const GenResult direct = RunGen(args + QStringList{csv});
        // Stops the test here, because the later comparisons mean nothing without a good direct
        // output.
        ASSERT_EQ(direct.exitCode, 0) << direct.err.toStdString();

        // Each command line gets a job file of its own, j1 to j4, so a save that wrote nothing
        // cannot pass on the file of the round before.
        const QString job = dir.path(QStringLiteral("j%1.quelbrix").arg(++n));
        // With --save-job the run only writes the job: the records are named but no output is
        // generated, hence the empty standard output.
        const GenResult save = RunGen(args + QStringList{"--save-job", job, csv});
        EXPECT_EQ(save.exitCode, 0) << save.err.toStdString();
        EXPECT_EQ(save.out, QByteArray());
        const QByteArray saved = bytesOf(job);

        // Nothing but the job is given, so the records, the template and every setting that shapes
        // the output must have come through the file.
        const GenResult fromJob = RunGen({"--job", job});
        EXPECT_EQ(fromJob.exitCode, 0) << fromJob.err.toStdString();
        EXPECT_EQ(fromJob.out, direct.out);

        // Saved again through the command line: the same bytes.
        EXPECT_EQ(RunGen({"--job", job, "--save-job", job}).exitCode, 0);
        // The job was read and written in place. Bytes equal to the first save show that reading
        // and writing lose nothing and that the form is stable.
        EXPECT_EQ(bytesOf(job), saved);
    }
}

// Each run changes one thing or a few over the same job file, and the next run starts from the
// job's own values again, since nothing here saves it.
TEST(JobTest, TheCommandLineOverridesTheJobForOneRun) {
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("jobs"))));
    dir.write(QStringLiteral("a.csv"), "ID;NAME\n1;x\n");
    const QString other = dir.write(QStringLiteral("b.csv"), "ID,NAME\n2,y\n");
    // The job lies in jobs/ and its files one folder up, so ../a.csv and ../out.txt are right only
    // when taken relative to the job's folder.
    const QString job = dir.write(QStringLiteral("jobs/t.quelbrix"),
                                  "quelbrix-job 1\nseparator = semicolon\ncomment = off\n"
                                  "records = ../a.csv\noutput = ../out.txt\n"
                                  "template:\n<@@ID@@:@@NAME@@>\n");

    // The job's own files.
    EXPECT_EQ(RunGen({"--job", job}).out, QByteArray());
    // The job sets no line ends, so the template's \n comes out as \r\n.
    EXPECT_EQ(bytesOf(dir.path(QStringLiteral("out.txt"))), QByteArray("<1:x>\r\n"));
    // Standard output, standard input, another file, other settings, another template.
    EXPECT_EQ(RunGen({"--job", job, "-o", "-"}).out, QByteArray("<1:x>\r\n"));
    // The two dashes differ: the one after -o sends the output to standard output, the last one
    // takes the records from standard input in place of the job's ../a.csv.
    EXPECT_EQ(RunGen({"--job", job, "-o", "-", "-"}, "ID;NAME\n3;z\n").out,
              QByteArray("<3:z>\r\n"));
    // The file and the separator have to change together, as b.csv is split by commas while the
    // job says semicolon.
    EXPECT_EQ(RunGen({"--job", job, "-o", "-", "--separator", "comma", other}).out,
              QByteArray("<2:y>\r\n"));
    // --comment wins over the job's comment = off, and --line-ends lf applies to the comment block
    // as well as to the record.
    EXPECT_EQ(RunGen({"--job", job, "-o", "-", "--comment", "--line-ends", "lf"}).out,
              QByteArray("/* Template used:\n<@@ID@@:@@NAME@@>\n*/\n\n<1:x>\n"));
    // The given template replaces the job's, while the job's records and separator still hold. It
    // has no line break at its end, yet the output line gets one.
    EXPECT_EQ(RunGen({"--job", job, "-o", "-", "--template",
                      dir.write(QStringLiteral("o.tpl"), "[@@NAME@@]")})
                  .out,
              QByteArray("[x]\r\n"));

    // A job without a template needs one given.
    const QString bare = dir.write(QStringLiteral("bare.quelbrix"), "quelbrix-job 1\n");
    // The records come in on standard input, so the template is the only thing this job lacks. The
    // message names the job file and the switch that helps.
    const GenResult none = RunGen({"--job", bare}, "A\n1\n");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "quelbrix-gen: No template: the job " + bare.toUtf8() +
                            " has none; give one with --template FILE.\n");
}

// A lookup file's relative name is the job's, wherever the run starts; without a job it is the
// template file's; and a job saved elsewhere keeps the name as the template writes it.
TEST(JobTest, LookupFilesAreNamedRelativeToTheJobOrTheTemplate) {
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("jobs/tables"))));
    dir.write(QStringLiteral("jobs/tables/cc.csv"), "CODE;NAME\nDE;Germany\n");
    // A table with the same file name but outside jobs/tables; a lookup that landed here would
    // print <wrong folder> instead of <Germany>.
    dir.write(QStringLiteral("cc.csv"), "CODE;NAME\nDE;wrong folder\n");
    const char* templ = "<@@CC|lookup(tables/cc.csv,CODE,NAME)@@>";
    const QString job =
        dir.write(QStringLiteral("jobs/t.quelbrix"),
                  QByteArray("quelbrix-job 1\nseparator = semicolon\ncomment = off\n"
                             "template:\n") +
                      templ + "\n");
    GenRun run({"--job", job, "-o", "-"}, "CC\nDE\n");
    // The run starts one folder above jobs/, where tables/cc.csv does not exist, so the lookup
    // succeeds only if the name is taken relative to the job.
    run.workingFolder = dir.path(QString());
    EXPECT_EQ(RunGen(run).out, QByteArray("<Germany>\r\n"));
    const QString tpl = dir.write(QStringLiteral("jobs/t.tpl"), templ);
    // The same lookup without a job: --defaults and the switches stand in for the job's settings,
    // and the base for the relative name is now the folder of t.tpl.
    GenRun byTemplate({"--defaults", "--separator", "semicolon", "--no-comment", "--template", tpl},
                      "CC\nDE\n");
    byTemplate.workingFolder = dir.path(QString());
    EXPECT_EQ(RunGen(byTemplate).out, QByteArray("<Germany>\r\n"));
    // Saved as another job beside it, the name is the template's, and the run finds the file.
    const QString saved = dir.path(QStringLiteral("jobs/u.quelbrix"));
    ASSERT_EQ(RunGen({"--job", job, "--save-job", saved}).exitCode, 0);
    // The template text must be carried over unchanged. Rewriting the lookup name to a full path
    // would also find the table, but would fail here.
    EXPECT_TRUE(bytesOf(saved).contains(templ));
    EXPECT_EQ(RunGen({"--job", saved, "-o", "-"}, "CC\nDE\n").out, QByteArray("<Germany>\r\n"));
}

TEST(JobTest, ANewerVersionsKeysAreReportedOnceAndKept) {
    TempDir dir;
    const QByteArray bytes = "quelbrix-job 1\nseparator = comma\nfilter = upper\ncomment = off\n"
                             "sort = NAME\ntemplate:\n@@NAME@@\n";
    const QString job = dir.write(QStringLiteral("new.quelbrix"), bytes);
    // Unknown keys are a warning and not an error: the run ends with 0, and the known settings
    // still apply. Both keys share one message.
    const GenResult r = RunGen({"--job", job}, "NAME\nx\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QByteArray("x\r\n"));
    EXPECT_EQ(r.err, "quelbrix-gen: warning: " + job.toUtf8() +
                         ": settings this version does not know: filter (line 3), sort (line 5) "
                         "(ignored)\n");

    // When saving, the warning ends in (kept) instead of (ignored). Each unknown key has to follow
    // the same known key as before, and is not gathered at the end of the settings.
    const QString copy = dir.path(QStringLiteral("copy.quelbrix"));
    const GenResult saved = RunGen({"--job", job, "--save-job", copy});
    EXPECT_EQ(saved.exitCode, 0);
    EXPECT_TRUE(saved.err.endsWith("(kept)\n")) << saved.err.toStdString();
    const QByteArray written = bytesOf(copy);
    EXPECT_TRUE(written.contains("separator = comma\nfilter = upper\n"));
    EXPECT_TRUE(written.contains("comment = off\nsort = NAME\n"));
}

TEST(JobTest, FaultsAndWrongCommandLines) {
    TempDir dir;
    const QString bad = dir.write(QStringLiteral("bad.quelbrix"),
                                  "quelbrix-job 1\nseparator = comma\nescape = xml\n");
    // A bad value ends the run with 1 and no output, and the message lists the values that are
    // allowed.
    const GenResult badValue = RunGen({"--job", bad}, "A\n1\n");
    EXPECT_EQ(badValue.exitCode, 1);
    EXPECT_EQ(badValue.out, QByteArray());
    EXPECT_EQ(badValue.err, "quelbrix-gen: " + bad.toUtf8() +
                                ": line 3: escape takes none, html, json or c, not \"xml\"\n");

    // A fault of the job's template names the job file's line; a --template given instead,
    // its own file and line.
    const QString faulty =
        dir.write(QStringLiteral("faulty.quelbrix"),
                  "quelbrix-job 1\nseparator = comma\n\ntemplate:\nINSERT\n  (@@A|uper@@);\n");
    const GenResult inJob = RunGen({"--job", faulty}, "A\n1\n");
    EXPECT_EQ(inJob.exitCode, 1);
    EXPECT_EQ(inJob.err, "quelbrix-gen: " + faulty.toUtf8() +
                             ": line 6: Error: unknown filter or wrong arguments in placeholder "
                             "@@A|uper@@ (did you mean upper?)\n");
    const QString tpl = dir.write(QStringLiteral("other.tpl"), "x\r\n@@?A@@\r\n");
    // The job's own template is faulty too, but --template takes its place, so only the given
    // file's fault shows, counted from that file's first line.
    const GenResult inFile = RunGen({"--job", faulty, "--template", tpl}, "A\n1\n");
    EXPECT_EQ(inFile.err, "quelbrix-gen: " + tpl.toUtf8() +
                              ": line 2: Error: conditional piece @@?A@@ is not closed.\n");

    const GenResult missing = RunGen({"--job", dir.path(QStringLiteral("none.quelbrix"))});
    EXPECT_EQ(missing.exitCode, 1);
    // Only the start is compared, up to the file name; the reason that follows is left open.
    EXPECT_TRUE(missing.err.startsWith(
        "quelbrix-gen: " + dir.path(QStringLiteral("none.quelbrix")).toUtf8() + ": "));

    // A value the job cannot keep: no file is written.
    const QString notSaved = dir.path(QStringLiteral("n.quelbrix"));
    // Here "a\nb" holds a real line break, unlike the backslash and n saved in the earlier test.
    // The job has no way to keep it, and the refusal must come before the file is created.
    const GenResult lineBreak = RunGen(withoutWindowFiles(
        dir, {"--template", dir.write("t.tpl", "x"), "--between", "a\nb", "--save-job", notSaved}));
    EXPECT_EQ(lineBreak.exitCode, 1);
    EXPECT_TRUE(lineBreak.err.startsWith("quelbrix-gen: A job cannot keep between \"a\nb\""));
    EXPECT_FALSE(QFile::exists(notSaved));

    // Mistakes in the command line itself end with 2, faults in files with 1. The job named here
    // has a bad value, so a 2 also shows that the switches are checked before the job's content
    // counts.
    const std::pair<QStringList, const char*> usage[] = {
        {{"--job", bad, "--defaults"}, "--job and --defaults exclude each other"},
        {{"--job", bad, "--options", bad}, "--job and --options exclude each other"},
        {{"--job", ""}, "--job takes a file name, not \"\""},
        {{"--save-job", ""}, "--save-job takes a file name, not \"\""},
        {{"--job"}, "Missing value after '--job'."},
    };
    for (const auto& [args, message] : usage) {
        SCOPED_TRACE(message);
        const GenResult r = RunGen(args);
        EXPECT_EQ(r.exitCode, 2);
        // Compares the first line only, up to its line break, so more text may follow the message.
        EXPECT_TRUE(r.err.startsWith(QByteArray("quelbrix-gen: ") + message + '\n'))
            << r.err.toStdString();
    }

    const GenResult help = RunGen({"--help"});
    for (const char* text : {"--job <FILE>", "--save-job <FILE>", "With --job FILE, the job"})
        EXPECT_TRUE(help.out.contains(text)) << text;
}

TEST(JobTest, ARecordsNameThatIsNotUtf8IsKeptByItsBytes) {
    // A Latin-1 name as the shell gives it: the job saved from it runs on the same file.
    TempDir dir;
    dir.write(QStringLiteral("t.tpl"), "T @@ID@@");
    // The shell's printf makes the name, as octal 351 is the single byte E9, which is not valid
    // UTF-8 before a dot. For sh -c the first argument after the script is $0, here the program,
    // and the next is $1, the folder. The && chain turns a failure of any step into the exit code.
    GenRun run(
        {"-c",
         "cd \"$1\" && name=$(printf 'caf\\351.csv') && printf 'ID\\n7\\n' > \"$name\" && "
         "\"$0\" --defaults --no-comment --template t.tpl \"$name\" --save-job j.quelbrix && "
         "\"$0\" --job j.quelbrix",
         QStringLiteral(QUELBRIX_GEN), dir.path(QString())});
    run.program = QStringLiteral("/bin/sh");
    const GenResult r = RunGen(run);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // One line only: the saving run prints nothing, and the second run finds the same file through
    // the job.
    EXPECT_EQ(r.out, QByteArray("T 7\r\n"));
    // The job holds the byte as the text \xe9 inside e"...", so the job file itself stays plain
    // ASCII in this line.
    EXPECT_TRUE(bytesOf(dir.path(QStringLiteral("j.quelbrix")))
                    .contains("\nrecords = e\"caf\\xe9.csv\"\n"));
}

TEST(JobTest, NoOutputReplacesAnInputOfItsRun) {
    TempDir dir;
    const QByteArray records = "ID\n1\n";
    const QString csv = dir.write(QStringLiteral("rec.csv"), records);
    const QString tpl = dir.write(QStringLiteral("t.tpl"), "T @@ID@@\n");
    const QString ini = dir.write(QStringLiteral("o.ini"), {});
    const QString link = dir.path(QStringLiteral("link.csv"));
    // A second name for the records file. The cases that write to it pass only if files are
    // compared by what they are and not by their names.
    ASSERT_TRUE(QFile::link(csv, link));
    const QByteArray head = "quelbrix-job 1\nrecords = rec.csv\n";
    const QString job = dir.write(QStringLiteral("j.quelbrix"), head + "template:\nT\n");
    // This job names itself as its output, so the conflict lies in the file and not in the command
    // line.
    const QString self =
        dir.write(QStringLiteral("self.quelbrix"), head + "output = self.quelbrix\ntemplate:\nT\n");
    const QString onRecords =
        dir.write(QStringLiteral("rec.quelbrix"), head + "output = link.csv\ntemplate:\nT\n");
    // The contents of every real input before the runs. The link is left out, since it leads to
    // rec.csv, which is here already.
    const QMap<QString, QByteArray> before = {
        {csv, records},      {tpl, bytesOf(tpl)},   {ini, {}},
        {job, bytesOf(job)}, {self, bytesOf(self)}, {onRecords, bytesOf(onRecords)}};

    // Builds the full expected message. The output keeps the name it was given and the input its
    // own: for the link that is link.csv is the same file as the records, then rec.csv.
    const auto same = [](const QString& output, const char* role, const QString& input) {
        return "quelbrix-gen: " + output.toUtf8() + " is the same file as the " + role + ' ' +
               input.toUtf8() + ": nothing is written, an output never replaces an input.\n";
    };
    // The records arrive on standard input, so the program has no name to compare with -o; it must
    // recognise the open file itself.
    GenRun fromStdin({"--options", ini, "--template", tpl, "-o", csv, "-"});
    fromStdin.inputFile = csv;
    // Appended to the file being read, the code would be read again and again.
    GenRun appended({"--options", ini, "--template", tpl});
    // Both streams are the same file. Appending matters to the case, because opening the output
    // with truncation would empty the records before the program could look at them.
    appended.inputFile = csv;
    appended.outputFile = csv;
    appended.appendOutput = true;
    // Covers the three ways to name an output, which are --save-job, -o and the job's output key,
    // against the records, template, options file and job as inputs.
    const std::pair<GenRun, QByteArray> cases[] = {
        {GenRun({"--defaults", "--template", tpl, csv, "--save-job", link}),
         same(link, "records", csv)},
        {GenRun({"--defaults", "--template", tpl, csv, "--save-job", tpl}),
         same(tpl, "template", tpl)},
        {GenRun({"--defaults", "--template", tpl, "-o", tpl, csv}), same(tpl, "template", tpl)},
        {GenRun({"--options", ini, "--template", tpl, "-o", ini, csv}),
         same(ini, "options file", ini)},
        {GenRun({"--job", job, "-o", link}), same(link, "records", csv)},
        {GenRun({"--job", job, "-o", job}), same(job, "job", job)},
        {GenRun({"--job", self}), same(self, "job", self)},
        {GenRun({"--job", onRecords}), same(link, "records", csv)},
        {fromStdin, same(csv, "records", QStringLiteral("(standard input)"))},
        {appended,
         same(QStringLiteral("standard output"), "records", QStringLiteral("(standard input)"))},
    };
    for (const auto& [run, message] : cases) {
        SCOPED_TRACE(run.args.join(u' ').toStdString());
        const GenResult r = RunGen(run);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, message);
        // All the files are compared after each case, not only the one aimed at, so each case also
        // starts from unchanged inputs.
        for (auto file = before.cbegin(); file != before.cend(); ++file)
            EXPECT_EQ(bytesOf(file.key()), file.value()) << file.key().toStdString();
    }

    // Saved over the job it was read from, a job is updated; its output is no input.
    EXPECT_EQ(RunGen({"--job", job, "--comment", "--save-job", job}).exitCode, 0);
    EXPECT_TRUE(bytesOf(job).contains("comment = on\n"));
    EXPECT_EQ(RunGen({"--job", job, "-o", dir.path(QStringLiteral("out.txt"))}).exitCode, 0);
}

TEST(JobTest, AFifoOrADeviceAsTheJobIsRefusedAtOnce) {
    TempDir dir;
    const QString fifo = dir.path(QStringLiteral("pipe.quelbrix"));
    // Opening a FIFO for reading normally waits until something opens it for writing, and nothing
    // does so here. /dev/zero, the other case, can be read without end. The program therefore has
    // to look at the kind of file before it reads.
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    for (const QString& job : {fifo, QStringLiteral("/dev/zero")}) {
        GenRun run({"--job", job});
        run.timeoutMs = 10'000; // a wait for a writer would be killed here
        const GenResult r = RunGen(run);
        EXPECT_EQ(r.exitCode, 1);
        // The message is compared up to the word for the kind of file, which may differ between
        // the two.
        EXPECT_TRUE(r.err.startsWith("quelbrix-gen: " + job.toUtf8() +
                                     ": a job is read from a file, not from a "))
            << r.err.toStdString();
    }
}

TEST(JobTest, AnInstalledProgramRunsAJobWithoutTheWindowsFiles) {
    // An installed layout with the window's settings in the configuration folder: a job's run
    // takes none of them.
    TempDir dir;
    // The folders of an installed program, a configuration folder and a separate work folder, so
    // that no file of one can be taken for a file of another.
    ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("usr/bin"))) &&
                QDir().mkpath(dir.path(QStringLiteral("usr/share/quelbrix"))) &&
                QDir().mkpath(dir.path(QStringLiteral("xdg/Quelbrix"))) &&
                QDir().mkpath(dir.path(QStringLiteral("work/data"))));
    const QString program = dir.path(QStringLiteral("usr/bin/quelbrix-gen"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUELBRIX_GEN), program));
    // These settings and the template below differ visibly from the job's: if the window's
    // template were used, the output would begin with "window" and not with "job".
    dir.write(QStringLiteral("xdg/Quelbrix/Quelbrix.ini"),
              "[Options_Edit]\r\nEditPrefixSuffix=\\#\\\r\n[OptionsCombobox]\r\n"
              "ComboBoxDelimiter=2\r\n");
    dir.write(QStringLiteral("xdg/Quelbrix/Quelbrix.tpl"), "window #A#");
    // The records are split by tabs and the job names no separator, so the expected 12 also
    // depends on the separator used when none is set.
    dir.write(QStringLiteral("work/data/in.csv"), "A\tB\n1\t2\n");
    const QString job = dir.write(QStringLiteral("work/t.quelbrix"),
                                  "quelbrix-job 1\ncomment = off\nrecords = data/in.csv\n"
                                  "template:\njob @@A@@@@B@@\n");

    // Set in the test's own process for the program to inherit. The variable is removed before the
    // first check, so a failing check does not leave it set for later tests.
    qputenv("XDG_CONFIG_HOME", dir.path(QStringLiteral("xdg")).toUtf8());
    GenRun run({"--job", job});
    run.program = program;
    const GenResult r = RunGen(run);
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The two placeholders stand side by side, so the values 1 and 2 join to 12 with nothing
    // between them.
    EXPECT_EQ(r.out, QByteArray("job 12\r\n"));
}

} // namespace
