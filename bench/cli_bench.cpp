// SPDX-License-Identifier: MIT
// quelbrix-gen as a whole process against gawk doing the same job on the same 1,000,000-record
// file, in the same run so that both see the same machine load; then the program's peak memory
// on inputs from a few bytes to about a gigabyte, which stays flat because it streams.
// The files are generated in a temporary folder. Before any timing both programs' outputs are
// compared byte for byte, so both really do the same work. The jobs include one of the template
// language: filters (trim, upper, sql, date) and a conditional piece, against a gawk program that
// does the same per value; and loops over 20 fields with a comparison, alone and with --where.
// --typed-only: the column profile plus a typed INSERT made from it against gawk's plain INSERT,
// and the profile against Python's csv module reading every value.

#include "bench_data.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <quazip.h>
#include <quazipfile.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr int Records = 1'000'000;
constexpr qint64 BigBytes = qint64(1) << 30;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "cli_bench: %s\n", what.c_str());
    std::exit(1);
}

// The benchmark process stays small: a spawned program's peak memory can include it.
struct Files {
    QTemporaryDir dir;
    std::string csv, quoted, tiny, awk, tpl, ini;
    std::string path(const char* name) const {
        return dir.filePath(QLatin1String(name)).toStdString();
    }
};

Files& TheFiles() {
    static Files* files = [] {
        auto* f = new Files;
        // Its folder of large inputs goes at the end, however the benchmark ends.
        std::atexit([] { delete files; });
        if (!f->dir.isValid())
            Fail("cannot create a temporary folder");
        f->csv = f->path("records.csv");
        f->quoted = f->path("quoted.csv");
        f->tiny = f->path("tiny.csv");
        f->awk = f->path("insert.awk");
        f->tpl = f->path("insert.tpl");
        f->ini = f->path("empty.ini");
        bench::WriteCsv(QString::fromStdString(f->csv), Records);
        bench::WriteCsv(QString::fromStdString(f->quoted), Records,
                        std::numeric_limits<qint64>::max(), true);
        bench::WriteCsv(QString::fromStdString(f->tiny), 3);
        bench::WriteFile(QString::fromStdString(f->awk), bench::InsertAwkScript);
        bench::WriteFile(QString::fromStdString(f->tpl), bench::InsertTemplate);
        bench::WriteFile(QString::fromStdString(f->ini), QByteArray());
        return f;
    }();
    return *files;
}

/**
 * The shared job's two variants: an e-mail column (every record holds an @, the first character
 * of the prefix/suffix), and letters beyond ASCII with a single quote in every value.
 */
struct Variant {
    const char* name;
    const char* header;
    const char* templateText;
    const char* awkLine; // the statement gawk prints, from $1 to $5
    std::vector<const char*> names, cities;
    std::string csv, tpl, awk;
};

std::vector<Variant>& Variants() {
    static std::vector<Variant> variants = [] {
        std::vector<Variant> v;
        v.push_back(
            {"e-mail column",
             "ID;NAME;EMAIL;CITY;PRICE\r\n",
             "INSERT INTO T (ID, NAME, EMAIL, CITY, PRICE) VALUES ('@@ID@@', '@@NAME@@', "
             "'@@EMAIL@@', '@@CITY@@', '@@PRICE@@');",
             "\"INSERT INTO T (ID, NAME, EMAIL, CITY, PRICE) VALUES ('\" $1 \"', '\" $2 \"', '\" "
             "$3 \"', '\" $4 \"', '\" $5 \"');\"",
             {"o'brien", "smith", "mueller", "d'arcy", "null", "renee"},
             {"Paris", "NULL", "L'Aquila", "Oslo", "Zurich"},
             {},
             {},
             {}});
        v.push_back(
            {"letters beyond ASCII",
             "ID;NAME;CITY;PRICE;NOTE\r\n",
             bench::InsertTemplate,
             "\"INSERT INTO T (ID, NAME, CITY, PRICE, NOTE) VALUES ('\" $1 \"', '\" $2 \"', '\" $3 "
             "\"', '\" $4 \"', '\" $5 \"');\"",
             {"Zoë O'Neil", "Jürgen D'Souza", "Åsa L'Écuyer", "Renée O'Hara", "Øyvind D'Ávila"},
             {"Kraków's Old Town", "São Paulo's", "Malmö'", "L'Île-Rousse", "Zürich's"},
             {},
             {},
             {}});
        return v;
    }();
    return variants;
}

QByteArray VariantRecords(const Variant& v, qint64 first, qint64 count) {
    QByteArray bytes;
    for (qint64 i = first; i < first + count; ++i) {
        const QByteArray name = v.names[std::size_t(i * 7) % v.names.size()];
        const QByteArray city = v.cities[std::size_t(i * 13) % v.cities.size()];
        bytes += QByteArray::number(i) + ';' + name + ';';
        if (v.header[8] == 'E') // the e-mail column
            bytes += QByteArray(name).replace(' ', '.') + QByteArray::number(i % 100) +
                     "@example.com;" + city + ';' + QByteArray::number(i % 1000) + "\r\n";
        else
            bytes += city + ';' + QByteArray::number(i % 1000) + ".5;" + name + "'s note\r\n";
    }
    return bytes;
}

