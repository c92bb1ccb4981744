// SPDX-License-Identifier: MIT
#include "options/job_file.h"

#include "core/file_name.h"
#include "core/temp_dir.h"
#include "options/option_cases.h"
#include "options/option_table.h"
#include "qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using optioncases::caseOf;
using optioncases::changedFields;
using optioncases::OptionCase;

/** One component's value, as the window or the options file would give it. */
class OneComponent : public ComponentValues {
public:
    explicit OneComponent(const OptionCase& c) : m_case(c) {}
    std::optional<bool> checkBox(const QString& name) const override {
        // A name other than the case's gives nullopt, so the settings built from this should
        // differ from the defaults in the case's own fields and nowhere else, which the test
        // compares with `changed`.
        if (name != QLatin1String(m_case.row))
            return std::nullopt;
        // Any value but exactly "0" counts as checked, an empty one included.
        return QByteArray(m_case.value) != "0";
    }
    std::optional<QString> edit(const QString& name) const override {
        if (name != QLatin1String(m_case.row))
            return std::nullopt;
        return QString::fromUtf8(m_case.value);
    }
    std::optional<int> comboBox(const QString& name) const override {
        if (name != QLatin1String(m_case.row))
            return std::nullopt;
        // toInt() gives 0 for text that is not a number, so a mistyped case would quietly pick the
        // first entry.
        return QByteArray(m_case.value).toInt();
    }

private:
    // A reference, not a copy: the case must outlive this object. The test builds the object as a
    // temporary inside one call, over a case it holds a pointer to.
    const OptionCase& m_case;
};

/** Writes `job` as `name` in `dir` and reads it back; the second write must give the same bytes. */
Job roundTrip(const TempDir& dir, const Job& job,
              const QString& name = QStringLiteral("j.quelbrix")) {
    const QString path = dir.path(name);
    saveJob(job, path);
    const QByteArray first = dir.read(name);
    Job back = readJob(path);
    // The same path is passed again because a job's file names are written relative to it; another
    // folder would give other bytes. This is an EXPECT because a fatal assertion returns without a
    // value, which a function returning a Job cannot do.
    EXPECT_EQ(jobFileBytes(back, path), first);
    return back;
}

/** An unknown key's value, as a newer version would read it. */
QString valueOfUnknown(const JobUnknownKey& unknown) {
    Job job;
    job.unknownKeys = {unknown};
    // The key has to be written straight after the first line, as it is when it stood there in the
    // job it was read from, since the second line is what gets cut out below.
    const QByteArray bytes = jobFileBytes(job, QStringLiteral("/j.quelbrix"));
    // The sheet takes any text: it stands in for the key.
    QByteArray line = bytes.mid(bytes.indexOf('\n') + 1);
    line = line.left(line.indexOf('\n'));
    // The first " = " ends the key, so one inside the value stays: from `future = e"a\nescape =
    // html"` the cut is at 6 + 3 = 9 and leaves `e"a\nescape = html"`. The value must not be
    // empty, as an empty one is written "key =" with no blank after the sign.
    const QByteArray value = line.mid(line.indexOf(" = ") + 3);
    return readJobBytes("quelbrix-job 1\nsheet = " + value + '\n', QStringLiteral("/j.quelbrix"))
        .sheet;
}

// Runs `f` and gives the message of the AppError it throws. An exception of another type passes
// through and fails the test that called.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const AppError& e) {
        return e.message();
    }
    // A text rather than an empty string, so that a comparison that fails because nothing was
    // thrown says so in its output.
    return QStringLiteral("(no error)");
}

