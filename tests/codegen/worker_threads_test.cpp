// SPDX-License-Identifier: MIT
// Worker threads that cannot all start: the run goes on with those it got, or with none.

#include "codegen/generation_run.h"
#include "core/app_error.h"

#include "codegen/run_helpers.h"
#include "core/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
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
class LimitedThreads : public ThreadedRuns {
public:
    LimitedThreads(int workers, int startable) : ThreadedRuns(200, workers) {
        RunThreads::startThread = [this, startable](std::function<void()> body) {
            // As pthread_create under a process or memory limit.
            if (m_started.fetch_add(1) >= startable)
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            return std::thread(std::move(body));
        };
    }

private:
    std::atomic<int> m_started{0};
};

QByteArray generate(const QString& path, bool standard) {
    RunSettings s;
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
        QByteArray want;
        {
            const LimitedThreads none(0, 0);
            want = generate(path, standard);
        }
        ASSERT_TRUE(want.startsWith("[1|plain]\r\n"));
        // Four asked for: none, one or three of them start.
        for (const int startable : {0, 1, 3}) {
            SCOPED_TRACE(startable);
            const LimitedThreads limited(4, startable);
            EXPECT_TRUE(generate(path, standard) == want);
        }
    }
}
