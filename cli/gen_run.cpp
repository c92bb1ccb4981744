// SPDX-License-Identifier: MIT
#include "cli/gen_run.h"

#include "core/app_error.h"
#include "core/file_output.h"

#include <algorithm>
#include <unistd.h>

namespace {

/** Below this size a run is over before a progress display would help. */
constexpr qint64 ProgressMinBytes = qint64(8) << 20;
constexpr qint64 ProgressIntervalMs = 250;

/** Only a display: the run goes on without it. */
void writeQuietly(int fd, const QByteArray& bytes) {
    // A terminal that fails must not end the run, and the destructor also gets here through
    // erase(), where an escaping FileError would terminate the program.
    try {
        writeToDescriptor(fd, bytes, QString());
    } catch (const FileError&) {
    }
}

} // namespace

ProgressLine::ProgressLine(int fd, qint64 totalBytes, QString source)
    : m_fd(fd), m_source(std::move(source)) {
    m_clock.start();
    show(RunProgress{0, 0, totalBytes});
    m_nextAt = ProgressIntervalMs;
}

ProgressLine::~ProgressLine() {
    erase();
}

bool ProgressLine::wanted(int fd, const RecordInput& input) {
    // The size is tested first, so isatty() is asked only for inputs of 8 MiB or more.
    return input.total() >= ProgressMinBytes && ::isatty(fd) == 1;
}

bool ProgressLine::progress(const RunProgress& state) {
    const qint64 now = m_clock.elapsed();
    // A width of 0 means no line is on screen, as after erase(), so the next state is drawn
    // without waiting for the interval.
    if (m_shownWidth == 0 || now >= m_nextAt) {
        show(state);
        m_nextAt = now + ProgressIntervalMs;
    }
    return true;
}

void ProgressLine::show(const RunProgress& state) {
    const qint64 total = state.total;
    // The inner max keeps the upper bound from falling below 0, since std::clamp needs low <=
    // high.
    const qint64 done = std::clamp<qint64>(state.done, 0, std::max<qint64>(total, 0));
    // Division rounds down: 999 of 1000 bytes give 99. A total of 0 counts as 100 and avoids
    // dividing by zero.
    const int percent = total > 0 ? int(done * 100 / total) : 100;
    const double seconds = double(m_clock.nsecsElapsed()) / 1e9;
    const double rate = seconds > 0 ? double(done) / 1e6 / seconds : 0.0;
    QString line = QStringLiteral("quelbrix-gen: %1%  %2 records  %3 MB/s")
                       .arg(percent, 3)
                       .arg(state.records)
                       .arg(rate, 0, 'f', 1);
    if (!m_source.isEmpty())
        line += QStringLiteral("  (") + m_source + u')';
    const qsizetype width = line.size();
    // '\r' only moves the cursor back, so a shorter line is padded to cover the old one: 40
    // characters after 43 get 3 spaces.
    if (width < m_shownWidth)
        line += QString(m_shownWidth - width, QLatin1Char(' '));
    m_shownWidth = std::max(m_shownWidth, width);
    writeQuietly(m_fd, '\r' + line.toUtf8());
}

void ProgressLine::erase() {
    if (m_shownWidth == 0)
        return;
    const QByteArray bytes = '\r' + QByteArray(m_shownWidth, ' ') + '\r';
    // Makes a second erase() a no-op, so the destructor writes nothing after an explicit call.
    m_shownWidth = 0;
    writeQuietly(m_fd, bytes);
}

void runProfile(const RunSettings& settings, RecordInput& input, ByteOutput& output, bool json,
                RunObserver* progress) {
    GenerationResult result;
    profileRecords(settings, input, result, RunMessages{}, progress);
    const std::vector<ColumnProfile> columns =
        columnProfiles(result.columns, result.fieldNames.value_or(QStringList()));
    output.write(json ? profileJson(columns, result.records)
                      : profileText(columns, result.records).toUtf8());
    // Reached only if profiling and writing threw nothing.
    output.finish();
}

qint64 runJob(const RunSettings& settings, RecordInput& input, ByteOutput& output,
              RunObserver* progress) {
    // The caller's settings are const, so clearOutput is forced on in a copy.
    RunSettings emptied = settings;
    emptied.clearOutput = true;
    Utf8CodeSink sink(output);
    GenerationResult result;
    runGeneration(emptied, input, sink, result, RunMessages{}, progress);
    return result.records;
}
