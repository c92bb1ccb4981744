// SPDX-License-Identifier: MIT
// Test helpers for runs: small inputs through the workers, and every record by the text route.
#pragma once

#include "codegen/generation_run.h"
#include "core/app_error.h"

/**
 * Runs that spread the records of even a small input over `workers` worker threads,
 * `batchBytes` at a time.
 */
inline RunTuning threadedRuns(qsizetype batchBytes, int workers = 2) {
    RunTuning tuning;
    tuning.workers = workers;
    tuning.startAfterBytes = 0;
    tuning.batchBytes = batchBytes;
    return tuning;
}

/** Runs in which every record takes the text route. */
inline RunTuning textRoute() {
    RunTuning tuning;
    tuning.textOnly = true;
    return tuning;
}

/** `settings` with `tuning` in place of theirs. */
inline RunSettings tuned(RunSettings settings, RunTuning tuning) {
    settings.tuning = std::move(tuning);
    return settings;
}

/**
 * The header line `header`, then records "1", "2", ... (each followed by `suffix`), and after
 * `records` of them a read error as a broken disk gives.
 */
class FailingLines : public LineSource {
public:
    FailingLines(QByteArray header, QByteArray suffix, int records = 2)
        : m_header(std::move(header)), m_suffix(std::move(suffix)), m_records(records) {}
    bool nextLine(QByteArrayView& line) override {
        if (m_count > m_records)
            throw FileError(QStringLiteral("I/O error 5"));
        m_line = m_count == 0 ? m_header : QByteArray::number(m_count) + m_suffix;
        ++m_count;
        line = m_line;
        return true;
    }
    QByteArrayView lineEnd() override { return "\r\n"; }

private:
    QByteArray m_header, m_suffix;
    int m_records;
    int m_count = 0;
    QByteArray m_line;
};
