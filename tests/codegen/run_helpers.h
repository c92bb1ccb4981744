// SPDX-License-Identifier: MIT
// Test helpers for runs: small inputs through the workers, and a source that hides its bytes.
#pragma once

#include "codegen/generation_run.h"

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

/** A source's records as text only, so that a run cannot take their bytes. */
class TextOnly : public RecordSource {
public:
    explicit TextOnly(RecordSource& source) : m_source(source) {}
    QString readHeader() override { return m_source.readHeader(); }
    bool next(Record& record) override { return m_source.next(record); }
    QStringView lineEnd() override { return m_source.lineEnd(); }

private:
    RecordSource& m_source;
};