TEST(JobFileTest, EachOptionIsOneKeyAndComesBackAsItWas) {
    TempDir dir;
    // Held in lower case, because a job's keys are read in any case: two rows whose keys differ in
    // case alone would be one key given twice.
    QSet<QString> keys;
    for (const OptionRow& row : optionTable()) {
        const OptionCase* c = caseOf(row);
        // An option added to the table without a case in option_cases.h stops the test here,
        // before the pointer is used.
        ASSERT_NE(c, nullptr);
        if (row.switchKind == SwitchKind::Pairs) {
            // Its rows have keys of their own.
            EXPECT_TRUE(row.jobKey().isEmpty());
            continue;
        }
        SCOPED_TRACE(c->row);
        ASSERT_FALSE(row.jobKey().isEmpty()) << "a row without a job key";
        EXPECT_FALSE(keys.contains(row.jobKey().toLower()));
        keys.insert(row.jobKey().toLower());

        // A new job for each row, so that what one option changes cannot show up in the check of
        // the next.
        Job job;
        // A row of the command line alone is set by its switch's value.
        if (c->value)
            job.settings = withComponentValues(RunSettings{}, OneComponent(*c));
        else
            ASSERT_TRUE(row.setValueText(job.settings, c->arguments.value(1)));
        // Checks the setup before anything is written. With this settled, a difference in the same
        // comparison after the round trip comes from writing or reading the file.
        ASSERT_EQ(changedFields(job.settings), QString::fromUtf8(c->changed));
        const Job back = roundTrip(dir, job);
        EXPECT_EQ(changedFields(back.settings), QString::fromUtf8(c->changed));
        // The line breaks on both sides pin the whole line, so a longer key with the same ending
        // or a longer value with the same start does not match. The first line of the file is the
        // format line, so a key's line has a break before it. It also means that a case's value
        // must be one that is written without quotes.
        EXPECT_TRUE(dir.read(QStringLiteral("j.quelbrix"))
                        .contains('\n' + row.jobKey().toUtf8() + " = " +
                                  row.valueText(job.settings).toUtf8() + '\n'));
    }
    // The job writes these two keys itself, for its files. An option row with the same name would
    // put the key into the file twice, which the reader refuses.
    EXPECT_FALSE(keys.contains(QStringLiteral("records")));
    EXPECT_FALSE(keys.contains(QStringLiteral("output")));
}

TEST(JobFileTest, TheDefaultJobInFull) {
    // The format users write by hand and keep under version control: every line, in order.
    TempDir dir;
    Job job;
    job.hasTemplate = true;
    job.templateText = QStringLiteral("INSERT @@ID@@;");
    // Nothing creates this file: a job keeps its name, and neither saving nor reading the job
    // needs it to exist. As the job is saved in `dir` itself, the name comes out as "data/in.csv".
    job.records = dir.path(QStringLiteral("data/in.csv"));
    roundTrip(dir, job);
    // An empty option still has its line, ending at the "=" without a blank, while the output and
    // the sheet, both empty here, have none. A new option needs its line added here, at its place
    // in the order.
    EXPECT_EQ(dir.read(QStringLiteral("j.quelbrix")), QByteArray("quelbrix-job 1\n"
                                                                 "separator = tab\n"
                                                                 "prefix-suffix = @@\n"
                                                                 "comment = on\n"
                                                                 "quote-doubling = on\n"
                                                                 "rfc4180 = off\n"
                                                                 "no-header = off\n"
                                                                 "empty-line = off\n"
                                                                 "empty-null = off\n"
                                                                 "escape = none\n"
                                                                 "line-ends = crlf\n"
                                                                 "replace-1 = on\n"
                                                                 "find-1 = 'NULL'\n"
                                                                 "replace-by-1 = NULL\n"
                                                                 "replace-2 = off\n"
                                                                 "find-2 =\n"
                                                                 "replace-by-2 =\n"
                                                                 "replace-3 = off\n"
                                                                 "find-3 =\n"
                                                                 "replace-by-3 =\n"
                                                                 "between =\n"
                                                                 "after-last =\n"
                                                                 "group-header =\n"
                                                                 "group-footer =\n"
                                                                 "group-size = 0\n"
                                                                 "clear-output = on\n"
                                                                 "file-name =\n"
                                                                 "where =\n"
                                                                 "group-by =\n"
                                                                 "dialect = standard\n"
                                                                 "null-text =\n"
                                                                 "records = data/in.csv\n"
                                                                 "template:\n"
                                                                 "INSERT @@ID@@;\n"));
}

