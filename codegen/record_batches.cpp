// SPDX-License-Identifier: MIT
#include "codegen/record_batches.h"

namespace {

/** A batch's buffers keep their room from batch to batch, up to this size. */
constexpr qsizetype KeptBatchBytes = qsizetype(4) << 20;

void clear(RecordBatch& batch) {
    if (batch.bytes.capacity() > KeptBatchBytes)
        batch.bytes = QByteArray();
    batch.used = 0;
    batch.skipped = 0;
    if (batch.code.capacity() > KeptBatchBytes)
        batch.code = QByteArray();
    batch.code.resize(0);
    batch.ends.clear();
    batch.lines.clear();
    batch.spans.clear();
    batch.valueCounts.clear();
    batch.valueEnds.clear();
    batch.firstLine = -1;
    batch.spanning = false;
    batch.inputDone = -1;
    batch.codeEnds.clear();
    batch.loneBreaks.clear();
    batch.recordNumbers.clear();
    batch.groupNumbers.clear();
    batch.keys.clear();
    batch.columns.clear();
    batch.codeBound = 0;
    batch.done = 0;
    batch.taken = 0;
    batch.error = nullptr;
    batch.ready = false;
}

} // namespace

RecordBatchWorkers::RecordBatchWorkers(const RecordExpander& expander, int workers, Expand expand,
                                       const StartThread& start)
    : m_expand(std::move(expand)) {
    // Everything that may throw comes before the first thread or is caught: a thread that runs
    // must be joined by the destructor, which a throwing constructor never reaches.
    // Two batches per worker: one it works on, one waiting, while the run takes back another.
    for (int i = 0; i < 2 * workers + 1; ++i) {
        m_all.push_back(std::make_unique<RecordBatch>());
        m_free.push_back(m_all.back().get());
    }
    m_threads.reserve(std::size_t(workers));
    for (int i = 0; i < workers; ++i) {
        try {
            m_expanders.push_back(std::make_unique<RecordExpander>(expander));
            RecordExpander* own = m_expanders.back().get();
            std::function<void()> body = [this, own] { work(*own); };
            m_threads.push_back(start ? start(std::move(body)) : std::thread(std::move(body)));
        } catch (const std::exception&) {
            // Out of threads or memory: the run does with the workers it got, maybe none.
            if (m_expanders.size() > m_threads.size())
                m_expanders.pop_back();
            break;
        }
    }
    while (m_all.size() > 2 * m_threads.size() + 1) {
        m_all.pop_back();
        m_free.pop_back();
    }
    m_filling = m_free.back();
    m_free.pop_back();
}

RecordBatchWorkers::~RecordBatchWorkers() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_workReady.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void RecordBatchWorkers::submit() {
    if (m_filling->empty())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_out.push_back(m_filling);
        m_todo.push_back(m_filling);
        // There is always a free batch: at most all but one are out, and the one given back
        // last is free again once another is asked for.
        if (m_free.empty() && m_taken) {
            m_free.push_back(m_taken);
            m_taken = nullptr;
        }
        m_filling = m_free.back();
        m_free.pop_back();
    }
    m_workReady.notify_one();
    clear(*m_filling);
}

bool RecordBatchWorkers::full() const {
    return m_out.size() + 1 >= m_all.size();
}

RecordBatch* RecordBatchWorkers::takeOldest() {
    std::unique_lock lock(m_mutex);
    if (m_taken) {
        m_free.push_back(m_taken);
        m_taken = nullptr;
    }
    if (m_out.empty())
        return nullptr;
    RecordBatch* oldest = m_out.front();
    m_batchReady.wait(lock, [oldest] { return oldest->ready; });
    m_out.pop_front();
    m_taken = oldest;
    return oldest;
}

void RecordBatchWorkers::work(RecordExpander& expander) {
    for (;;) {
        RecordBatch* batch = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_workReady.wait(lock, [this] { return m_stop || !m_todo.empty(); });
            if (m_stop)
                return;
            batch = m_todo.front();
            m_todo.pop_front();
        }
        m_expand(*batch, expander);
        {
            const std::lock_guard lock(m_mutex);
            batch->ready = true;
        }
        m_batchReady.notify_all();
    }
}
