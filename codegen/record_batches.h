// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/column_profile.h"
#include "codegen/record_expander.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/**
 * Records that one worker expands in one go, and the UTF-8 code it made of them. A record is
 * held whole, as the bytes of its line (or lines), or as its values one after the other.
 */
struct RecordBatch {
    QByteArray bytes;            // the records' bytes, one after the other
    std::vector<qsizetype> ends; // where each record ends in `bytes`
    std::vector<qint64> lines;   // the line each record begins on
    std::vector<bool> spans;     // whether it takes more than one line
    // For each record the number of its values, -1 for a whole record; where each value ends
    // in `bytes` (a batch stays far below 4 GiB).
    std::vector<qsizetype> valueCounts;
    std::vector<quint32> valueEnds;
    qsizetype codeBound = 0;  // the most code the records can make on the byte path
    qint64 inputDone = -1;    // how far the input was read after the last record (progress)
    QByteArray code;          // the code of the first `done` records
    qsizetype done = 0;       // records expanded; fewer than all after an error
    qsizetype taken = 0;      // of them, those the run takes
    std::exception_ptr error; // what stopped record `done`
    bool ready = false;
    // For records in groups, each record's code on its own: where it ends in `code`, and
    // whether it may hold a lone CR or LF.
    std::vector<qsizetype> codeEnds;
    std::vector<bool> loneBreaks;
    // When the template numbers records, or groups follow a value, whether each record is
    // taken is decided as it is read: each record's number (0: not taken) and its group's.
    std::vector<qint64> recordNumbers;
    std::vector<qint64> groupNumbers;
    // A profile run: the batch's records' values, column by column.
    std::vector<ColumnStats> columns;
    // Groups by value: each record's value of the field.
    std::vector<QString> keys;
    bool numbered() const { return !recordNumbers.empty(); }

    /**
     * -1, or the line of the first of the lines `bytes` holds instead of records: whole lines
     * with their line ends, each ended by `lineEnd` (see LineSource::peekLines), a record each
     * or whole standard records (BlockRecords).
     */
    qint64 firstLine = -1;
    char lineEnd = '\n';
    bool spanning = false; // whether a record there may span lines

    qsizetype size() const { return qsizetype(ends.size()); }
    bool empty() const { return ends.empty() && firstLine < 0; }
    QByteArrayView record(qsizetype i) const {
        const qsizetype from = i == 0 ? 0 : ends[std::size_t(i - 1)];
        return QByteArrayView(bytes).sliced(from, ends[std::size_t(i)] - from);
    }
    /** Bytes of the records in `bytes`, which only grows. */
    qsizetype used = 0;
    /** Records not taken, held as their place only. */
    qsizetype skipped = 0;
    /** The bytes the records take: theirs, where their values end, and those not taken. */
    qsizetype heldBytes() const {
        return used + qsizetype(valueEnds.size() * sizeof(quint32)) + 64 * skipped;
    }