TEST(JobFileTest, AHandWrittenJob) {
    TempDir dir;
    // A Windows editor's job: a byte-order mark, CR LF, keys in any case and spacing, blank and
    // comment lines, a value holding "=" and one between quotes, a template without a last
    // line break; every key not given keeps its default.
    const QString path = dir.write(QStringLiteral("hand.quelbrix"), "\xEF\xBB\xBFquelbrix-job 1\r\n"
                                                                    "# nightly customers\r\n"
                                                                    "\r\n"
                                                                    "SEPARATOR=;\r\n"
                                                                    "  comment   =   no  \r\n"
                                                                    "escape = JSON\r\n"
                                                                    "find-2 = a=b\r\n"
                                                                    "replace-by-2 = \" x \"\r\n"
                                                                    "replace-2 = yes\r\n"
                                                                    "between = \"\"\r\n"
                                                                    "after-last = ;\\n\r\n"
                                                                    "records = ../data/c.csv\r\n"
                                                                    "template:\r\n"
                                                                    "# not a comment: @@ID@@\r\n"
                                                                    "key = not a key\r\n"
                                                                    "  last");
    const Job job = readJob(path);
    // The fields come in the order of the settings, not of the file. "no" is read as off, "JSON"
    // as the third choice after none and html, hence 2, and the quotes around " x " go while its
    // blanks stay. "find-2" is split at its first "=", which leaves "a=b". "between" is missing
    // from the list because two quotes with nothing between them are the empty default.
    EXPECT_EQ(changedFields(job.settings),
              QStringLiteral("separator=;\nexpansion.escape=2\ntemplateComment=0\n"
                             "groups.afterLast=;\\n\nexpansion.rows[1].enabled=1\n"
                             "expansion.rows[1].find=a=b\nexpansion.rows[1].replace= x "));
    EXPECT_TRUE(job.hasTemplate);
    EXPECT_EQ(job.templateText, QStringLiteral("# not a comment: @@ID@@\nkey = not a key\n  last"));
    // The expected name is cleaned because the job's is: "../data/c.csv" is resolved from the
    // job's folder and the ".." is folded away.
    EXPECT_EQ(job.records, QDir::cleanPath(dir.path(QStringLiteral("../data/c.csv"))));
    EXPECT_TRUE(job.output.isEmpty());
    EXPECT_TRUE(job.unknownKeys.empty());
    // The job holds the template with LF, and the settings for a run get it with CR LF. The last
    // line had no break and gains none.
    EXPECT_EQ(jobRunSettings(job).templateText,
              QStringLiteral("# not a comment: @@ID@@\r\nkey = not a key\r\n  last"));
}

TEST(JobFileTest, ValuesThatNeedQuotesOrHoldAnything) {
    TempDir dir;
    // Texts that mean something else elsewhere in a job: a comment sign, the "=" itself, quotes,
    // and the template marker, which counts as such when it is a line of its own and not after
    // "between = ". Blanks at either end would be lost without quotes.
    const char* const values[] = {
        "",          " ",    ", ",    "\t;",  "x ",
        "\"",        "\"\"", "\"a\"", "a\"b", "a = b",
        "=",         "#",    "# x",   "\\n",  "\xC3\xA4\xE2\x82\xAC",
        "template:",
    };
    for (const char* value : values) {
        SCOPED_TRACE(value);
        Job job;
        job.settings.groups.between = QString::fromUtf8(value);
        job.settings.expansion.rows[2].find = QString::fromUtf8(value);
        const QString text = QString::fromUtf8(value);
        // A separator is a single character, so the first one of the text is taken: a tab from
        // "\t;", a "t" from "template:". The empty text has none and gets a comma, as front() must
        // not be called on it.
        job.settings.separator = text.isEmpty() ? QChar(u',') : text.front();
        const Job back = roundTrip(dir, job);
        EXPECT_EQ(back.settings.groups.between, job.settings.groups.between);

        EXPECT_EQ(back.settings.expansion.rows[2].find, job.settings.expansion.rows[2].find);
        EXPECT_EQ(back.settings.separator, job.settings.separator);
    }
}

