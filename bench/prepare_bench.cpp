// SPDX-License-Identifier: MIT
// Costs that must grow with the size of the input, not with its square: preparing a template of
// many placeholders (analysis and the expander's shortcut) and a find-and-replace row with a long
// find text over a long value. Each is set against upper-casing the same text once in the same
// run, and the 10,000 and 100,000 placeholder figures against each other.

#include "codegen/expansion.h"
#include "codegen/field_loops.h"
#include "codegen/placeholders.h"
#include "codegen/record_expander.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <map>

namespace {

struct ManyPlaceholders {
    QStringList header;
    QString templateText;
    QString line;
};

const ManyPlaceholders& Job(int count) {
    static std::map<int, ManyPlaceholders> jobs;
    ManyPlaceholders& job = jobs[count];
    if (job.header.isEmpty()) {
        for (int i = 0; i < count; ++i) {
            job.header.append(QStringLiteral("FIELD%1").arg(i));
            job.templateText += QStringLiteral("'@@FIELD%1@@', ").arg(i);
            job.line += QStringLiteral("value%1;").arg(i);
        }
    }
    return job;
}

void BM_PrepareTemplate(benchmark::State& state) {
    const ManyPlaceholders& job = Job(int(state.range(0)));
    for (auto _ : state) {
        QStringList fields;
        analyzeTemplate(job.templateText, QStringLiteral("@@"), job.header, fields);
        RecordExpander expander(u';', QStringLiteral("@@"), job.templateText, job.header, fields,
                                ExpansionOptions{});
        QString output;
        expander.expandRecord(job.line, output);
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(BM_PrepareTemplate)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_UpperCaseTemplateBaseline(benchmark::State& state) {
    const ManyPlaceholders& job = Job(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(job.templateText.toUpper());
}
BENCHMARK(BM_UpperCaseTemplateBaseline)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A find text of 8,000 characters that nearly matches everywhere in a 1 MB value.
void BM_LongFindText(benchmark::State& state) {
    ExpansionOptions options;
    options.rows[1] = ReplaceRow{true, QString(8000, u'a') + u'b', QStringLiteral("x")};
    RecordExpander expander(u';', QStringLiteral("@@"), QStringLiteral("@@V@@"),
                            {QStringLiteral("V")}, {QStringLiteral("V")}, options);
    const QString line(1 << 20, u'a');
    QString output;
    for (auto _ : state) {
        output.clear();
        expander.expandRecord(line, output);
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(BM_LongFindText)->Unit(benchmark::kMillisecond);

void BM_UpperCaseValueBaseline(benchmark::State& state) {
    const QString line(1 << 20, u'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(line.toUpper());
}
BENCHMARK(BM_UpperCaseValueBaseline)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
