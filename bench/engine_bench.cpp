// SPDX-License-Identifier: MIT
// Generating INSERT statements from a large CSV file: the engine against a gawk script that does
// the same job on the same file, run in the same process so that both see the same machine load.
// The two outputs are compared byte for byte once before timing, so both really do the same work.

#include "bench_data.h"
#include "cli/gen_run.h"
#include "codegen/expansion.h"
#include "codegen/placeholders.h"
#include "core/text_file.h"
#include "csv/csv_split.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int Records = 1'000'000;
/** One record whose one value is this many bytes, for the replace filter against the row. */
constexpr qsizetype BigValue = qsizetype(32) << 20;
struct Files {
    QTemporaryDir dir;
    QString csv;
    QString awk;
    QString bigCsv;
    QString lookup;
};

Files& TheFiles() {
    static Files* files = [] {
        auto* f = new Files;
        // Its folder of large inputs goes at the end, however the benchmark ends.
        std::atexit([] { delete files; });
        if (!f->dir.isValid()) {
            std::fprintf(stderr, "cannot create a temporary folder\n");
            std::exit(1);
        }
        f->csv = f->dir.filePath(QStringLiteral("records.csv"));
        f->awk = f->dir.filePath(QStringLiteral("insert.awk"));
        bench::WriteCsv(f->csv, Records);
        bench::WriteFile(f->awk, bench::InsertAwkScript);
        f->lookup = f->dir.filePath(QStringLiteral("cities.csv"));
        bench::WriteFile(f->lookup, "CITY;CODE\nZ\xC3\xBCrich;ZH\nParis;PA\nS\xC3\xA3o Paulo;SP\n"
                                    "Krak\xC3\xB3w;KR\nL'Aquila;AQ\nMalm\xC3\xB6;MA\n");
        f->bigCsv = f->dir.filePath(QStringLiteral("big.csv"));
        QFile big(f->bigCsv);
        if (!big.open(QIODevice::WriteOnly) ||
            big.write("V\r\n" + QByteArray(BigValue, 'a') + "\r\n") != BigValue + 5) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f->bigCsv));
            std::exit(1);
        }
        return f;
    }();
    return *files;
}

/** Collects the code, or only counts it when nothing needs to look at it. */
class BenchOutput : public ByteOutput {
public:
    explicit BenchOutput(bool keep) : m_keep(keep) {}
    void write(QByteArrayView bytes) override {
        if (m_keep)
            m_bytes.append(bytes);
        m_size += bytes.size();
    }
    void finish() override {}
    QByteArray m_bytes;
    qint64 m_size = 0;

private:
    bool m_keep;
};

/**
 * What the Generate Code page does with the default options and the comment block on, streamed
 * as a batch run does: the code leaves in pieces of about a megabyte, like gawk's output.
 */
QByteArray RunEngine(const QString& csvPath, bool keep,
                     const QString& templateText = QString::fromUtf8(bench::InsertTemplate),
                     const QString& where = QString()) {
    RunSettings settings;
    settings.separator = QChar(u';');
    settings.templateText = templateText;
    settings.where = where;
    FileLines reader(csvPath);
    BenchOutput output(keep);
    runJob(settings, reader, output);
    benchmark::DoNotOptimize(output.m_size);
    return output.m_bytes;
}

/**
 * Every a of the one big value as bb: by the value's filter, or by the run's find-and-replace
 * row (`--replace a bb`) over the code.
 */
QByteArray RunBigReplace(bool filter, bool keep) {
    RunSettings settings;
    settings.separator = QChar(u';');
    settings.templateComment = false; // the row would change it too
    if (filter) {
        settings.templateText = QStringLiteral("@@V|replace(a,bb)@@");
    } else {
        settings.templateText = QStringLiteral("@@V@@");
        settings.expansion.rows[1] = ReplaceRow{true, QStringLiteral("a"), QStringLiteral("bb")};
    }
    FileLines reader(TheFiles().bigCsv);
    BenchOutput output(keep);
    runJob(settings, reader, output);
    benchmark::DoNotOptimize(output.m_size);
    return output.m_bytes;
}

std::string Quoted(const QString& path) {
    std::string quoted(1, '\'');
    quoted += path.toStdString();
    quoted += '\'';
    return quoted;
}

void RunGawk(const QString& outPath) {
    const Files& f = TheFiles();
    // The C locale keeps gawk working on bytes; the data's only letters that matter are ASCII.
    const std::string cmd = "LC_ALL=C gawk -f " + Quoted(f.awk) + " " + Quoted(f.csv) + " > " +
                            (outPath.isEmpty() ? std::string("/dev/null") : Quoted(outPath));
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "gawk failed: %s\n", cmd.c_str());
        std::exit(1);
    }
}

/** Both sides must give the same bytes, or the timing compares different jobs. */
void VerifySameOutput() {
    const Files& f = TheFiles();
    const QString gawkOut = f.dir.filePath(QStringLiteral("gawk.sql"));
    RunGawk(gawkOut);
    QFile file(gawkOut);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read gawk's output\n");
        std::exit(1);
    }
    const QByteArray expected = file.readAll();
    const QByteArray engine = RunEngine(f.csv, true);
    if (engine == expected)
        return;
    const auto diff = std::mismatch(engine.begin(), engine.end(), expected.begin(), expected.end());
    const qsizetype at = diff.first - engine.begin();
    const qsizetype from = std::max<qsizetype>(0, at - 80);
    std::fprintf(stderr,
                 "engine and gawk outputs differ at byte %lld (sizes %lld and %lld)\n"
                 "engine: ...%s...\ngawk:   ...%s...\n",
                 static_cast<long long>(at), static_cast<long long>(engine.size()),
                 static_cast<long long>(expected.size()), engine.mid(from, 160).constData(),
                 expected.mid(from, 160).constData());
    std::abort();
}