TEST(JobFileTest, TheTemplateComesBackAsItWasAndTheFileEndsWithALineBreak) {
    TempDir dir;
    // The writer ends the template with one more line break and the reader takes one off, so "A"
    // is stored as "A\n" and "A\n" as "A\n\n", and the two stay apart. The empty template must
    // also stay apart from no template at all, which is why hasTemplate is checked next to the
    // text.
    const char* const templates[] = {"", "A", "A\n", "\n", "\n\n", "A\n\nB", "A\n\n", " x \n\ty"};
    for (const char* text : templates) {
        SCOPED_TRACE(text);
        Job job;
        job.hasTemplate = true;
        job.templateText = QString::fromUtf8(text);
        const Job back = roundTrip(dir, job);
        EXPECT_TRUE(back.hasTemplate);
        EXPECT_EQ(back.templateText, job.templateText);
        EXPECT_TRUE(dir.read(QStringLiteral("j.quelbrix")).endsWith('\n'));
    }
    // An editor that adds or drops the last line break changes nothing.
    const QByteArray head = "quelbrix-job 1\ntemplate:\n";
    for (const QByteArray& tail : {QByteArray("A\nB"), QByteArray("A\nB\n")})
        EXPECT_EQ(readJob(dir.write(QStringLiteral("t.quelbrix"), head + tail)).templateText,
                  QStringLiteral("A\nB"));
    // Written with the template editor's line breaks, whatever they were.
    Job crlf;
    crlf.hasTemplate = true;
    crlf.templateText = QStringLiteral("A\r\nB\rC");
    EXPECT_TRUE(jobFileBytes(crlf, dir.path(QStringLiteral("x.quelbrix")))
                    .endsWith("template:\nA\nB\nC\n"));
    // No marker: a job without a template.
    EXPECT_FALSE(readJob(dir.write(QStringLiteral("n.quelbrix"), "quelbrix-job 1\n")).hasTemplate);
    // A Ctrl-Z would end the text where the job is read again: the job is not written.
    Job ctrlZ;
    ctrlZ.hasTemplate = true;
    // The blank after \x1a ends the escape. Without it the C would be read as a third hex digit
    // and the text would hold the character 0x1AC instead of a Ctrl-Z.
    ctrlZ.templateText = QStringLiteral("A\nB\x1a C");
    // Caught by hand rather than with errorOf(), which takes any AppError: here the type has to be
    // JobError too.
    try {
        jobFileBytes(ctrlZ, dir.path(QStringLiteral("z.quelbrix")));
        ADD_FAILURE() << "a Ctrl-Z in the template was written";
    } catch (const JobError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A job cannot keep the template: its line 2 holds a "
                                              "Ctrl-Z (code 26), which ends a text file"));
    }
}

TEST(JobFileTest, FilesAreKeptRelativeToTheJob) {
    TempDir dir;
    // Makes both folders that jobs are saved to below. The data folder is not made, as the names
    // are worked out without it.
    ASSERT_TRUE(QDir().mkpath(dir.path(QStringLiteral("jobs/sub"))));
    Job job;
    job.records = dir.path(QStringLiteral("data/in.csv"));
    job.output = dir.path(QStringLiteral("jobs/out file.sql"));
    saveJob(job, dir.path(QStringLiteral("jobs/a.quelbrix")));
    // Seen from "jobs", the records are one folder up and the output is beside the job. A blank
    // inside a name needs no quotes. With no template, the files' lines are the last ones, so
    // endsWith() can check them.
    EXPECT_TRUE(dir.read(QStringLiteral("jobs/a.quelbrix"))
                    .endsWith("records = ../data/in.csv\noutput = out file.sql\n"));
    const Job back = readJob(dir.path(QStringLiteral("jobs/a.quelbrix")));
    EXPECT_EQ(back.records, job.records);
    EXPECT_EQ(back.output, job.output);
    // Saved elsewhere, the names follow the files, not the text.
    saveJob(back, dir.path(QStringLiteral("jobs/sub/b.quelbrix")));
    EXPECT_TRUE(dir.read(QStringLiteral("jobs/sub/b.quelbrix"))
                    .endsWith("records = ../../data/in.csv\noutput = ../out file.sql\n"));
    // An absolute name is read as it is.
    const Job absolute = readJob(dir.write(QStringLiteral("c.quelbrix"),
                                           "quelbrix-job 1\nrecords = /srv/in.csv\noutput =\n"));
    EXPECT_EQ(absolute.records, QStringLiteral("/srv/in.csv"));
    EXPECT_TRUE(absolute.output.isEmpty());
    // A name starting with ":" is a file beside the job, not a resource, and stays one.
    const Job colon =
        readJob(dir.write(QStringLiteral("d.quelbrix"), "quelbrix-job 1\nrecords = :in.csv\n"));
    // Qt takes a path that starts with ":" as a resource, so the expected name is put together
    // from the job's folder and the text.
    EXPECT_EQ(colon.records,
              QFileInfo(dir.path(QStringLiteral("d.quelbrix"))).absolutePath() + "/:in.csv");
    saveJob(colon, dir.path(QStringLiteral("e.quelbrix")));
    // The "./" keeps the written name from starting with ":", and the next check shows that it
    // leads back to the same file.
    EXPECT_TRUE(dir.read(QStringLiteral("e.quelbrix")).endsWith("records = ./:in.csv\n"));
    EXPECT_EQ(readJob(dir.path(QStringLiteral("e.quelbrix"))).records, colon.records);
}