void WriteVariants() {
    Files& f = TheFiles();
    int n = 0;
    for (Variant& v : Variants()) {
        ++n;
        v.csv = f.path(("variant" + std::to_string(n) + ".csv").c_str());
        v.tpl = f.path(("variant" + std::to_string(n) + ".tpl").c_str());
        v.awk = f.path(("variant" + std::to_string(n) + ".awk").c_str());
        QFile csv(QString::fromStdString(v.csv));
        if (!csv.open(QIODevice::WriteOnly) || csv.write(v.header) < 0)
            Fail("cannot write " + v.csv);
        for (qint64 next = 1; next <= Records; next += 10'000)
            csv.write(VariantRecords(v, next, 10'000));
        bench::WriteFile(QString::fromStdString(v.tpl), v.templateText);
        const std::string awk =
            std::string("BEGIN { FS = \";\"; RS = \"\\r\\n\"; ORS = \"\\r\\n\" }\n"
                        "NR == 1 {\n    print \"/* Template used:\"\n    print \"") +
            v.templateText +
            "\"\n    print \"*/\"\n    print \"\"\n    next\n}\n{\n"
            "    for (i = 1; i <= 5; ++i) gsub(/'/, \"''\", $i)\n"
            "    line = " +
            v.awkLine +
            "\n"
            "    gsub(/'[Nn][Uu][Ll][Ll]'/, \"NULL\", line)\n    print line\n}\n";
        bench::WriteFile(QString::fromStdString(v.awk), QByteArray::fromStdString(awk));
    }
}

/** The gigabyte file, written only when its benchmark runs. */
const std::string& BigFile() {
    static const std::string path = [] {
        const std::string p = TheFiles().path("big.csv");
        bench::WriteCsv(QString::fromStdString(p), std::numeric_limits<qint64>::max(), BigBytes);
        return p;
    }();
    return path;
}

/**
 * A file whose second record holds a quoted value of about 50 MB over a million lines, between
 * ordinary records: standard reading keeps that one record, never the file.
 */
const std::string& BigFieldFile() {
    static const std::string path = [] {
        const std::string p = TheFiles().path("big-field.csv");
        QFile file(QString::fromStdString(p));
        if (!file.open(QIODevice::WriteOnly))
            Fail("cannot write " + p);
        QByteArray piece = bench::CsvHeader;
        bench::AppendRecords(piece, 1, 1);
        piece += "2;\"";
        for (int line = 0; line < 1'000'000; ++line) {
            piece += "line " + QByteArray::number(line).rightJustified(7, '0') +
                     " of a long note; it's \"\"quoted\"\" here\r\n";
            if (piece.size() >= (1 << 20)) {
                file.write(piece);
                piece.clear();
            }
        }
        piece += "end\";Paris;1.5;x\r\n";
        bench::AppendRecords(piece, 3, 1000);
        if (file.write(piece) != piece.size())
            Fail("cannot write " + p);
        return p;
    }();
    return path;
}

struct ChildRun {
    double seconds = 0;
    double peakMb = 0; // the program's maximum resident set
};

constexpr char TimeProgram[] = "/usr/bin/time";

/**
 * Runs `argv` with its standard output into `out` and waits for it. The peak memory comes from
 * GNU time when it is there: it starts the program from its own small process. Without it,
 * wait4 tells the peak, which Linux carries over from the spawning process, so that may be more.
 */
ChildRun Spawn(const std::vector<std::string>& argv, const std::string& out) {
    static const bool haveTime = ::access(TimeProgram, X_OK) == 0;
    const std::string peakFile = TheFiles().path("peak.txt");
    std::vector<std::string> command;
    if (haveTime)
        command = {TimeProgram, "-f", "%M", "-o", peakFile};
    command.insert(command.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (const std::string& a : command)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        Fail("cannot start " + command[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail(argv[0] + " failed");
    ChildRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double peakKb = double(usage.ru_maxrss);
    if (haveTime) {
        QFile peak(QString::fromStdString(peakFile));
        if (!peak.open(QIODevice::ReadOnly))
            Fail("no peak memory from " + std::string(TimeProgram));
        peakKb = peak.readAll().trimmed().toDouble();
    }
    run.peakMb = peakKb / 1024.0;
    return run;
}

ChildRun RunGen(const std::string& csv, const std::string& out = "/dev/null",
                const std::string& tpl = TheFiles().tpl, bool standardCsv = false,
                const std::vector<std::string>& options = {}) {
    const Files& f = TheFiles();
    std::vector<std::string> argv = {
        QUELBRIX_GEN, "--options",   f.ini, "--template",
        tpl,          "--separator", ";",   standardCsv ? "--rfc4180" : "--no-rfc4180"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(csv);
    return Spawn(argv, out);
}

ChildRun RunGawk(const std::string& out = "/dev/null", const std::string& awk = TheFiles().awk,
                 const std::string& csv = TheFiles().csv, const std::string& locale = "C") {
    // The C locale keeps gawk on bytes where the only letters that matter are ASCII; a job that
    // upper-cases letters beyond ASCII needs a UTF-8 one.
    return Spawn({"env", "LC_ALL=" + locale, "gawk", "-f", awk, csv}, out);
}

ChildRun RunCat(const std::string& csv) {
    return Spawn({"cat", csv}, "/dev/null");
}

/** Compares two files in pieces; Fail()s with the place and the text around it if they differ. */
void CompareFiles(const std::string& a, const std::string& b) {
    QFile fa(QString::fromStdString(a));
    QFile fb(QString::fromStdString(b));
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        Fail("cannot read the outputs");
    if (fa.size() != fb.size())
        std::fprintf(stderr, "sizes differ: %lld and %lld\n", static_cast<long long>(fa.size()),
                     static_cast<long long>(fb.size()));
    qint64 offset = 0;
    for (;;) {
        const QByteArray pa = fa.read(1 << 20);
        const QByteArray pb = fb.read(1 << 20);
        if (pa != pb) {
            const auto diff = std::mismatch(pa.begin(), pa.end(), pb.begin(), pb.end());
            const qsizetype at = diff.first - pa.begin();
            const qsizetype from = std::max<qsizetype>(0, at - 80);
            Fail("quelbrix-gen and gawk outputs differ at byte " + std::to_string(offset + at) +
                 "\nquelbrix-gen: ..." + pa.mid(from, 160).toStdString() +
                 "...\ngawk:         ..." + pb.mid(from, 160).toStdString() + "...");
        }
        if (pa.isEmpty())
            return;
        offset += pa.size();
    }
}

void VerifySameOutput(const std::string& csv, const std::string& tpl, const std::string& awk,
                      const std::vector<std::string>& options = {},
                      const std::string& locale = "C") {
    const Files& f = TheFiles();
    const std::string genOut = f.path("gen.sql");
    const std::string gawkOut = f.path("gawk.sql");
    RunGen(csv, genOut, tpl, false, options);
    RunGawk(gawkOut, awk, csv, locale);
    CompareFiles(genOut, gawkOut);
    // Standard reading gives the same code, with the fields quoted or not.
    const std::string standardOut = f.path("standard.sql");
    RunGen(csv, standardOut, tpl, true, options);
    CompareFiles(standardOut, gawkOut);
    if (csv == f.csv) {
        RunGen(f.quoted, standardOut, tpl, true);
        CompareFiles(standardOut, gawkOut);
    }
    for (const std::string& out : {genOut, gawkOut, standardOut})
        QFile::remove(QString::fromStdString(out));
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/**
 * The template language's job: trimmed upper-case names, SQL literals (bare numbers, quoted
 * text, NULL for empty), dates from dd.MM.yyyy, and a second statement only for records with a
 * note. Names with blanks around them and letters beyond ASCII, notes that are sometimes empty
 * or numbers (one with a leading zero, which stays text).
 */
constexpr char FiltersHeader[] = "ID;NAME;BORN;PRICE;NOTE\r\n";
constexpr char FiltersTemplate[] =
    "INSERT INTO T (ID, NAME, BORN, PRICE) VALUES (@@ID|sql@@, @@NAME|trim|upper|sql@@, "
    "@@BORN|date(dd.MM.yyyy,yyyy-MM-dd)|sql@@, @@PRICE|sql@@);@@?NOTE@@ INSERT INTO N (ID, NOTE) "
    "VALUES (@@ID@@, @@NOTE|sql@@);@@/NOTE@@";
const std::vector<std::string> FiltersOptions = {"--no-comment", "--no-replace"};

// gawk's version: the same literals by the same rules, the date's form checked before it is
// reordered, the note's statement only when there is a note.
constexpr char FiltersAwkScript[] = R"(BEGIN { FS = ";"; RS = "\r\n"; ORS = "\r\n" }
function sql(v) {
    if (v == "") return "NULL"
    if (v ~ /^[-+]?(0|[1-9][0-9]*)(\.[0-9]+)?$/) return v
    gsub(/'/, "''", v)
    return "'" v "'"
}
NR == 1 { next }
{
    name = $2
    gsub(/^ +| +$/, "", name)
    born = $3
    if (born != "") {
        if (born !~ /^[0-9][0-9]\.[0-9][0-9]\.[0-9][0-9][0-9][0-9]$/) {
            print "not a date: " born > "/dev/stderr"
            exit 1
        }
        born = substr(born, 7, 4) "-" substr(born, 4, 2) "-" substr(born, 1, 2)
    }
    line = "INSERT INTO T (ID, NAME, BORN, PRICE) VALUES (" sql($1) ", " sql(toupper(name)) ", " sql(born) ", " sql($4) ");"
    if ($5 != "") line = line " INSERT INTO N (ID, NOTE) VALUES (" $1 ", " sql($5) ");"
    print line
}
)";

struct FiltersFiles {
    std::string csv, tpl, awk;
};

const FiltersFiles& WriteFiltersJob() {
    static const FiltersFiles files = [] {
        const Files& f = TheFiles();
        FiltersFiles job{f.path("filters.csv"), f.path("filters.tpl"), f.path("filters.awk")};
        static const char* const names[] = {" o'brien ",
                                            "smith",
                                            "m\xC3\xBCller  ",
                                            "  d'arcy",
                                            "null",
                                            "\xC3\xB8"
                                            "degaard",
                                            "ren\xC3\xA9"
                                            "e",
                                            "zo\xC3\xAB o'neil"};
        static const char* const notes[] = {
            "", "fragile", "it's here", "", "0815", "42", "", "na\xC3\xAFve caf\xC3\xA9"};
        QFile csv(QString::fromStdString(job.csv));
        if (!csv.open(QIODevice::WriteOnly))
            Fail("cannot write " + job.csv);
        QByteArray piece = FiltersHeader;
        for (qint64 i = 1; i <= Records; ++i) {
            char born[16];
            std::snprintf(born, sizeof born, "%02d.%02d.%04d", int(1 + i % 28),
                          int(1 + (i / 28) % 12), int(1930 + i % 90));
            piece += QByteArray::number(i) + ';' + names[(i * 7) % std::size(names)] + ';' + born +
                     ';' + QByteArray::number(i % 1000) + '.' + QByteArray::number(i % 97) + ';' +
                     notes[(i * 5) % std::size(notes)] + "\r\n";
            if (piece.size() >= (1 << 20) || i == Records) {
                if (csv.write(piece) != piece.size())
                    Fail("cannot write " + job.csv);
                piece.clear();
            }
        }
        bench::WriteFile(QString::fromStdString(job.tpl), FiltersTemplate);
        bench::WriteFile(QString::fromStdString(job.awk), FiltersAwkScript);
        return job;
    }();
    return files;
}

/**
 * Runs `runs` one after the other `rounds` times, each round beginning with the next one, so
 * that no program always runs first or last in a round. On a shared machine a run right after a
 * long one on both cores can be slower (the same run after two busy loops of 2.7 s took 0.39 s
 * instead of 0.25 s). With three runs the one before each stays mostly the same, as the order
 * only turns: the outputs go to files of their own so that what one leaves does not slow the
 * next.
 */
void RotatingRounds(int rounds, const std::vector<std::function<void()>>& runs) {
    for (int i = 0; i < rounds; ++i)
        for (std::size_t k = 0; k < runs.size(); ++k)
            runs[(k + std::size_t(i)) % runs.size()]();
}

/**
 * The ratios that matter, from runs that alternate (quelbrix-gen, gawk, cat of the input; see
 * RotatingRounds), so that each sees the same moments of a shared machine: medians of `rounds`
 * runs each.
 */
void AlternatingRatios(int rounds) {
    const Files& f = TheFiles();
    struct Job {
        std::string name, csv, tpl, awk;
        std::vector<std::string> options = {};
        std::string locale = "C";
    };
    std::vector<Job> jobs = {{"shared job", f.csv, f.tpl, f.awk}};
    for (const Variant& v : Variants())
        jobs.push_back({v.name, v.csv, v.tpl, v.awk});
    const FiltersFiles& filters = WriteFiltersJob();
    jobs.push_back(
        {"filters and a piece", filters.csv, filters.tpl, filters.awk, FiltersOptions, "C.UTF-8"});
    std::printf("\nmedians of %d alternating runs, %d records, code written to a file:\n", rounds,
                Records);
    for (const Job& job : jobs) {
        VerifySameOutput(job.csv, job.tpl, job.awk, job.options, job.locale);
        std::vector<double> gen, gawk, cat;
        // Both write their code to a file, as users do.
        const std::string genOut = f.path("ratio-gen.sql");
        const std::string gawkOut = f.path("ratio-gawk.sql");
        RotatingRounds(
            rounds,
            {[&] { gen.push_back(RunGen(job.csv, genOut, job.tpl, false, job.options).seconds); },
             [&] { gawk.push_back(RunGawk(gawkOut, job.awk, job.csv, job.locale).seconds); },
             [&] { cat.push_back(RunCat(job.csv).seconds); }});
        for (const std::string& out : {genOut, gawkOut})
            QFile::remove(QString::fromStdString(out));
        std::printf("  %-22s quelbrix-gen %6.0f ms, gawk %6.0f ms, cat %5.0f ms: gawk/quelbrix-gen "
                    "= %.2f, quelbrix-gen/cat = %.1f\n",
                    job.name.c_str(), Median(gen) * 1e3, Median(gawk) * 1e3, Median(cat) * 1e3,
                    Median(gawk) / Median(gen), Median(gen) / Median(cat));
    }
}

/**
 * The loop job: an INSERT of every field, names as identifiers and values as SQL literals, from
 * loops over the header, and a comparison in a piece; the run's quote doubling and rows off, as
 * the literals are whole.
 */
constexpr char LoopTemplate[] =
    "INSERT INTO t (@@*|sep(, )@@@@.name|ident@@@@/*@@) VALUES "
    "(@@*|sep(, )@@@@.value|sql@@@@/*@@);@@?AMOUNT>100@@ -- large: @@AMOUNT@@@@/AMOUNT@@";
const std::vector<std::string> LoopOptions = {"--no-comment", "--no-replace"};
/**
 * Conditions that take 1 record in 10 of the loop job's records: a comparison as numbers, and a
 * regular expression (which reads each value as text), each with the `where` gawk's version
 * takes for it.
 */
struct LoopWhere {
    const char* condition;
    int awkWhere;
};
constexpr LoopWhere LoopWheres[] = {{"SCORE>=900", 1}, {"ID~0$", 2}};

// gawk's version: the column list made once from the header, each value an SQL literal by the
// same rule, the comparisons as numbers when the value is a number, else as text (bytes in the C
// locale, which is code point order for UTF-8). With `where` 1, only SCORE>=900; with 2, ID~0$.
constexpr char LoopAwkScript[] = R"(BEGIN { FS = ";"; RS = "\r\n"; ORS = "\r\n" }
function sql(v) {
    if (v == "") return "NULL"
    if (v ~ /^[-+]?(0|[1-9][0-9]*)(\.[0-9]+)?$/) return v
    gsub(/'/, "''", v)
    return "'" v "'"
}
function number(v) { return v ~ /^[-+]?[0-9]+(\.[0-9]+)?$/ }
NR == 1 {
    fields = NF
    for (i = 1; i <= NF; ++i) {
        name = $i
        gsub(/"/, "\"\"", name)
        columns = columns (i > 1 ? ", " : "") "\"" name "\""
        if ($i == "AMOUNT") amount = i
        if ($i == "SCORE") score = i
    }
    start = "INSERT INTO t (" columns ") VALUES ("
    next
}
where == 1 && !(number($score) ? $score + 0 >= 900 : $score >= "900") { next }
where == 2 && $1 !~ /0$/ { next }
{
    line = start sql($1)
    for (i = 2; i <= fields; ++i) line = line ", " sql($i)
    line = line ");"
    v = $amount
    if (number(v) ? v + 0 > 100 : v > "100") line = line " -- large: " v
    print line
}
)";

/**
 * The loop job over 1,000,000 records of 20 fields against gawk doing the same, and the same job
 * with each --where of LoopWheres against the full run; medians of alternating runs, each
 * output checked against gawk's first.
 */
void LoopRatios(int rounds) {
    const Files& f = TheFiles();
    const std::string csv = f.path("loop.csv");
    const std::string tpl = f.path("loop.tpl");
    const std::string awk = f.path("loop.awk");
    {
        QFile file(QString::fromStdString(csv));
        if (!file.open(QIODevice::WriteOnly))
            Fail("cannot write " + csv);
        QByteArray piece;
        for (const char* name : bench::WideFields)
            piece += (piece.isEmpty() ? "" : ";") + QByteArray(name);
        piece += "\r\n";
        for (qint64 next = 1; next <= Records; next += 10'000) {
            bench::AppendWideRecords(piece, next, 10'000);
            if (file.write(piece) != piece.size())
                Fail("cannot write " + csv);
            piece.clear();
        }
    }
    bench::WriteFile(QString::fromStdString(tpl), LoopTemplate);
    bench::WriteFile(QString::fromStdString(awk), LoopAwkScript);
    VerifySameOutput(csv, tpl, awk, LoopOptions);
    std::vector<std::vector<std::string>> whereOptions;
    for (const LoopWhere& w : LoopWheres) {
        const std::string whereAwk = f.path("loop-where.awk");
        bench::WriteFile(QString::fromStdString(whereAwk),
                         "BEGIN { where = " + QByteArray::number(w.awkWhere) + " }\n" +
                             LoopAwkScript);
        whereOptions.push_back(LoopOptions);
        whereOptions.back().insert(whereOptions.back().end(), {"--where", w.condition});
        VerifySameOutput(csv, tpl, whereAwk, whereOptions.back());
    }
    ::sync();
    const std::string genOut = f.path("loop-gen.sql");
    const std::string gawkOut = f.path("loop-gawk.sql");
    const std::string whereOut[] = {f.path("loop-where1.sql"), f.path("loop-where2.sql")};
    std::vector<double> gen, gawk, where[std::size(LoopWheres)];
    RotatingRounds(
        rounds,
        {[&] { gen.push_back(RunGen(csv, genOut, tpl, false, LoopOptions).seconds); },
         [&] { gawk.push_back(RunGawk(gawkOut, awk, csv).seconds); },
         [&] { where[0].push_back(RunGen(csv, whereOut[0], tpl, false, whereOptions[0]).seconds); },
         [&] {
             where[1].push_back(RunGen(csv, whereOut[1], tpl, false, whereOptions[1]).seconds);
         }});
    for (const std::string& out : {genOut, gawkOut, whereOut[0], whereOut[1]})
        QFile::remove(QString::fromStdString(out));
    const double speedup = Median(gawk) / Median(gen);
    std::printf("\nloops over %zu fields and a comparison, %d records (%.0f MB), code written to a "
                "file, medians of %d alternating runs:\n"
                "  quelbrix-gen %.0f ms, gawk %.0f ms: gawk/quelbrix-gen = %.2f (10 or more "
                "wanted: %s)\n",
                std::size(bench::WideFields), Records,
                double(QFile(QString::fromStdString(csv)).size()) / 1e6, rounds, Median(gen) * 1e3,
                Median(gawk) * 1e3, speedup, speedup >= 10 ? "met" : "MISSED");
    for (std::size_t k = 0; k < std::size(LoopWheres); ++k) {
        const double share = Median(where[k]) / Median(gen);
        std::printf("  --where %-10s (1 record in 10) %5.0f ms: where/full = %.2f (1 or less "
                    "wanted: %s)\n",
                    LoopWheres[k].condition, Median(where[k]) * 1e3, share,
                    share <= 1 ? "met" : "MISSED");
    }
    QFile::remove(QString::fromStdString(csv));
}

/**
 * Column types at work on the shared job's 1,000,000 records: the profile of every record plus
 * the typed INSERT a template made from it writes (two processes, timed together) against gawk
 * writing the plain INSERT alone; and the profile alone against Python's csv module reading
 * every value of the same file, as a tool that infers types from a CSV file does first.
 */
void TypedRatios(int rounds) {
    const Files& f = TheFiles();
    const std::string job = f.path("typed.quelbrix");
    const std::vector<std::string> base = {QUELBRIX_GEN, "--options", f.ini, "--separator", ";"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> argv = base;
        argv.insert(argv.end(), more.begin(), more.end());
        return argv;
    };
    Spawn(with({"--sql-template", "insert", "--save-job", job, f.csv}), "/dev/null");
    if (!QFile::exists(QString::fromStdString(job)))
        Fail("--sql-template --save-job wrote no job");
    const std::string typedOut = f.path("typed.sql");
    const std::string profileOut = f.path("profile.txt");
    const std::string gawkOut = f.path("gawk.sql");
    const std::vector<std::string> python = {
        "python3", "-c",
        "import csv, sys\n"
        "n = 0\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    for row in csv.reader(f, delimiter=';'):\n"
        "        for value in row:\n"
        "            n += len(value)\n"
        "print(n)\n",
        f.csv};
    ::sync();
    std::vector<double> typed, gawk, profile, reading;
    RotatingRounds(
        rounds, {[&] {
                     const double seconds = Spawn(with({"--profile", f.csv}), profileOut).seconds;
                     typed.push_back(
                         seconds +
                         Spawn({QUELBRIX_GEN, "--job", job, "-o", typedOut}, "/dev/null").seconds);
                     profile.push_back(seconds);
                 },
                 [&] { gawk.push_back(RunGawk(gawkOut).seconds); },
                 [&] { reading.push_back(Spawn(python, "/dev/null").seconds); }});
    const QByteArray code = [&] {
        QFile file(QString::fromStdString(typedOut));
        return file.open(QIODevice::ReadOnly) ? file.read(200) : QByteArray();
    }();
    if (!code.startsWith("INSERT INTO \"records\""))
        Fail("the typed job wrote no INSERT: " + code.toStdString());
    for (const std::string& out : {typedOut, profileOut, gawkOut})
        QFile::remove(QString::fromStdString(out));
    const double speedup = Median(gawk) / Median(typed);
    const double inference = Median(reading) / Median(profile);
    std::printf("\ncolumn types, %d records (%.0f MB), medians of %d alternating runs:\n"
                "  profile + typed INSERT %.0f ms, gawk's plain INSERT %.0f ms: gawk/quelbrix-gen "
                "= %.2f (8 or more wanted: %s)\n"
                "  profile %.0f ms, Python's csv reading every value %.0f ms: python/profile = "
                "%.2f\n",
                Records, double(QFile(QString::fromStdString(f.csv)).size()) / 1e6, rounds,
                Median(typed) * 1e3, Median(gawk) * 1e3, speedup, speedup >= 8 ? "met" : "MISSED",
                Median(profile) * 1e3, Median(reading) * 1e3, inference);
}

/** One file per record: how many, and the code of each. */
constexpr int FolderRecords = 100'000;

std::string FolderCode(int record) {
    return "INSERT INTO t VALUES (" + std::to_string(record) + ", 'name " +
           std::to_string(record % 977) + "');\r\n";
}

std::string FolderFileName(int record) {
    char name[32];
    std::snprintf(name, sizeof name, "f%06d.sql", record);
    return name;
}

/** The baseline: the same files with the same contents, each opened, written and closed. */
double WriteFilesLoop(const std::string& folder) {
    const auto start = std::chrono::steady_clock::now();
    if (::mkdir(folder.c_str(), 0777) != 0)
        Fail("cannot create " + folder);
    for (int i = 1; i <= FolderRecords; ++i) {
        const std::string path = folder + '/' + FolderFileName(i);
        const std::string code = FolderCode(i);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || ::write(fd, code.data(), code.size()) != ssize_t(code.size()) ||
            ::close(fd) != 0)
            Fail("cannot write " + path);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/**
 * quelbrix-gen writing 100,000 one-record files (--out-dir, --file-name) against the loop above
 * writing the same files into another folder of the same disk; alternating, medians. Each run
 * makes its folder, as the loop does; removing it afterwards is not timed. A third series
 * writes into a folder that is there already (empty, made before the timing): then every file
 * is written in the staging folder and moved into place on its own.
 */
void FolderRatios(int rounds) {
    const Files& f = TheFiles();
    const std::string csv = f.path("folder.csv");
    const std::string tpl = f.path("folder.tpl");
    QByteArray data = "ID;NAME\r\n";
    for (int i = 1; i <= FolderRecords; ++i)
        data += QByteArray::number(i) + ";name " + QByteArray::number(i % 977) + "\r\n";
    bench::WriteFile(QString::fromStdString(csv), data);
    bench::WriteFile(QString::fromStdString(tpl), "INSERT INTO t VALUES (@@ID@@, '@@NAME@@');");
    const auto gen = [&](const std::string& folder) {
        return RunGen(csv, "/dev/null", tpl, false,
                      {"--no-comment", "--out-dir", folder, "--file-name",
                       "f@@#record|zfill(6)@@.sql"})
            .seconds;
    };
    const auto remove = [](const std::string& folder) {
        QDir(QString::fromStdString(folder)).removeRecursively();
    };
    // Both write the same files, byte for byte.
    const std::string genFolder = f.path("files-gen");
    const std::string loopFolder = f.path("files-loop");
    gen(genFolder);
    WriteFilesLoop(loopFolder);
    const QStringList names =
        QDir(QString::fromStdString(genFolder))
            .entryList(QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot);
    if (names.size() != FolderRecords)
        Fail("quelbrix-gen wrote " + std::to_string(names.size()) + " entries");
    for (int i = 1; i <= FolderRecords; ++i)
        CompareFiles(genFolder + '/' + FolderFileName(i), loopFolder + '/' + FolderFileName(i));
    remove(genFolder);
    remove(loopFolder);
    std::vector<double> genTimes, loopTimes, existingTimes;
    RotatingRounds(rounds, {[&] {
                                genTimes.push_back(gen(genFolder));
                                remove(genFolder);
                            },
                            [&] {
                                loopTimes.push_back(WriteFilesLoop(loopFolder));
                                remove(loopFolder);
                            },
                            [&] {
                                if (::mkdir(genFolder.c_str(), 0777) != 0)
                                    Fail("cannot create " + genFolder);
                                existingTimes.push_back(gen(genFolder));
                                remove(genFolder);
                            }});
    std::printf("\n%d one-record files, medians of %d alternating runs: quelbrix-gen %.0f ms, "
                "open/write/close loop %.0f ms: quelbrix-gen/loop = %.2f\n"
                "into a folder that is there: quelbrix-gen %.0f ms: quelbrix-gen/loop = %.2f\n",
                FolderRecords, rounds, Median(genTimes) * 1e3, Median(loopTimes) * 1e3,
                Median(genTimes) / Median(loopTimes), Median(existingTimes) * 1e3,
                Median(existingTimes) / Median(loopTimes));
}

/** Records and columns of the wide file. */
constexpr int WideRecords = 200'000;
constexpr int WideColumns = 40;

/**
 * A wide standard CSV file: quotes, separators and doubled quotes inside quoted fields,
 * apostrophes and letters beyond ASCII; and a template that makes one JSON object of a record.
 */
std::pair<std::string, std::string> WideJob() {
    const std::string csv = TheFiles().path("wide.csv");
    const std::string tpl = TheFiles().path("wide-json.tpl");
    QFile file(QString::fromStdString(csv));
    if (!file.open(QIODevice::WriteOnly))
        Fail("cannot write " + csv);
    const char* const words[] = {"alpha",   "Z\xC3\xBCrich",   "O'Brien", "\"say \"\"hi\"\"\"",
                                 "\"a,b\"", "na\xC3\xAFve",    "plain",   "12345",
                                 "",        "\xE2\x82\xACuro", "line"};
    QByteArray piece;
    QByteArray templ = "{";
    for (int c = 0; c < WideColumns; ++c) {
        piece += "C" + QByteArray::number(c) + (c + 1 < WideColumns ? "," : "\r\n");
        templ += (c ? ", \"c" : "\"c") + QByteArray::number(c) + "\": \"@@C" +
                 QByteArray::number(c) + "@@\"";
    }
    templ += "}";
    std::uint32_t state = 12345;
    for (int r = 0; r < WideRecords; ++r) {
        for (int c = 0; c < WideColumns; ++c) {
            state = state * 1664525u + 1013904223u;
            piece += words[(state >> 16) % std::size(words)];
            piece += c + 1 < WideColumns ? "," : "\r\n";
        }
        if (piece.size() >= (1 << 20)) {
            file.write(piece);
            piece.clear();
        }
    }
    if (file.write(piece) != piece.size())
        Fail("cannot write " + csv);
    bench::WriteFile(QString::fromStdString(tpl), templ);
    return {csv, tpl};
}

/**
 * The wide job, one JSON array of the records, against Miller turning the same file into JSON
 * and against the shared job's megabytes per second; medians of alternating runs.
 */
void WideJsonRatios(int rounds) {
    const auto [csv, tpl] = WideJob();
    const std::vector<std::string> options = {
        "--separator",    "comma", "--no-comment", "--no-quote-doubling",
        "--escape",       "json",  "--group-size", "0",
        "--group-header", "[",     "--between",    ",",
        "--group-footer", "]"};
    const bool haveMiller = std::system("mlr --version >/dev/null 2>&1") == 0;
    std::vector<double> gen, plain, miller;
    // Each program writes a file of its own, as in the other comparisons: writing over the
    // 130 MB that another program has just written costs the one that follows a tenth of a
    // second of system time, which would go to whoever comes after Miller.
    const std::string genOut = TheFiles().path("wide-gen.json");
    const std::string plainOut = TheFiles().path("wide-plain.sql");
    const std::string millerOut = TheFiles().path("wide-mlr.json");
    // The input just written goes to the disk before the runs, not during the first one.
    ::sync();
    RotatingRounds(rounds,
                   {[&] { gen.push_back(RunGen(csv, genOut, tpl, true, options).seconds); },
                    [&] { plain.push_back(RunGen(TheFiles().csv, plainOut).seconds); },
                    [&] {
                        if (haveMiller)
                            miller.push_back(
                                Spawn({"mlr", "--icsv", "--ojson", "cat", csv}, millerOut).seconds);
                    }});
    for (const std::string& out : {genOut, plainOut, millerOut})
        QFile::remove(QString::fromStdString(out));
    const double wideMb = double(QFile(QString::fromStdString(csv)).size()) / 1e6;
    const double plainMb = double(QFile(QString::fromStdString(TheFiles().csv)).size()) / 1e6;
    std::printf(
        "\nwide job, %d records x %d columns as one JSON array (%.0f MB) to a file, medians "
        "of %d alternating runs:\n  quelbrix-gen %.0f ms (%.0f MB/s, x%.2f the shared job's "
        "%.0f MB/s)",
        WideRecords, WideColumns, wideMb, rounds, Median(gen) * 1e3, wideMb / Median(gen),
        (wideMb / Median(gen)) / (plainMb / Median(plain)), plainMb / Median(plain));
    if (haveMiller)
        std::printf(", mlr --icsv --ojson %.0f ms: mlr/quelbrix-gen = %.2f\n", Median(miller) * 1e3,
                    Median(miller) / Median(gen));
    else
        std::printf("; mlr not found (apt-get install miller) for the comparison\n");
}

constexpr int SheetRows = 100'000;
constexpr int SheetColumns = 20;

/** Writes `parts` as a zip with QuaZip, deflated as office programs do. */
void WriteZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& parts) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        Fail("cannot write " + path.toStdString());
    for (const auto& [name, bytes] : parts) {
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED, 6);
        file.write(bytes);
        file.close();
    }
    zip.close();
}

QByteArray ColumnLetters(int column) {
    QByteArray letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(char('A' + (n - 1) % 26));
    return letters;
}

/**
 * A workbook of SheetRows x SheetColumns as a spreadsheet program writes one: shared strings,
 * numbers, dates with a date style, booleans and a formula's cached value; and the template of
 * one INSERT per row.
 */
std::pair<std::string, std::string> SheetJob() {
    const Files& f = TheFiles();
    const std::string xlsx = f.path("wide.xlsx");
    const std::string tpl = f.path("sheet-insert.tpl");
    QByteArray strings =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    constexpr int Distinct = 5000;
    for (int i = 0; i < Distinct; ++i)
        strings += "<si><t>name " + QByteArray::number(i) + " &amp; Co.</t></si>";
    strings += "</sst>";
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                       "main\"><dimension ref=\"A1:T100001\"/><sheetData>";
    sheet.reserve(qsizetype(SheetRows) * SheetColumns * 40);
    QByteArray tplText = "INSERT INTO T VALUES (";
    sheet += "<row r=\"1\">";
    for (int c = 0; c < SheetColumns; ++c) {
        const QByteArray name = "C" + QByteArray::number(c + 1);
        sheet +=
            "<c r=\"" + ColumnLetters(c) + "1\" t=\"inlineStr\"><is><t>" + name + "</t></is></c>";
        tplText += (c ? ", '@@" : "'@@") + name + "@@'";
    }
    tplText += ");";
    sheet += "</row>";
    for (int r = 2; r <= SheetRows + 1; ++r) {
        const QByteArray row = QByteArray::number(r);
        sheet += "<row r=\"" + row + "\">";
        for (int c = 0; c < SheetColumns; ++c) {
            const QByteArray ref = ColumnLetters(c) + row;
            switch (c % 5) {
            case 0:
                sheet += "<c r=\"" + ref + "\"><v>" + QByteArray::number(r * 7 + c) + "</v></c>";
                break;
            case 1:
                sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" +
                         QByteArray::number((r * 31 + c) % Distinct) + "</v></c>";
                break;
            case 2:
                sheet += "<c r=\"" + ref + "\"><v>" + QByteArray::number(r * 0.25 + c / 100.0) +
                         "</v></c>";
                break;
            case 3:
                sheet += "<c r=\"" + ref + "\" s=\"1\"><v>" + QByteArray::number(40000 + r % 9000) +
                         "</v></c>";
                break;
            default:
                sheet += (r % 2 ? "<c r=\"" + ref + "\" t=\"b\"><v>1</v></c>"
                                : "<c r=\"" + ref + "\"><f>A" + row + "*2</f><v>" +
                                      QByteArray::number((r * 7) * 2) + "</v></c>");
            }
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    WriteZip(QString::fromStdString(xlsx),
             {{"[Content_Types].xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas."
               "openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
               "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
               "PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-"
               "officedocument.spreadsheetml.sheet.main+xml\"/><Override PartName=\"/xl/"
               "worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-"
               "officedocument.spreadsheetml.worksheet+xml\"/><Override PartName=\"/xl/"
               "sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-"
               "officedocument.spreadsheetml.sharedStrings+xml\"/><Override PartName=\"/xl/"
               "styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
               "spreadsheetml.styles+xml\"/></Types>"},
              {"_rels/.rels",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas."
               "openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
               "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
              {"xl/workbook.xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas."
               "openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"http://schemas."
               "openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet "
               "name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
              {"xl/_rels/workbook.xml.rels",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas."
               "openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
               "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
               "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" "
               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
               "styles\" Target=\"styles.xml\"/></Relationships>"},
              {"xl/styles.xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"http://schemas."
               "openxmlformats.org/spreadsheetml/2006/main\"><cellXfs count=\"2\"><xf "
               "numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/></cellXfs>"
               "</styleSheet>"},
              {"xl/sharedStrings.xml", strings},
              {"xl/worksheets/sheet1.xml", sheet}});
    bench::WriteFile(QString::fromStdString(tpl), tplText);
    return {xlsx, tpl};
}

/**
 * The rows of the sheet `xlsx` as a CSV file of the same records (";", no quotes: its values hold
 * neither), written by quelbrix-gen itself.
 */
std::string SheetAsCsv(const std::string& xlsx) {
    const Files& f = TheFiles();
    const std::string rowTpl = f.path("sheet-row.tpl");
    const std::string rows = f.path("sheet-rows.txt");
    const std::string csv = f.path("sheet-rows.csv");
    QByteArray header, row;
    for (int c = 0; c < SheetColumns; ++c) {
        const QByteArray name = "C" + QByteArray::number(c + 1);
        header += (c ? ";" : "") + name;
        row += (c ? ";@@" : "@@") + name + "@@";
    }
    bench::WriteFile(QString::fromStdString(rowTpl), row);
    RunGen(xlsx, rows, rowTpl, false, {"--no-comment", "--no-quote-doubling"});
    QFile body(QString::fromStdString(rows));
    if (!body.open(QIODevice::ReadOnly))
        Fail("cannot read " + rows);
    bench::WriteFile(QString::fromStdString(csv), header + "\r\n" + body.readAll());
    QFile::remove(QString::fromStdString(rows));
    return csv;
}

/**
 * A 100,000 x 20 sheet turned into INSERT statements against the same records as CSV (the same
 * code, a same-run baseline), against xlsx2csv turning it into CSV, and against cat of the same
 * code as a floor; medians of alternating runs, and the peak memory.
 */
void SheetRatios(int rounds) {
    const auto [xlsx, tpl] = SheetJob();
    const std::string csv = SheetAsCsv(xlsx);
    const bool haveXlsx2csv = std::system("xlsx2csv --version >/dev/null 2>&1") == 0;
    const std::string out = TheFiles().path("sheet-out.sql");
    const std::string csvOut = TheFiles().path("sheet-csv-out.sql");
    std::vector<double> gen, fromCsv, converter;
    double peak = 0;
    RotatingRounds(
        rounds,
        {[&] {
             const ChildRun run = RunGen(xlsx, out, tpl, false, {"--no-comment"});
             gen.push_back(run.seconds);
             peak = std::max(peak, run.peakMb);
         },
         [&] { fromCsv.push_back(RunGen(csv, csvOut, tpl, false, {"--no-comment"}).seconds); },
         [&] {
             if (haveXlsx2csv)
                 converter.push_back(Spawn({"xlsx2csv", xlsx}, "/dev/null").seconds);
         }});
    // Both make the same code, or the baseline times another job.
    CompareFiles(out, csvOut);
    QFile::remove(QString::fromStdString(csvOut));
    const qint64 lines = [&] {
        QFile code(QString::fromStdString(out));
        code.open(QIODevice::ReadOnly);
        return code.readAll().count('\n');
    }();
    if (lines != SheetRows)
        Fail("the sheet gave " + std::to_string(lines) + " statements");
    QFile::remove(QString::fromStdString(out));
    std::printf("\nsheet of %d rows x %d columns (.xlsx, %.1f MB) to INSERT statements, medians "
                "of %d alternating runs:\n  quelbrix-gen %.0f ms, peak memory %.1f MB; the same "
                "records as CSV %.0f ms: sheet/CSV = %.2f",
                SheetRows, SheetColumns, double(QFile(QString::fromStdString(xlsx)).size()) / 1e6,
                rounds, Median(gen) * 1e3, peak, Median(fromCsv) * 1e3,
                Median(gen) / Median(fromCsv));
    if (haveXlsx2csv)
        std::printf(", xlsx2csv to CSV %.0f ms: xlsx2csv/quelbrix-gen = %.2f\n",
                    Median(converter) * 1e3, Median(converter) / Median(gen));
    else
        std::printf("; xlsx2csv not found (apt-get install xlsx2csv) for the comparison\n");
}

void Report(benchmark::State& state, const ChildRun& run) {
    state.SetIterationTime(run.seconds);
    state.counters["peak_MB"] = run.peakMb;
}

void BM_QuelbrixGen(benchmark::State& state) {
    const std::string csv = TheFiles().csv;
    for (auto _ : state)
        Report(state, RunGen(csv));
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_QuelbrixGen)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

// Standard CSV reading: the same file, and the same records with every field quoted.
void BM_QuelbrixGenRfc4180(benchmark::State& state) {
    const std::string csv = TheFiles().csv;
    for (auto _ : state)
        Report(state, RunGen(csv, "/dev/null", TheFiles().tpl, true));
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_QuelbrixGenRfc4180)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

void BM_QuelbrixGenRfc4180AllQuoted(benchmark::State& state) {
    const std::string csv = TheFiles().quoted;
    for (auto _ : state)
        Report(state, RunGen(csv, "/dev/null", TheFiles().tpl, true));
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_QuelbrixGenRfc4180AllQuoted)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

void BM_GawkBaseline(benchmark::State& state) {
    TheFiles();
    for (auto _ : state)
        Report(state, RunGawk());
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_GawkBaseline)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

// Peak memory: a few records (the process's own size, the baseline), then about a gigabyte.
void BM_PeakMemoryTiny(benchmark::State& state) {
    const std::string csv = TheFiles().tiny;
    for (auto _ : state)
        Report(state, RunGen(csv));
}
BENCHMARK(BM_PeakMemoryTiny)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_PeakMemory1GB(benchmark::State& state) {
    const std::string csv = BigFile();
    for (auto _ : state)
        Report(state, RunGen(csv));
    state.SetBytesProcessed(state.iterations() * BigBytes);
}
BENCHMARK(BM_PeakMemory1GB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_PeakMemory1GBRfc4180(benchmark::State& state) {
    const std::string csv = BigFile();
    for (auto _ : state)
        Report(state, RunGen(csv, "/dev/null", TheFiles().tpl, true));
    state.SetBytesProcessed(state.iterations() * BigBytes);
}
BENCHMARK(BM_PeakMemory1GBRfc4180)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

/** Bytes of the long value in LongLineFile. */
constexpr qint64 LongLineBytes = qint64(200) << 20;

/** A file whose second record holds one value of 200 MB on one line, between short records. */
const std::string& LongLineFile() {
    static const std::string path = [] {
        const std::string p = TheFiles().path("long-line.csv");
        QFile file(QString::fromStdString(p));
        if (!file.open(QIODevice::WriteOnly))
            Fail("cannot write " + p);
        QByteArray piece = bench::CsvHeader;
        bench::AppendRecords(piece, 1, 1);
        piece += "2;O'Brien;Paris;2.5;";
        file.write(piece);
        QByteArray words;
        while (words.size() < (1 << 20))
            words += "lorem ipsum it's dolor sit amet null ";
        words.truncate(1 << 20);
        for (qint64 written = 0; written < LongLineBytes; written += words.size())
            file.write(words);
        piece = "\r\n";
        bench::AppendRecords(piece, 3, 1000);
        if (file.write(piece) != piece.size())
            Fail("cannot write " + p);
        return p;
    }();
    return path;
}

void BM_PeakMemoryLongLine(benchmark::State& state) {
    const std::string csv = LongLineFile();
    for (auto _ : state)
        Report(state, RunGen(csv));
}
BENCHMARK(BM_PeakMemoryLongLine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_PeakMemoryBigField(benchmark::State& state) {
    const std::string csv = BigFieldFile();
    for (auto _ : state)
        Report(state, RunGen(csv, "/dev/null", TheFiles().tpl, true));
}
BENCHMARK(BM_PeakMemoryBigField)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

/** Settings that each change how a huge record is expanded. */
struct HugeRecordOptions {
    const char* name;
    std::vector<std::string> options;
    bool noteTwice = false; // a template that puts the huge value in twice
};
const HugeRecordOptions HugeRecordCases[] = {
    {"no options", {}},
    {"--escape html", {"--escape", "html"}},
    {"--empty-null", {"--empty-null"}},
    {"groups", {"--group-size", "2", "--between", ","}},
    {"a find text beyond ASCII", {"--replace", "\xC3\xA9", "e"}},
    {"the value twice", {}, true},
    {"--replace x yy", {"--replace", "t", "tt"}},
};

/** The insert template with the long value (NOTE) put in twice. */
const std::string& NoteTwiceTemplate() {
    static const std::string path = [] {
        const std::string p = TheFiles().path("note-twice.tpl");
        bench::WriteFile(QString::fromStdString(p),
                         QByteArray(bench::InsertTemplate) + " -- '@@NOTE@@'");
        return p;
    }();
    return path;
}

// The peak memory for the 200 MB line and the 50 MB value over a million lines with each of
// those settings: what a huge record costs must not depend on them.
void BM_PeakMemoryHugeRecord(benchmark::State& state) {
    const HugeRecordOptions& c = HugeRecordCases[state.range(0)];
    const bool standard = state.range(1) != 0;
    const std::string csv = standard ? BigFieldFile() : LongLineFile();
    const std::string tpl = c.noteTwice ? NoteTwiceTemplate() : TheFiles().tpl;
    state.SetLabel(std::string(c.name) + (standard ? ", 50 MB value over lines" : ", 200 MB line"));
    for (auto _ : state)
        Report(state, RunGen(csv, "/dev/null", tpl, standard, c.options));
}
BENCHMARK(BM_PeakMemoryHugeRecord)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(HugeRecordCases) - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

/** The console report, and per benchmark its fastest time and highest peak for the summary. */
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    struct Best {
        double seconds = std::numeric_limits<double>::infinity();
        double peakMb = 0;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            Best& b = best[run.run_name.function_name + run.run_name.args];
            if (run.run_name.function_name == "BM_PeakMemoryHugeRecord")
                labels[run.run_name.args] = run.report_label;
            b.seconds = std::min(b.seconds, run.real_accumulated_time / double(run.iterations));
            if (const auto peak = run.counters.find("peak_MB"); peak != run.counters.end())
                b.peakMb = std::max(b.peakMb, double(peak->second));
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Best> best;
    std::map<std::string, std::string> labels; // of the huge records, by their arguments
};

} // namespace

int main(int argc, char** argv) {
    // --sheet-only: just the spreadsheet against xlsx2csv, without the big CSV inputs.
    if (argc == 2 && std::string(argv[1]) == "--sheet-only") {
        SheetRatios(5);
        return 0;
    }
    // --folders-only: the many-files comparison alone, without the large inputs' runs.
    if (argc == 2 && std::string(argv[1]) == "--folders-only") {
        FolderRatios(5);
        return 0;
    }
    // --loops-only: the loop job against gawk, and --where against the full run.
    if (argc == 2 && std::string(argv[1]) == "--loops-only") {
        LoopRatios(5);
        return 0;
    }
    // --typed-only: the profile and a typed INSERT against gawk and Python's csv reading.
    if (argc == 2 && std::string(argv[1]) == "--typed-only") {
        TypedRatios(5);
        return 0;
    }
    // --wide-only: the wide JSON job against Miller and the shared job.
    if (argc == 2 && std::string(argv[1]) == "--wide-only") {
        WideJsonRatios(5);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const Files& f = TheFiles();
    VerifySameOutput(f.csv, f.tpl, f.awk);
    WriteVariants();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& b = reporter.best;
    if (b.count("BM_QuelbrixGen") && b.count("BM_GawkBaseline")) {
        const auto& gen = b.at("BM_QuelbrixGen");
        const auto& gawk = b.at("BM_GawkBaseline");
        std::printf("\n%d records, fastest run: quelbrix-gen %.0f ms, gawk %.0f ms; "
                    "gawk/quelbrix-gen = %.2f\n",
                    Records, gen.seconds * 1e3, gawk.seconds * 1e3, gawk.seconds / gen.seconds);
        std::printf("peak memory on those records: quelbrix-gen %.1f MB, gawk %.1f MB\n",
                    gen.peakMb, gawk.peakMb);
    }
    if (b.count("BM_QuelbrixGen") && b.count("BM_QuelbrixGenRfc4180") &&
        b.count("BM_QuelbrixGenRfc4180AllQuoted")) {
        const double off = b.at("BM_QuelbrixGen").seconds;
        std::printf("standard CSV reading against off, fastest runs: no quotes x%.2f, "
                    "every field quoted x%.2f\n",
                    b.at("BM_QuelbrixGenRfc4180").seconds / off,
                    b.at("BM_QuelbrixGenRfc4180AllQuoted").seconds / off);
    }
    if (b.count("BM_PeakMemoryTiny") && b.count("BM_PeakMemoryBigField")) {
        const double tiny = b.at("BM_PeakMemoryTiny").peakMb;
        std::printf("peak memory, standard reading: 50 MB value over 1,000,000 lines %.1f MB "
                    "(a few records: %.1f MB)\n",
                    b.at("BM_PeakMemoryBigField").peakMb, tiny);
        if (b.count("BM_PeakMemory1GBRfc4180"))
            std::printf("peak memory, standard reading: 1 GB input %.1f MB\n",
                        b.at("BM_PeakMemory1GBRfc4180").peakMb);
    }
    if (b.count("BM_PeakMemoryTiny") && b.count("BM_PeakMemoryLongLine")) {
        // Over the process at rest, against the size of the one long line or record.
        const double tiny = b.at("BM_PeakMemoryTiny").peakMb;
        std::printf("peak memory over a few records, per MB of the longest record: 200 MB line "
                    "x%.2f",
                    (b.at("BM_PeakMemoryLongLine").peakMb - tiny) / double(LongLineBytes >> 20));
        if (b.count("BM_PeakMemoryBigField"))
            std::printf(", 50 MB quoted value over 1,000,000 lines x%.2f",
                        (b.at("BM_PeakMemoryBigField").peakMb - tiny) / 48.6);
        std::printf("\n");
    }
    if (b.count("BM_PeakMemoryTiny") && b.count("BM_PeakMemory1GB")) {
        const auto& tiny = b.at("BM_PeakMemoryTiny");
        const auto& big = b.at("BM_PeakMemory1GB");
        std::printf("peak memory: a few records %.1f MB, 1 GB input %.1f MB (x%.2f); "
                    "1 GB in %.1f s\n",
                    tiny.peakMb, big.peakMb, big.peakMb / tiny.peakMb, big.seconds);
    }
    if (b.count("BM_PeakMemoryTiny") && !reporter.labels.empty()) {
        // Over the process at rest, per MB of the huge record.
        const double tiny = b.at("BM_PeakMemoryTiny").peakMb;
        std::printf("peak memory over a few records, per MB of the huge record:\n");
        for (const auto& [args, label] : reporter.labels) {
            const double recordMb =
                label.find("200 MB") != std::string::npos ? double(LongLineBytes >> 20) : 48.6;
            std::printf("  %-45s x%.2f\n", label.c_str(),
                        (b.at("BM_PeakMemoryHugeRecord" + args).peakMb - tiny) / recordMb);
        }
    }
    AlternatingRatios(5);
    LoopRatios(5);
    WideJsonRatios(5);
    SheetRatios(5);
    FolderRatios(5);
    benchmark::Shutdown();
    return 0;
}
