// SPDX-License-Identifier: MIT
// Worker threads that cannot all start: the run goes on with those it got, or with none.

#include "codegen/generation_run.h"
#include "core/app_error.h"

#include "codegen/run_helpers.h"
#include "core/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <system_error>

namespace {

class Collected : public ByteOutput {
public:
    void write(QByteArrayView bytes) override { code += bytes; }
    void finish() override { finished = true; }
    QByteArray code;
    bool finished = false;
};

/** Workers of which only the first `startable` start, as under a limit on threads. */
RunTuning limitedThreads(int workers, int startable) {
    RunTuning tuning = threadedRuns(200, workers);
    tuning.startThread = [started = std::make_shared<std::atomic<int>>(0),
                          startable](std::function<void()> body) {
        // As pthread_create under a process or memory limit.
        if (started->fetch_add(1) >= startable)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    };
    return tuning;
}

QByteArray generate(const QString& path, bool standard, RunTuning tuning) {
    RunSettings s;
    s.tuning = std::move(tuning);
    s.separator = QLatin1Char(';');
    s.templateText = QStringLiteral("[@@A@@|@@B@@]");
    s.templateComment = false;
    s.standardCsv = standard;
    FileLines source(path);
    Collected out;
    Utf8CodeSink sink(out);
    GenerationResult result;
    runGeneration(s, source, sink, result);
    EXPECT_TRUE(out.finished);
    EXPECT_EQ(result.records, 3000);
    return out.code;
}

} // namespace

TEST(WorkerThreadsTest, ARunGoesOnWithTheThreadsThatStart) {
    TempDir dir;
    QByteArray csv = "A;B\n";
    for (int i = 1; i <= 3000; ++i)
        csv += QByteArray::number(i) + (i % 7 ? ";plain\n" : ";\"quo\"\"ted\"\n");
    const QString path = dir.write(QStringLiteral("records.csv"), csv);
    for (const bool standard : {false, true}) {
        const QByteArray want = generate(path, standard, limitedThreads(0, 0));
        ASSERT_TRUE(want.startsWith("[1|plain]\r\n"));
        // Four asked for: none, one or three of them start.
        for (const int startable : {0, 1, 3}) {
            SCOPED_TRACE(startable);
            EXPECT_TRUE(generate(path, standard, limitedThreads(4, startable)) == want);
        }
    }
}