TEST(JobFileTest, UnknownKeysAreKeptWhereTheyStood) {
    TempDir dir;
    Job plain;
    plain.records = dir.path(QStringLiteral("in.csv"));
    plain.hasTemplate = true;
    plain.templateText = QStringLiteral("T");
    QByteArray bytes = jobFileBytes(plain, dir.path(QStringLiteral("u.quelbrix")));
    // A newer version's keys: first, in the middle (two in a row), after the files.
    bytes.replace("quelbrix-job 1\n", "quelbrix-job 1\ntheme = dark\n");
    // replace() does nothing when the text is not found, so a changed default here or in the other
    // two calls would leave a key out. The count of four below would then stop the test.
    bytes.replace("escape = none\n", "escape = none\nfilter-1 = upper(\"x\")\nfilter-2 =\n");
    bytes.replace("records = in.csv\n", "records = in.csv\nsort = ID desc\n");
    const QString path = dir.write(QStringLiteral("u.quelbrix"), bytes);

    const Job job = readJob(path);
    ASSERT_EQ(job.unknownKeys.size(), 4u);
    EXPECT_EQ(job.unknownKeys[0].key, QStringLiteral("theme"));
    EXPECT_EQ(job.unknownKeys[0].line, 2);
    // Quotes come off a value when they enclose all of it. These stand inside it and belong to it.
    EXPECT_EQ(job.unknownKeys[1].value, QStringLiteral("upper(\"x\")"));
    EXPECT_EQ(unknownKeysWarning(job, QStringLiteral("u.quelbrix")),
              QStringLiteral("u.quelbrix: settings this version does not know: theme (line 2), "
                             "filter-1 (line 12), filter-2 (line 13), sort (line 36)"));
    EXPECT_EQ(jobFileBytes(job, path), bytes);
    EXPECT_TRUE(unknownKeysWarning(plain, path).isEmpty());

    // The key they followed is no longer written: they come after the settings.
    Job noRecords = job;
    noRecords.records.clear();
    // "sort" stood after "records", which has no line when it is empty. So it moves up behind
    // "null-text", the last of the settings, and stays ahead of the template, where it would be
    // read as template text.
    EXPECT_TRUE(jobFileBytes(noRecords, path).contains("null-text =\nsort = ID desc\n"));

    // A NUL in a key's name shows in the warning rather than ending it.
    const Job nul = readJobBytes(QByteArrayLiteral("quelbrix-job 1\nf\0x = 1\n"), path);
    EXPECT_EQ(unknownKeysWarning(nul, QStringLiteral("u.quelbrix")),
              QStringLiteral("u.quelbrix: settings this version does not know: f\\0x (line 2)"));
}

