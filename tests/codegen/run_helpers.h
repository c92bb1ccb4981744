// SPDX-License-Identifier: MIT
// Test helpers for runs: small inputs through the workers, and every record by the text route.
#pragma once

#include "codegen/generation_run.h"
#include "core/app_error.h"

/**
 * Spreads the records of even a small input over `workers` worker threads, `batchBytes` at a
 * time, while it lives; the settings before come back after.
 */
class ThreadedRuns {
public:
    explicit ThreadedRuns(qsizetype batchBytes, int workers = 2) {
        RunThreads::workers = workers;
        RunThreads::startAfterBytes = 0;
        RunThreads::batchBytes = batchBytes;
    }
    ~ThreadedRuns() {
        RunThreads::workers = m_workers;
        RunThreads::startAfterBytes = m_startAfter;
        RunThreads::batchBytes = m_batchBytes;
        RunThreads::startThread = m_startThread;
    }
    ThreadedRuns(const ThreadedRuns&) = delete;
    ThreadedRuns& operator=(const ThreadedRuns&) = delete;

private:
    int m_workers = RunThreads::workers;
    qint64 m_startAfter = RunThreads::startAfterBytes;
    qsizetype m_batchBytes = RunThreads::batchBytes;
    std::function<std::thread(std::function<void()>)> m_startThread = RunThreads::startThread;
};

/** Every record of the runs takes the text route while it lives. */
class TextRoute {
public:
    TextRoute() { RunThreads::textOnly = true; }
    ~TextRoute() { RunThreads::textOnly = false; }
    TextRoute(const TextRoute&) = delete;
    TextRoute& operator=(const TextRoute&) = delete;
};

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
