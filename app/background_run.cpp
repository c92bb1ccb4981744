// SPDX-License-Identifier: MIT
#include "app/background_run.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <exception>
#include <memory>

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
    m_done = state.bytesRead;
    m_total = state.totalBytes;
    return !m_cancel;
}

QString LineCountingSource::readHeader() {
    ++m_lines;
    return m_source.readHeader();
}

bool LineCountingSource::next(Record& record) {
    if (!m_source.next(record))
        return false;
    ++m_lines;
    return true;
}

bool LineCountingSource::nextRaw(QByteArrayView& bytes, qint64& line) {
    if (!m_source.nextRaw(bytes, line))
        return false;
    ++m_lines;
    return true;
}

qint64 LineCountingSource::bytesRead() const {
    const qint64 bytes = m_source.bytesRead();
    return bytes >= 0 ? bytes : m_lines;
}

qint64 LineCountingSource::totalBytes() const {
    if (m_source.bytesRead() >= 0)
        return m_source.totalBytes();
    const qint64 records = m_source.recordCountHint();
    return records >= 0 ? records + 1 : -1;
}