/** Read from `bytes`, saved, read and saved again: both saves give the same bytes. */
QByteArray savedTwice(const QByteArray& bytes, Job* back = nullptr) {
    // No such file is needed: the bytes are read and made in memory, and the path serves to
    // resolve the files' names and make them relative again.
    const QString path = QStringLiteral("/jobs/j.quelbrix");
    const QByteArray first = jobFileBytes(readJobBytes(bytes, path), path);
    const Job again = readJobBytes(first, path);
    EXPECT_EQ(jobFileBytes(again, path), first);
    if (back)
        *back = again;
    return first;
}

TEST(JobFileTest, UnknownValuesALineCannotCarryAreEscapedAndComeBackExactly) {
    // What stays in a value depends on the file's line ends. With CR as the line end an LF is an
    // ordinary character of the line. In "abc\r\r\n" one CR goes with the line break and the other
    // stays, giving "abc\r". In a file with LF, the CR of "a\rb" does not split the line.
    const struct {
        const char* name;
        QByteArray bytes;
        QString value; ///< of the unknown key "future", as read
        QByteArray written;
    } cases[] = {
        // Old Mac line ends: the LF stays in the line, and written as it was it would be a line
        // of its own.
        {"a lone LF", "quelbrix-job 1\rfuture = a\nescape = html\rtemplate:\rT\r",
         QStringLiteral("a\nescape = html"), "future = e\"a\\nescape = html\"\n"},
        {"a CR at the end", "quelbrix-job 1\nfuture = abc\r\r\n", QStringLiteral("abc\r"),
         "future = e\"abc\\r\"\n"},
        {"a lone CR", "quelbrix-job 1\nfuture = a\rb\n", QStringLiteral("a\rb"),
         "future = e\"a\\rb\"\n"},
        {"a NUL", QByteArrayLiteral("quelbrix-job 1\nfuture = \"a\0\\b\"\n"),
         QStringLiteral("a%1\\b").arg(QChar(0)), "future = e\"a\\0\\\\b\"\n"},
        {"control characters", "quelbrix-job 1\nfuture = \x01\t\x1b\"\n",
         QStringLiteral("\x01\t\x1b\""), "future = e\"\\x01\\t\\x1b\\\"\"\n"},
        // Those that need nothing keep their bytes, quotes and all.
        {"quoted", "quelbrix-job 1\nfuture = \" x\\n \"\n", QStringLiteral(" x\\n "),
         "future = \" x\\n \"\n"},
        {"already escaped", "quelbrix-job 1\nfuture = e\"\\x41\\n\"\n", QStringLiteral("A\n"),
         "future = e\"\\x41\\n\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job back;
        const QByteArray saved = savedTwice(c.bytes, &back);
        // The key stood right after the first line and has to be written there again, so the start
        // of the file is enough to check its exact bytes.
        EXPECT_TRUE(saved.startsWith("quelbrix-job 1\n" + c.written)) << saved.toStdString();
        ASSERT_EQ(back.unknownKeys.size(), 1u);
        // Compared as a known key would read it, with quotes and escapes undone: `e"abc\r"` must
        // give "abc" and a real CR.
        EXPECT_EQ(valueOfUnknown(back.unknownKeys[0]), c.value);
        // Nothing was injected: the options kept their defaults.
        EXPECT_EQ(changedFields(back.settings), QString());
    }
}

TEST(JobFileTest, EscapesAreOnlyReadWhereTheyAreWellFormed) {
    // A value written before escapes existed means what it meant, and one that only looks
    // escaped keeps its bytes; a value that would read as an escaped one is written escaped.
    const struct {
        // An option is written anew from its value, unlike an unknown key, which keeps its bytes:
        // `\x1A` comes back as `\x1a`. In the sixth case the escapes give a backslash, a quote and
        // a tab between blanks. None of these needs escaping, so plain quotes are written, just to
        // keep the outer blanks. In plain quotes a backslash is an ordinary character, so "C:\new
        // " holds no line break.
        QByteArray given;
        QString between;
        QByteArray written;
    } cases[] = {
        {"\"C:\\new \"", QStringLiteral("C:\\new "), "\"C:\\new \""},
        {"e\"\\q\"", QStringLiteral("e\"\\q\""), "e\"\\q\""},
        {"e\"a\"b\"", QStringLiteral("e\"a\"b\""), "e\"a\"b\""},
        {"e\"\\x4\"", QStringLiteral("e\"\\x4\""), "e\"\\x4\""},
        {"e\"", QStringLiteral("e\""), "e\""},
        {"e\" \\\\ \\\" \\t \"", QStringLiteral(" \\ \" \t "), "\" \\ \" \t \""},
        {"e\"\\x1A\"", QString(QChar(26)), "e\"\\x1a\""},
        {"e\"e\\\"x\\\"\"", QStringLiteral("e\"x\""), "e\"e\\\"x\\\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        Job back;
        const QByteArray saved = savedTwice("quelbrix-job 1\nbetween = " + c.given + '\n', &back);
        EXPECT_EQ(back.settings.groups.between, c.between);
        EXPECT_TRUE(saved.contains("\nbetween = " + c.written + '\n')) << saved.toStdString();
    }
    // The records' file and the sheet may hold a line break, and a file name a byte that is not
    // UTF-8; an option's value may not hold a line break.
    Job job;
    // This text would itself read as the escaped form of "x", so it has to be written escaped
    // although each of its characters could stand on the line as it is.
    job.settings.groups.between = QStringLiteral("e\"x\"");
    job.records = QStringLiteral("/jobs/two\nlines.csv");
    job.sheet = QStringLiteral("a\rb");
    const QByteArray bytes = jobFileBytes(job, QStringLiteral("/jobs/j.quelbrix"));
    EXPECT_TRUE(bytes.contains("\nrecords = e\"two\\nlines.csv\"\nsheet = e\"a\\rb\"\n"));
    EXPECT_TRUE(bytes.contains("\nbetween = e\"e\\\"x\\\"\"\n"));
    const Job back = readJobBytes(bytes, QStringLiteral("/jobs/j.quelbrix"));
    EXPECT_EQ(back.settings.groups.between, job.settings.groups.between);

    EXPECT_EQ(back.records, job.records);
    EXPECT_EQ(back.sheet, job.sheet);

    // The byte E9 followed by "." is not valid UTF-8, so the name cannot be written as text. It is
    // stored as `\xe9`, and the check below turns the name back into bytes to see that the very
    // same file is meant.
    job.records = decodeFileName("/jobs/caf\xE9.csv");
    const QByteArray latin1 = jobFileBytes(job, QStringLiteral("/jobs/j.quelbrix"));
    EXPECT_TRUE(latin1.contains("\nrecords = e\"caf\\xe9.csv\"\n"));
    EXPECT_EQ(encodeFileName(readJobBytes(latin1, QStringLiteral("/jobs/j.quelbrix")).records),
              QByteArray("/jobs/caf\xE9.csv"));
}

TEST(JobFileTest, AFifoOrADeviceIsRefusedAtOnce) {
    // Opened to wait for a writer, the window would hang; a device would be read without end.
    TempDir dir;
    const QString fifo = dir.path(QStringLiteral("pipe.quelbrix"));
    // An ASSERT, since without the FIFO the checks below would meet a missing file. Nothing ever
    // opens it for writing, so a read that opened it before looking at its kind would block and
    // the test would hang.
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    EXPECT_EQ(errorOf([&] { readJob(fifo); }),
              fifo + QStringLiteral(": a job is read from a file, not from a FIFO"));
    EXPECT_EQ(errorOf([] { readJob(QStringLiteral("/dev/zero")); }),
              QStringLiteral("/dev/zero: a job is read from a file, not from a device"));
    // Through a link too: what counts is the file it names.
    const QString link = dir.path(QStringLiteral("link.quelbrix"));
    // The link's own name says nothing of the FIFO, so the kind must be looked up through it. The
    // check covers the end of the message and leaves open which of the two names it starts with.
    ASSERT_TRUE(QFile::link(fifo, link));
    EXPECT_TRUE(errorOf([&] { readJob(link); }).endsWith(QLatin1String("not from a FIFO")));
}

TEST(JobFileTest, WhatCannotBeUsedNamesTheFileAndLine) {
    TempDir dir;
    const struct {
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"", "line 1: not a Quelbrix job: its first line is not \"quelbrix-job 1\""},
        {"ID;NAME\n1;x\n", "line 1: not a Quelbrix job: its first line is not \"quelbrix-job 1\""},
        {"quelbrix-job 2\n", "line 1: a job of a newer version (format 2); this version reads "
                             "format 1"},
        {"quelbrix-job 1\nescape = xml\n",
         "line 2: escape takes none, html, json or c, not \"xml\""},
        {"quelbrix-job 1\r\n\r\ncomment = maybe\r\n",
         "line 3: comment takes on or off, not \"maybe\""},
        {"quelbrix-job 1\nprefix-suffix =\n",
         "line 2: prefix-suffix takes one character or more, not \"\""},
        {"quelbrix-job 1\ngroup-size = -1\n",
         "line 2: group-size takes a whole number of 0 or more, not \"-1\""},
        {"quelbrix-job 1\nseparator = ab\n",
         "line 2: separator takes tab, semicolon, comma or a single character, not \"ab\""},
        {"quelbrix-job 1\nline-ends = lf\nLine-Ends = crlf\n",
         "line 3: Line-Ends is given twice (first on line 2)"},
        {"quelbrix-job 1\nrecords = a\nrecords = b\n",
         "line 3: records is given twice (first on line 2)"},
        {"quelbrix-job 1\nsort = a\ncomment = on\nSort = b\n",
         "line 4: Sort is given twice (first on line 2)"},
        {"quelbrix-job 1\ncomment\n", "line 2: not \"key = value\" or \"template:\": \"comment\""},
        {"quelbrix-job 1\n = x\n", "line 2: not \"key = value\" or \"template:\": \"= x\""},
        // What the writer could not keep is refused where it is read.
        {"quelbrix-job 1\rbetween = a\nb\r",
         "line 2: between takes any text on one line, not \"a\nb\""},
        {"quelbrix-job 1\rfu\nture = 1\r",
         "line 2: not \"key = value\" or \"template:\": \"fu\nture = 1\""},
        {QByteArrayLiteral("quelbrix-job 1\ncomment = no\0pe\n"),
         "line 2: comment takes on or off, not \"no\\0pe\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        // The same file is overwritten for each case, and the expected message starts with its
        // full path.
        const QString path = dir.write(QStringLiteral("bad.quelbrix"), c.bytes);
        EXPECT_EQ(errorOf([&] { readJob(path); }),
                  path + QStringLiteral(": ") + QLatin1String(c.message));
    }
    const QString missing = dir.path(QStringLiteral("none.quelbrix"));
    // The rest of the message is left open; what matters here is that it names the file.
    EXPECT_TRUE(errorOf([&] { readJob(missing); }).startsWith(missing + QStringLiteral(": ")));

    // What could not be read back is not written, and an old file stays as it was.
    const QString kept = dir.write(QStringLiteral("kept.quelbrix"), "quelbrix-job 1\n");
    Job lineBreak;
    // An option takes its text on one line, so the save is refused, whereas the records' name and
    // the sheet may hold a line break and are escaped.
    lineBreak.settings.groups.between = QStringLiteral("a\nb");
    EXPECT_EQ(errorOf([&] { saveJob(lineBreak, kept); }),
              QStringLiteral("A job cannot keep between \"a\nb\": it takes any text on one line"));
    Job noPrefix;
    // Written out, this would be "prefix-suffix =", the line the reader refuses in the cases
    // above.
    noPrefix.settings.prefixSuffix.clear();
    EXPECT_EQ(errorOf([&] { saveJob(noPrefix, kept); }),
              QStringLiteral("A job cannot keep prefix-suffix \"\": it takes one character or "
                             "more on one line"));
    // Checked after both refused saves: each must fail before it touches the file that is already
    // there.
    EXPECT_EQ(dir.read(QStringLiteral("kept.quelbrix")), QByteArray("quelbrix-job 1\n"));
}

} // namespace
