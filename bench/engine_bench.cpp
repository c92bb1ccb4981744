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
struct Files {
    QTemporaryDir dir;
    QString csv;
    QString awk;
};

Files& TheFiles() {
    static Files* files = [] {
        auto* f = new Files;
        if (!f->dir.isValid()) {
            std::fprintf(stderr, "cannot create a temporary folder\n");
            std::exit(1);
        }
        f->csv = f->dir.filePath(QStringLiteral("records.csv"));
        f->awk = f->dir.filePath(QStringLiteral("insert.awk"));
        bench::WriteCsv(f->csv, Records);
        bench::WriteFile(f->awk, bench::InsertAwkScript);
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
QByteArray RunEngine(const QString& csvPath, bool keep) {
    RunSettings settings;
    settings.separator = QChar(u';');
    settings.templateText = QString::fromUtf8(bench::InsertTemplate);
    FileLines reader(csvPath);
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

void BM_Engine(benchmark::State& state) {
    const QString csv = TheFiles().csv;
    for (auto _ : state) {
        RunEngine(csv, false);
    }
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_Engine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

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
    RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto engine = reporter.seconds.find("BM_Engine");
    const auto gawk = reporter.seconds.find("BM_GawkBaseline");
    if (engine != reporter.seconds.end() && gawk != reporter.seconds.end()) {
        for (const auto& [what, pick] : {std::pair{"fastest", &Fastest}, {"median", &Median}}) {
            const double e = pick(engine->second);
            const double g = pick(gawk->second);
            std::printf("%s run: engine %.0f ms, gawk %.0f ms; gawk/engine = %.2f\n", what, e * 1e3,
                        g * 1e3, g / e);
        }
    }
    benchmark::Shutdown();
    return 0;
}
