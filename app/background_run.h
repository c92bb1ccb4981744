// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/generation_run.h"

#include <atomic>
#include <functional>
#include <utility>

/**
 * A generation on a worker thread while the calling thread keeps its event loop going, so the
 * window repaints and can cancel. It is the run's observer: it publishes the progress for the
 * window to read and stops the run once cancelled.
 */
class BackgroundRun : public RunObserver {
public:
    /**
     * While `hold` says so, the run waits at its progress reports until it is cancelled: a run
     * held part-way can be looked at during it, however fast the machine.
     */
    explicit BackgroundRun(std::function<bool(const RunProgress&)> hold = {})
        : m_hold(std::move(hold)) {}

    /**
     * Runs `job` on a worker thread and returns when it has ended, rethrowing what it threw;
     * `tick` is called every `tickMs` meanwhile. Should the event loop be told to quit (the
     * program ends), the run is cancelled and waited for.
     */
    void run(const std::function<void(RunObserver&)>& job, const std::function<void()>& tick,
             int tickMs);
    void cancel() { m_cancel = true; }
    /** The event loop was told to quit before the run ended, which then was cancelled. */
    bool abandoned() const { return m_abandoned; }

    qint64 records() const { return m_records; }
    /** Input read so far and in all: bytes of a file, lines of an editor (-1: unknown). */
    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }

    // Often enough that a cancel takes effect at once even when records are long.
    qint64 interval() const override { return 32; }
    bool progress(const RunProgress& state) override;

private:
    std::function<bool(const RunProgress&)> m_hold;
    std::atomic<bool> m_cancel{false};
    bool m_abandoned = false;
    std::atomic<qint64> m_records{0};
    std::atomic<qint64> m_done{-1};
    std::atomic<qint64> m_total{-1};
};
