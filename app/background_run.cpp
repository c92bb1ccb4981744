// SPDX-License-Identifier: MIT
#include "app/background_run.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <exception>
#include <memory>

// Moves the job to a worker thread while the caller waits in an event loop of its own. The worker
// reports through progress(), which stores the counts in atomics that the caller can read in its
// tick. An exception from the job is carried over and rethrown once the worker has ended.
void BackgroundRun::run(const std::function<void(RunObserver&)>& job,
                        const std::function<void()>& tick, int tickMs) {
    std::exception_ptr failure;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            job(*this);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer ticker;
    ticker.setInterval(tickMs);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&tick] { tick(); });
    worker->start();
    ticker.start();
    // The finished signal is queued to this thread, so a run that ends before exec still ends
    // the loop.
    loop.exec();
    // The loop was quit from elsewhere. The worker still uses this frame's locals by reference, so
    // leaving must wait for it.
    if (!worker->isFinished()) {
        m_abandoned = true;
        cancel();
        worker->wait();
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool BackgroundRun::progress(const RunProgress& state) {
    m_records = state.records;
    m_done = state.done;
    m_total = state.total;
    while (m_hold && !m_cancel && m_hold(state))
        QThread::msleep(1);
    return !m_cancel;
}