    void add(QByteArrayView record, qint64 line, bool spansLines, qsizetype bound) {
        if (bytes.size() < used + record.size())
            bytes.resize(std::max<qsizetype>(2 * (used + record.size()), qsizetype(1) << 16));
        if (!record.isEmpty())
            std::memcpy(bytes.data() + used, record.data(), std::size_t(record.size()));
        used += record.size();
        ends.push_back(used);
        lines.push_back(line);
        spans.push_back(spansLines);
        valueCounts.push_back(-1);
        codeBound += bound;
    }
    /** Takes a record as its values. */
    void addValues(const std::vector<QByteArrayView>& values, qint64 line, qsizetype bound) {
        qsizetype size = 0;
        for (const QByteArrayView value : values)
            size += value.size();
        if (bytes.size() < used + size)
            bytes.resize(std::max<qsizetype>(2 * (used + size), qsizetype(1) << 16));
        for (const QByteArrayView value : values) {
            if (!value.isEmpty())
                std::memcpy(bytes.data() + used, value.data(), std::size_t(value.size()));
            used += value.size();
            valueEnds.push_back(quint32(used));
        }
        ends.push_back(used);
        lines.push_back(line);
        spans.push_back(false);
        valueCounts.push_back(qsizetype(values.size()));
        codeBound += bound;
    }
    /** A record read and not taken: it only counts. */
    void addSkipped(qint64 line) {
        ++skipped;
        ends.push_back(used);
        lines.push_back(line);
        spans.push_back(false);
        valueCounts.push_back(-1);
    }
    /** The numbers of the record added last (0: not taken) and its value of the groups' field. */
    void numberLast(qint64 record, qint64 group, QString key) {
        recordNumbers.push_back(record);
        groupNumbers.push_back(group);
        keys.push_back(std::move(key));
    }
    /** The values of record `i`, given as values, whose first is value `first` of all. */
    void valuesOf(qsizetype i, qsizetype first, std::vector<QByteArrayView>& values) const {
        values.clear();
        // Never a null view, even in a batch of empty values only.
        const char* data = bytes.constData();
        qsizetype from = i == 0 ? 0 : ends[std::size_t(i - 1)];
        for (qsizetype v = first; v < first + valueCounts[std::size_t(i)]; ++v) {
            const qsizetype end = qsizetype(valueEnds[std::size_t(v)]);
            values.emplace_back(data + from, end - from);
            from = end;
        }
    }
    /** Takes a block of records as RecordCursor::nextLines gives it; into an empty batch. */
    void addLines(QByteArrayView records, qint64 first, char end, bool spans) {
        if (bytes.size() < records.size())
            bytes.resize(std::max<qsizetype>(records.size(), qsizetype(1) << 16));
        std::memcpy(bytes.data(), records.data(), std::size_t(records.size()));
        used = records.size();
        firstLine = first;
        lineEnd = end;
        spanning = spans;
    }
};

/**
 * Worker threads that expand batches of records, each with its own copy of the run's expander,
 * while the run reads the next ones; the run takes the batches back in the order it handed them
 * out, so the code keeps the records' order whatever thread was quicker. A worker's `expand`
 * fills a batch's code and must not throw (a failure goes into the batch).
 */
class RecordBatchWorkers {
public:
    using Expand = std::function<void(RecordBatch&, RecordExpander&)>;
    /** Starts a thread that runs the function; throws (std::system_error) when it cannot. */
    using StartThread = std::function<std::thread(std::function<void()>)>;

    /**
     * Starts up to `workers` threads with `start` (empty: std::thread). A thread that cannot be
     * started (the system's limit on threads or memory) is no error: the set goes on with those
     * that started, maybe none (see threads()).
     */
    RecordBatchWorkers(const RecordExpander& expander, int workers, Expand expand,
                       const StartThread& start = {});
    /** Stops the workers; batches not taken back are dropped. */
    ~RecordBatchWorkers();
    RecordBatchWorkers(const RecordBatchWorkers&) = delete;
    RecordBatchWorkers& operator=(const RecordBatchWorkers&) = delete;

    /** The threads that started; with none, nothing may be submitted. */
    int threads() const { return int(m_threads.size()); }
    /** The batch being filled; empty after each submit. */
    RecordBatch& filling() { return *m_filling; }
    /** Hands the filled batch to the workers (unless it is empty). */
    void submit();
    /** Whether as many batches are out as the workers should have at a time. */
    bool full() const;
    /** Whether batches are out that were not taken back. */
    bool anyOut() const { return !m_out.empty(); }
    /**
     * Waits for the batch handed out first and not yet taken back; nullptr when none is out.
     * It stays the caller's until the next call of takeOldest.
     */
    RecordBatch* takeOldest();

private:
    void work(RecordExpander& expander);

    Expand m_expand;
    std::vector<std::unique_ptr<RecordExpander>> m_expanders;
    std::vector<std::unique_ptr<RecordBatch>> m_all;
    std::vector<RecordBatch*> m_free;
    RecordBatch* m_filling = nullptr;
    RecordBatch* m_taken = nullptr;  // given back to the caller last
    std::deque<RecordBatch*> m_out;  // handed out, in order
    std::deque<RecordBatch*> m_todo; // not yet picked up by a worker
    std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::condition_variable m_batchReady;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};