/** The records --where takes: one in ten, and their code as the full run's. */
void VerifyWhere() {
    const QString csv = TheFiles().csv;
    const QByteArray taken =
        RunEngine(csv, true, QString::fromUtf8(bench::InsertTemplate), QStringLiteral("PRICE<100"));
    if (taken.count("INSERT INTO T") != Records / 10 + 1) {
        std::fprintf(stderr, "--where took the wrong records\n");
        std::abort();
    }
}

void VerifyBigReplace() {
    const QByteArray filtered = RunBigReplace(true, true);
    if (filtered != RunBigReplace(false, true) || filtered.size() < 2 * BigValue) {
        std::fprintf(stderr, "the replace filter and the row give different code\n");
        std::abort();
    }
}

void BM_Engine(benchmark::State& state) {
    const QString csv = TheFiles().csv;
    for (auto _ : state) {
        RunEngine(csv, false);
    }
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_Engine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

/**
 * The same INSERT with pieces that compare: a number, a regular expression and a filtered value
 * in a list, one with an else. Against BM_Engine, what the tests cost a record.
 */
void BM_ComparedPieces(benchmark::State& state) {
    const QString csv = TheFiles().csv;
    const QString templateText =
        QString::fromUtf8(bench::InsertTemplate) +
        QStringLiteral("@@?PRICE>=500@@ -- dear@@:PRICE@@ -- cheap@@/PRICE@@"
                       "@@?CITY~^[K-Z]@@ -- late@@/CITY@@"
                       "@@?NAME|lower in(smith,null)@@ -- listed@@/NAME@@");
    for (auto _ : state)
        RunEngine(csv, false, templateText);
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_ComparedPieces)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

/**
 * The same INSERT for the records whose PRICE is below 100, one in ten: against BM_Engine, what
 * leaving records out costs (it should cost less than the full run).
 */
void BM_WhereOneInTen(benchmark::State& state) {
    const QString csv = TheFiles().csv;
    for (auto _ : state)
        RunEngine(csv, false, QString::fromUtf8(bench::InsertTemplate),
                  QStringLiteral("PRICE<100"));
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_WhereOneInTen)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

/**
 * The same INSERT with computed values: the record's number, a lookup and a digest. Against
 * BM_Engine, what they cost a record (a numbered template is expanded as text, each record
 * numbered as it is read).
 */
void BM_ComputedValues(benchmark::State& state) {
    const QString csv = TheFiles().csv;
    const QString templateText =
        QString::fromUtf8(bench::InsertTemplate) +
        QStringLiteral("-- @@#record|zfill(7)@@ @@CITY|lookup(%1,CITY,CODE,none)@@ @@NAME|md5@@")
            .arg(TheFiles().lookup);
    for (auto _ : state)
        RunEngine(csv, false, templateText);
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_ComputedValues)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

void BM_GawkBaseline(benchmark::State& state) {
    TheFiles();
    for (auto _ : state)
        RunGawk(QString());
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_GawkBaseline)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

void BM_ReplaceFilter32MB(benchmark::State& state) {
    TheFiles();
    for (auto _ : state)
        RunBigReplace(true, false);
    state.SetBytesProcessed(state.iterations() * BigValue);
}
BENCHMARK(BM_ReplaceFilter32MB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

void BM_ReplaceRowBaseline32MB(benchmark::State& state) {
    TheFiles();
    for (auto _ : state)
        RunBigReplace(false, false);
    state.SetBytesProcessed(state.iterations() * BigValue);
}
BENCHMARK(BM_ReplaceRowBaseline32MB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

/** The console report, keeping each benchmark's wall times for the ratio at the end. */
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.run_name.function_name].push_back(run.real_accumulated_time /
                                                              run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> seconds; // per iteration, one per repetition
};

double Fastest(std::vector<double> v) {
    return *std::min_element(v.begin(), v.end());
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    // Engine and gawk repetitions take turns in random order, so that a load change on the
    // shared machine hits both sides alike; a later command-line flag still overrides this.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    VerifySameOutput();
    VerifyBigReplace();
    VerifyWhere();
    RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* name, const char* baseName, const char* label,
                           const char* baseLabel) {
        const auto it = reporter.seconds.find(name);
        const auto base = reporter.seconds.find(baseName);
        if (it == reporter.seconds.end() || base == reporter.seconds.end())
            return;
        for (const auto& [what, pick] : {std::pair{"fastest", &Fastest}, {"median", &Median}}) {
            const double e = pick(it->second);
            const double g = pick(base->second);
            std::printf("%s run: %s %.0f ms, %s %.0f ms; %s/%s = %.2f\n", what, label, e * 1e3,
                        baseLabel, g * 1e3, baseLabel, label, g / e);
        }
    };
    ratio("BM_Engine", "BM_GawkBaseline", "engine", "gawk");
    ratio("BM_ReplaceFilter32MB", "BM_ReplaceRowBaseline32MB", "filter", "row");
    ratio("BM_ComparedPieces", "BM_Engine", "compared", "plain");
    ratio("BM_WhereOneInTen", "BM_Engine", "where", "full");
    ratio("BM_ComputedValues", "BM_Engine", "computed", "plain");
    benchmark::Shutdown();
    return 0;
}
