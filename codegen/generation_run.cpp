// SPDX-License-Identifier: MIT
#include "codegen/generation_run.h"
#include "codegen/field_loops.h"

#include "codegen/lookup_filter.h"

#include "codegen/code_writer.h"
#include "codegen/file_name_template.h"
#include "codegen/folder_code_sink.h"
#include "codegen/placeholders.h"
#include "codegen/record_batches.h"
#include "codegen/record_coder.h"
#include "codegen/record_expander.h"
#include "codegen/record_where.h"
#include "codegen/run_file_names.h"
#include "core/app_error.h"
#include "core/byte_scan.h"
#include "core/cpu_count.h"
#include "core/editor_lines.h"
#include "core/message_format.h"
#include "csv/record_cursor.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

/** Records longer than this are expanded by the run itself, never copied into a batch. */
constexpr qsizetype BatchLineBytes = RecordCursor::JoinBytes;
/** So are records whose code could be longer than this... */
constexpr qsizetype BatchRecordCodeBytes = qsizetype(1) << 20;
/** ...and a batch is handed out before its records could make more code than this. */
constexpr qsizetype BatchCodeBytes = qsizetype(8) << 20;

/** A batch's code, grown by hand: this runs for every piece of every record. */
class BatchCodeOut final : public Utf8CodeOut {
public:
    explicit BatchCodeOut(QByteArray& code) : m_code(code), m_size(code.size()) {}
    void append(QByteArrayView bytes) override {
        if (m_code.size() < m_size + bytes.size())
            m_code.resize(std::max<qsizetype>(2 * (m_size + bytes.size()), 4096));
        if (!bytes.isEmpty())
            std::memcpy(m_code.data() + m_size, bytes.data(), std::size_t(bytes.size()));
        m_size += bytes.size();
    }
    // A batch begins a line of code, and so does each of its records.
    bool atLineStart() const override { return m_size == 0 || m_code.at(m_size - 1) == '\n'; }
    qsizetype size() const { return m_size; }
    void truncate(qsizetype size) { m_size = size; }
    void finish() { m_code.resize(m_size); }

private:
    QByteArray& m_code;
    qsizetype m_size;
};

/** The bytes of a record's values, one byte between two as in a line. */
qsizetype valuesBytes(const std::vector<QByteArrayView>& values) {
    qsizetype bytes = qsizetype(values.size());
    for (const QByteArrayView value : values)
        bytes += value.size();
    return bytes;
}

/**
 * The records of one run, from the source to the writer in their order: each expanded here or,
 * past the first records of a big input, in batches on worker threads while the next ones are
 * read. Progress, a stop, groups and errors are handled here and nowhere else.
 */
class Run {
public:
    Run(const RunSettings& settings, RecordInput& input, RecordSource& records,
        RecordExpander& expander, RecordWhere& where, CodeWriter& writer,
        const RecordGroups& groups, bool savedCode, GenerationResult& result, RunObserver* observer,
        FileNames* names, qsizetype byColumn, GroupTexts* texts)
        : m_input(input), m_records(records), m_expander(expander), m_where(where),
          m_writer(writer), m_result(result), m_observer(observer), m_separator(settings.separator),
          m_standard(settings.standardCsv), m_savedBreaks(savedCode && !groups.active()),
          m_tuning(settings.tuning), m_coder(expander, settings.separator, settings.standardCsv,
                                             m_savedBreaks, m_tuning.textOnly),
          m_left(settings.maxRecords),
          // Many files: each record's code goes out on its own, on this thread.
          m_threads(names ? 0 : m_tuning.workerCount()),
          m_numbered(byColumn >= 0 || expander.usesNumbers()),
          m_every(observer ? std::max<qint64>(1, observer->interval()) : 0), m_names(names) {
        if (groups.active()) {
            m_grouper = std::make_unique<RecordGrouper>(groups, settings.expansion.emptyLineAfter,
                                                        writer, savedCode);
            m_grouper->setTexts(texts);
        }
        m_byColumn = byColumn;
        m_texts = texts;
        m_groupSize = groups.size;
        m_coder.setWhere(&m_where);
        // A file per group when there are groups, one group of all when only its texts show.
        m_unitSize = groups.size > 0 ? groups.size : groups.active() ? 0 : 1;
    }

    /** A profile run: the records' values into `columns`, each column read as `shapes` say. */
    void profileInto(std::vector<ColumnStats>& columns, std::vector<ColumnShape> shapes) {
        m_columns = &columns;
        m_shapes = std::move(shapes);
        m_numbered = false;
    }

    /** Every record; true when the input (or the records wanted) ran out, false when stopped. */
    bool records() {
        bool done = false;
        try {
            try {
                done =
                    (!m_observer || report()) && readRecords() && (!m_workers || takeAllBatches());
            } catch (...) {
                // The code of the batches before a failure on this thread goes out first. A
                // failure of a batch ends the run at once; so does one of a batch taken back
                // now, as its record came first.
                if (m_workers && !m_batchFailed)
                    takeAllBatches();
                throw;
            }
        } catch (...) {
            m_workers.reset();
            // What was expanded stays, up to where the failing record would begin; its group
            // stays open. The failure itself is what the user is told about.
            if (m_grouper) {
                try {
                    m_grouper->abandon();
                } catch (...) {
                }
            }
            throw;
        }
        m_workers.reset();
        if (m_grouper) {
            if (done)
                m_grouper->finish();
            else
                m_grouper->abandon();
        }
        return done;
    }

private:
    enum class Batched { No, Yes, Stop };

    /**
     * A record as this thread decided it when numbers or groups by value depend on the records
     * before: whether it is taken, its number and its group's, and its value of the group's
     * field.
     */
    struct Decided {
        bool taken = true;
        qint64 record = 0;
        qint64 group = 0;
        QString key;
    };

    /** The number of the group (from 1) of the record at `index` (from 0). */
    qint64 groupOf(qint64 index) const { return m_unitSize == 0 ? 1 : index / m_unitSize + 1; }

    /** Before a record's code: the file it goes to, when it begins a unit (record or group). */
    void beginUnit(bool whole) {
        // Records not taken are in no unit: the numbers count those taken.
        const qint64 index = m_result.taken;
        qint64 group = 0;
        if (m_byColumn >= 0) {
            // Groups by value: a unit begins where the value changes or the group is full.
            const bool starts = index == 0 || m_unitKey != m_lastKey ||
                                (m_groupSize > 0 && m_inUnit == m_groupSize);
            m_unitKey = m_lastKey;
            m_inUnit = starts ? 1 : m_inUnit + 1;
            m_unitGroups += starts ? 1 : 0;
            if (!starts)
                return;
            // The group before is known whole only now: its footer goes into its own file.
            if (index > 0)
                m_grouper->finish();
            group = m_unitGroups;
        } else {
            if (m_unitSize == 0 ? index != 0 : index % m_unitSize != 0)
                return;
            group = groupOf(index);
        }
        try {
            const QString name = m_names->name(m_records, whole, index + 1, group);
            m_writer.beginUnit(name, m_records.line());
        } catch (const FolderNameError& error) {
            m_names->fail(error, m_records.line());
        }
    }

    bool readRecords() {
        while (m_left != 0) {
            // Blocks of lines are cut into records on the workers, too late to number them.
            if (m_workers && m_left < 0 && !m_numbered) {
                const Batched lines = linesToBatch();
                if (lines == Batched::Stop)
                    return false;
                if (lines == Batched::Yes)
                    continue;
            }
            if (!m_records.next())
                break;
            if (m_left > 0)
                --m_left;
            const bool whole = m_records.whole();
            Decided decided;
            if (m_numbered) {
                decided.taken = takes(whole);
                if (decided.taken)
                    decide(whole, decided);
            }
            const Batched batched = toBatch(whole, m_numbered ? &decided : nullptr);
            if (batched == Batched::Stop)
                return false;
            if (batched == Batched::Yes)
                continue;
            if (m_columns) {
                // A profile: the record's values, no code.
                if (whole)
                    m_coder.profile(m_records.bytes(), m_records.line(), *m_columns, m_shapes);
                else
                    RecordCoder::profileValues(m_records.values(), *m_columns, m_shapes);
                m_records.releaseRecord();
                m_inputDone = m_input.done();
                if (!recordsDone(1, 1))
                    return false;
                continue;
            }
            if (!(m_numbered ? decided.taken : takes(whole))) {
                m_records.releaseRecord();
                m_inputDone = m_input.done();
                if (!recordsDone(1, 0))
                    return false;
                continue;
            }
            if (m_byColumn >= 0)
                m_grouper->nextKey(std::move(decided.key),
                                   m_texts ? recordValues(whole) : QStringList(), m_records.line());
            if (m_names)
                beginUnit(whole);
            m_expander.setNumbers(decided.record, decided.group);
            Utf8CodeOut& out = m_grouper ? m_grouper->nextBytes() : m_writer;
            const bool lone = whole ? m_coder.code(m_records.bytes(), m_records.line(),
                                                   m_records.spansLines(), out)
                                    : m_coder.codeValues(m_records.values(), m_records.line(), out);
            m_records.releaseRecord(); // a huge record's room goes back
            m_inputDone = m_input.done();
            if (m_grouper)
                m_grouper->add(lone);
            m_writer.recordDone();
            if (!recordsDone(1, 1))
                return false;
        }
        return true;
    }

    static QStringList textsOf(const std::vector<QByteArrayView>& values) {
        QStringList texts;
        for (const QByteArrayView value : values)
            texts << QString::fromUtf8(value);
        return texts;
    }

    /** Whether the record read last is taken. */
    bool takes(bool whole) {
        return whole ? m_coder.takes(m_records.bytes(), m_records.line())
                     : m_coder.takesValues(m_records.values(), m_records.line());
    }

    /** The numbers of the record read last, which is taken, and its value for groups by value. */
    void decide(bool whole, Decided& decided) {
        if (m_byColumn >= 0)
            nextKey(whole, decided);
        decided.record = ++m_numberedTaken;
        decided.group = m_byColumn >= 0 ? m_keyGroup : groupOf(decided.record - 1);
    }

    /** Groups by value: the record's value of the field, and its values for the group's texts. */
    void nextKey(bool whole, Decided& decided) {
        const QString key = whole
                                ? m_coder.textValue(m_records.bytes(), m_records.line(), m_byColumn)
                            : qsizetype(m_records.values().size()) > m_byColumn
                                ? QString::fromUtf8(m_records.values()[std::size_t(m_byColumn)])
                                : QString();
        // The template's @@#group@@ counts the groups by value as the grouper makes them.
        const bool starts = m_numberedTaken == 0 || key != m_lastKey ||
                            (m_groupSize > 0 && m_inKeyGroup == m_groupSize);
        m_inKeyGroup = starts ? 1 : m_inKeyGroup + 1;
        m_keyGroup += starts ? 1 : 0;
        m_lastKey = key;
        decided.key = key;
    }

    /** The values of the record read last as text, for the group's texts. */
    QStringList recordValues(bool whole) {
        return whole ? m_coder.textValues(m_records.bytes(), m_records.line())
                     : textsOf(m_records.values());
    }

    /** After `count` more records, `taken` of them taken; false when the observer stops the run. */
    bool recordsDone(qint64 count, qint64 taken) {
        const qint64 before = m_result.records;
        m_result.records += count;
        m_result.taken += taken;
        return !m_every || m_result.records / m_every == before / m_every || report();
    }

    /** Progress: how far the input is read counts up to the last record whose code is out. */
    bool report() {
        const qint64 done = m_result.records > 0 ? m_inputDone : m_input.done();
        return m_observer->progress(RunProgress{m_result.records, done, m_input.total()});
    }

    /**
     * Puts the record read last (`whole`: its bytes, else its values) into a batch for the
     * workers when it may go there, with what this thread `decided` of it, if anything; No: it
     * is for this thread, and the batches before it have been taken back. Stop: the observer
     * stopped the run.
     */
    Batched toBatch(bool whole, Decided* decided) {
        const qsizetype read = whole ? m_records.bytes().size() : valuesBytes(m_records.values());
        m_bytesSeen += read;
        // A record not taken goes along only to be counted in its order.
        const bool skipped = decided && !decided->taken;
        const qsizetype size = skipped ? 0 : read;
        if (m_threads > 0 && size <= BatchLineBytes && (m_grouper || m_writer.atLineStart()) &&
            (m_workers || m_bytesSeen >= m_tuning.startAfterBytes)) {
            // A line that is not UTF-8 takes up to three bytes a byte; values are UTF-8.
            const qsizetype bound = skipped ? 0 : m_expander.utf8CodeBound(whole ? 3 * size : size);
            if (bound <= BatchRecordCodeBytes && startWorkers()) {
                RecordBatch& batch = m_workers->filling();
                if (skipped)
                    batch.addSkipped(m_records.line());
                else if (whole)
                    batch.add(m_records.bytes(), m_records.line(), m_records.spansLines(), bound);
                else
                    batch.addValues(m_records.values(), m_records.line(), bound);
                if (decided)
                    batch.numberLast(decided->record, decided->group, std::move(decided->key));
                if (skipped)
                    m_records.releaseRecord();
                batch.inputDone = m_input.done();
                if (batch.heldBytes() >= m_tuning.batchBytes || batch.codeBound >= BatchCodeBytes) {
                    m_workers->submit();
                    if (m_workers->full() && !takeBatch())
                        return Batched::Stop;
                }
                return Batched::Yes;
            }
        }
        if (m_workers && !takeAllBatches())
            return Batched::Stop;
        return Batched::No;
    }

    /**
     * Once the workers run: records read as a block of whole lines, when the cursor can, into a
     * batch of their own. The worker finds the lines and records; this thread does nothing per
     * record.
     */
    Batched linesToBatch() {
        if (!m_grouper && !m_writer.atLineStart())
            return Batched::No;
        if (m_linesBytes < 0) {
            // The most lines a batch may take, so that their code stays within its bound.
            m_linesBytes = m_tuning.batchBytes;
            const qsizetype fixed = std::max<qsizetype>(1, m_expander.utf8CodeBound(0));
            while (m_linesBytes > 1024 &&
                   m_expander.utf8CodeBound(3 * m_linesBytes) - fixed > BatchCodeBytes / 2)
                m_linesBytes /= 2;
            const qsizetype rest =
                BatchCodeBytes - (m_expander.utf8CodeBound(3 * m_linesBytes) - fixed);
            m_linesMost = rest > fixed ? rest / fixed : 0;
        }
        if (m_linesMost == 0 || m_bytesSeen < m_linesRetryAt)
            return Batched::No;
        if (!m_workers->filling().empty()) {
            m_workers->submit();
            if (m_workers->full() && !takeBatch())
                return Batched::Stop;
        }
        qint64 first = 0;
        qint64 count = 0;
        char lineEnd = '\n';
        bool spans = false;
        const QByteArrayView lines =
            m_records.nextLines(m_linesBytes, m_linesMost, first, count, lineEnd, spans);
        if (count == 0) {
            // Not here (a huge line, a Ctrl-Z, the end): not again for a while, as each look may
            // read ahead as far as a batch.
            m_linesRetryAt = m_bytesSeen + 4 * m_linesBytes;
            return Batched::No;
        }
        m_bytesSeen += lines.size();
        RecordBatch& batch = m_workers->filling();
        batch.addLines(lines, first, lineEnd, spans);
        batch.inputDone = m_input.done();
        m_workers->submit();
        if (m_workers->full() && !takeBatch())
            return Batched::Stop;
        return Batched::Yes;
    }

    /** Whether the workers are there, started now when they were not. */
    bool startWorkers() {
        if (m_workers)
            return true;
        m_workers = std::make_unique<RecordBatchWorkers>(
            m_expander, m_threads,
            [this](RecordBatch& batch, RecordExpander& e) { expandBatch(batch, e); },
            m_tuning.startThread);
        if (m_workers->threads() > 0) {
            m_writer.writeBehind();
            return true;
        }
        // No thread would start: every record is expanded here.
        m_workers.reset();
        m_threads = 0;
        return false;
    }

    /**
     * On a worker: the batch's records into its code, each beginning a line of code. Never
     * throws: a failure ends the batch at its record.
     */
    void expandBatch(RecordBatch& batch, RecordExpander& expander) const {
        RecordCoder coder(expander, m_separator, m_standard, m_savedBreaks, m_tuning.textOnly);
        // Numbered records were taken or not as they were read; for the others the condition's
        // expression is this worker's own for the batch.
        const bool numbered = batch.numbered();
        const bool profiling = m_columns != nullptr;
        std::optional<RecordWhere> where;
        if (m_where.active() && !numbered) {
            where.emplace(m_where.separateCopy());
            coder.setWhere(&*where);
        }
        BatchCodeOut out(batch.code);
        // Read once: the run's thread keeps writing next to it, and a worker must not share its
        // cache line record after record.
        const bool grouped = m_grouper != nullptr;
        // One record's code, when `take` says it is taken (`code` makes it, saying whether it
        // may hold a lone CR or LF); false when it failed. A record not taken has no code.
        const auto codeOne = [&](const auto& take, const auto& code) {
            const qsizetype before = out.size();
            bool lone = false;
            bool taken = false;
            try {
                taken = take();
                if (taken)
                    lone = code();
            } catch (...) {
                out.truncate(before);
                batch.error = std::current_exception();
                return false;
            }
            if (grouped) {
                // Records in groups: each record's code as the grouper takes it.
                batch.codeEnds.push_back(out.size());
                batch.loneBreaks.push_back(lone);
            }
            ++batch.done;
            batch.taken += taken ? 1 : 0;
            return true;
        };
        if (batch.firstLine >= 0) {
            BlockRecords records(QByteArrayView(batch.bytes).first(batch.used), batch.firstLine,
                                 batch.lineEnd, batch.spanning);
            while (records.next()) {
                if (!codeOne([&] { return coder.takes(records.bytes(), records.line()); },
                             [&] {
                                 if (profiling) {
                                     coder.profile(records.bytes(), records.line(), batch.columns,
                                                   m_shapes);
                                     return false;
                                 }
                                 return coder.code(records.bytes(), records.line(),
                                                   records.spansLines(), out);
                             }))
                    break;
            }
        } else {
            std::vector<QByteArrayView> values;
            qsizetype value = 0; // the first value of the record, in batch.valueEnds
            for (qsizetype i = 0; i < batch.size(); ++i) {
                const auto at = std::size_t(i);
                const qint64 line = batch.lines[at];
                const qsizetype count = batch.valueCounts[at];
                if (count >= 0)
                    batch.valuesOf(i, value, values);
                if (!codeOne(
                        [&] {
                            if (numbered)
                                return batch.recordNumbers[at] != 0;
                            return count < 0 ? coder.takes(batch.record(i), line)
                                             : coder.takesValues(values, line);
                        },
                        [&] {
                            if (numbered)
                                expander.setNumbers(batch.recordNumbers[at],
                                                    batch.groupNumbers[at]);
                            if (profiling) {
                                if (count < 0)
                                    coder.profile(batch.record(i), line, batch.columns, m_shapes);
                                else
                                    RecordCoder::profileValues(values, batch.columns, m_shapes);
                                return false;
                            }
                            return count < 0
                                       ? coder.code(batch.record(i), line, batch.spans[at], out)
                                       : coder.codeValues(values, line, out);
                        }))
                    break;
                value += std::max<qsizetype>(count, 0);
            }
        }
        out.finish();
    }

    /**
     * The code of the oldest batch out, after the code so far; false when the observer stops
     * the run. Rethrows the failure that ended the batch, after the code of the records before.
     */
    bool takeBatch() {
        RecordBatch* batch = m_workers->takeOldest();
        if (!batch)
            return true;
        m_batchFailed = true; // until its code is out
        if (m_grouper) {
            // The records' code goes out from the batch; the one held back is copied before the
            // batch goes back, also when putting out fails.
            struct Keep {
                RecordGrouper& grouper;
                ~Keep() { grouper.keepHeldBack(); }
            } keep{*m_grouper};
            qsizetype from = 0;
            const bool keyed = batch->numbered() && m_byColumn >= 0;
            // A group's texts take its first record's values, cut only where a group begins.
            struct Values final : RecordValues {
                RecordCoder& coder;
                const RecordBatch& batch;
                qsizetype record = 0;
                qsizetype firstValue = 0; // of the record, in batch.valueEnds
                Values(RecordCoder& c, const RecordBatch& b) : coder(c), batch(b) {}
                QStringList values() override {
                    const auto at = std::size_t(record);
                    if (batch.valueCounts[at] < 0)
                        return coder.textValues(batch.record(record), batch.lines[at]);
                    std::vector<QByteArrayView> cut;
                    batch.valuesOf(record, firstValue, cut);
                    return textsOf(cut);
                }
            } values(m_coder, *batch);
            for (qsizetype i = 0; i < batch->done; ++i) {
                const auto at = std::size_t(i);
                values.record = i;
                if (keyed && batch->recordNumbers[at] != 0)
                    m_grouper->nextKey(std::move(batch->keys[at]), m_texts ? &values : nullptr,
                                       batch->lines[at]);
                const qsizetype end = batch->codeEnds[std::size_t(i)];
                m_grouper->addBorrowed(QByteArrayView(batch->code).sliced(from, end - from),
                                       batch->loneBreaks[std::size_t(i)]);
                from = end;
                if (keyed) // records one by one; a block of lines has no counts
                    values.firstValue += std::max<qsizetype>(batch->valueCounts[at], 0);
            }
        } else if (!batch->code.isEmpty()) {
            m_writer.appendOwned(batch->code);
        }
        if (m_columns) {
            for (std::size_t i = 0; i < batch->columns.size(); ++i) {
                if (i < m_columns->size())
                    (*m_columns)[i].merge(batch->columns[i]);
                else
                    m_columns->push_back(batch->columns[i]);
            }
        }
        m_writer.recordDone();
        m_inputDone = batch->inputDone;
        if (batch->error) {
            m_result.records += batch->done;
            m_result.taken += batch->taken;
            std::rethrow_exception(batch->error);
        }
        m_batchFailed = false;
        return recordsDone(batch->done, batch->taken);
    }

    /** Every batch out, and the one being filled; as takeBatch. */
    bool takeAllBatches() {
        m_workers->submit();
        while (m_workers->anyOut()) {
            if (!takeBatch())
                return false;
        }
        return true;
    }

    RecordInput& m_input;
    RecordSource& m_records;
    RecordExpander& m_expander;
    RecordWhere& m_where;
    CodeWriter& m_writer;
    GenerationResult& m_result;
    RunObserver* m_observer;
    QChar m_separator;
    bool m_standard;
    bool m_savedBreaks;
    RunTuning m_tuning;
    RecordCoder m_coder;
    qint64 m_left; // records still wanted; -1: all
    int m_threads;
    bool m_numbered;            // whether this thread decides each record (Decided)
    qint64 m_numberedTaken = 0; // and the records it took so far
    qint64 m_every;
    qint64 m_bytesSeen = 0;
    qsizetype m_linesBytes = -1; // the most bytes of lines a batch takes; -1: not worked out
    qint64 m_linesMost = 0;      // and the most lines
    qint64 m_linesRetryAt = 0;   // lines are looked for again from here on (m_bytesSeen)
    qint64 m_inputDone = -1;     // how far the input was read after the last record out
    FileNames* m_names;
    qint64 m_unitSize = 1; // records a file's unit: 1, a group's size, 0: all
    std::unique_ptr<RecordGrouper> m_grouper;
    qsizetype m_byColumn = -1; // groups by value: the field's column
    QString m_lastKey;         // the value of the record read last
    QString m_unitKey;         // and of the file's group, for many files
    qint64 m_inUnit = 0;       // records in that group so far
    qint64 m_unitGroups = 0;   // groups so far
    qint64 m_keyGroup = 0;     // the group by value of the record read last, from 1
    qint64 m_inKeyGroup = 0;   // records in it so far
    qint64 m_groupSize = 0;
    GroupTexts* m_texts = nullptr;                 // and their header and footer, when templates
    std::vector<ColumnStats>* m_columns = nullptr; // a profile's, in place of code
    std::vector<ColumnShape> m_shapes;             // and how each column is read
    std::unique_ptr<RecordBatchWorkers> m_workers;
    bool m_batchFailed = false; // a batch's failure (or its output's) is on its way out
};

/** The types set for the header's fields, by column (-1: none); a name the header lacks types none.
 */
std::vector<int> columnTypesOf(const std::vector<ColumnSetting>& columns,
                               const QStringList& fieldNames) {
    std::vector<int> types;
    for (const ColumnSetting& column : columns) {
        const qsizetype at = column.type ? fieldIndexOf(column.name, fieldNames) : -1;
        if (at < 0)
            continue;
        if (types.size() <= std::size_t(at))
            types.resize(std::size_t(at) + 1, -1);
        types[std::size_t(at)] = int(*column.type);
    }
    return types;
}

/** A profile's sink: it writes no code. */
class NoCode final : public CodeSink {
public:
    void begin(qint64) override {}
    void write(QByteArrayView) override {}
    void end(bool) override {}
};

/** How the template reads each field: the date format or decimal filter it first puts it through.
 */
std::vector<ColumnShape> columnShapes(const RunSettings& settings, const QStringList& fieldNames) {
    std::vector<ColumnShape> shapes(std::size_t(fieldNames.size()),
                                    ColumnShape{QString(), false, settings.expansion.nullText});
    QStringList names;
    try {
        analyzeTemplate(settings.templateText, settings.prefixSuffix, fieldNames, names);
    } catch (const TemplateError&) {
        return shapes; // a template of other records: the plain shapes
    }
    const FieldLookup lookup(fieldNames);
    for (const QString& name : names) {
        const std::optional<PlaceholderForm> form =
            readPlaceholder(name, lookup, fieldNames.size());
        if (!form || form->kind != PlaceholderForm::Kind::Value || form->column < 0 ||
            form->column >= fieldNames.size())
            continue;
        ColumnShape& shape = shapes[std::size_t(form->column)];
        for (const ValueStep& step : form->filters) {
            if (step.kind == StepKind::Trim)
                continue;
            if (step.kind == StepKind::Date && !step.args.isEmpty() && shape.dateFormat.isEmpty())
                shape.dateFormat = step.args.front();
            else if (step.kind == StepKind::Decimal)
                shape.decimalFilter = true;
            break;
        }
    }
    return shapes;
}

/** Every record's values into result.columns, on the workers as a run of code would be. */
void profileRun(const RunSettings& settings, RecordInput& input, RecordSource& records,
                const QStringList& fieldNames, GenerationResult& result, RunObserver* observer) {
    std::vector<ColumnShape> shapes = columnShapes(settings, fieldNames);
    ExpansionOptions expansion = settings.expansion;
    expansion.rows = {};
    RecordExpander expander(settings.separator, settings.prefixSuffix, QString(), fieldNames, {},
                            expansion);
    NoCode sink;
    CodeWriter writer(sink, LineEnds::CrLf,
                      true); // at a line's start, so records may go to the workers
    RecordWhere all;
    const RecordGroups none;
    Run run(settings, input, records, expander, all, writer, none, false, result, observer, nullptr,
            -1, nullptr);
    run.profileInto(result.columns, shapes);
    result.stopped = !run.records();
    writer.finish();
    // A field no record fills is a column too.
    while (result.columns.size() < shapes.size())
        result.columns.emplace_back(shapes[result.columns.size()]);
}

} // namespace

int RunTuning::workerCount() const {
    if (workers >= 0)
        return workers;
    // The CPUs the process may use, not those of the machine: `taskset` or a container's
    // quota leaves fewer, and workers beyond them only take turns.
    const int cpus = usableCpuCount();
    return cpus > 1 ? std::min(cpus, 8) : 0;
}

void profileRecords(const RunSettings& settings, RecordInput& input, GenerationResult& result,
                    const RunMessages& messages, RunObserver* observer) {
    RunSettings profiled = settings;
    profiled.profile = true;
    NoCode nowhere;
    runGeneration(profiled, input, nowhere, result, messages, observer);
}

void runGeneration(const RunSettings& given, RecordInput& input, CodeSink& sink,
                   GenerationResult& result, const RunMessages& messages, RunObserver* observer) {
    result = GenerationResult{};
    // Records that cut themselves (a sheet's rows) come as values, whatever the separator set.
    RunSettings cut;
    if (input.cutsOwnRecords()) {
        cut = given;
        cut.separator = QLatin1Char(CutRecordsSeparator);
        cut.standardCsv = true;
    }
    const RunSettings& settings = input.cutsOwnRecords() ? cut : given;
    if (settings.prefixSuffix.isEmpty())
        throw AppError(messages.noPrefixSuffix);
    RecordGroups groups = prepareRecordGroups(settings.groups, messages.groupSize);
    groups.by = settings.groupBy;
    const qint64 lineHint = input.lineCountHint();
    const std::unique_ptr<RecordSource> records =
        input.records(settings.separator, settings.standardCsv);
    if (settings.maxRecordChars > 0)
        records->setMaxRecordChars(settings.maxRecordChars);
    const QStringList fieldNames = settings.noHeader ? QStringList() : records->readHeader().names;
    result.fieldNames = fieldNames;
    if (settings.profile) {
        profileRun(settings, input, *records, fieldNames, result, observer);
        return;
    }
    try {
        analyzeTemplate(settings.templateText, settings.prefixSuffix, fieldNames,
                        result.templateFields);
    } catch (const TemplateError& error) {
        throw TemplateRunError(withTemplatePlace(templateErrorMessage(error, messages),
                                                 settings.templateText, error.at,
                                                 settings.templateFile, settings.templateFirstLine,
                                                 messages.templateLine),
                               error.kind, error.at);
    }
    // A condition that cannot be read stops the run before anything is written.
    RecordWhere where(settings.where, fieldNames, messages);
    // Groups by value: their field, and their header and footer as templates of their first
    // record.
    qsizetype byColumn = -1;
    std::optional<GroupTexts> texts;
    if (!groups.by.isEmpty()) {
        const std::optional<PlaceholderForm> form =
            readPlaceholder(groups.by, FieldLookup(fieldNames), fieldNames.size());
        if (!form || form->kind != PlaceholderForm::Kind::Value || !form->filters.empty() ||
            form->raw) {
            TemplateError unknown(TemplateError::Kind::NotAvailable, QString(), QString(),
                                  groups.by);
            if (!form)
                addNameHints(unknown, fieldNames);
            throw GroupByError(formatMessage(messages.groupByField, {groups.by}) +
                               templateErrorHints(unknown, messages));
        }
        byColumn = form->column;
        texts.emplace(
            groups, settings.separator, settings.prefixSuffix, fieldNames, settings.expansion,
            messages.groupText,
            [&](const TemplateError& e) { return templateErrorMessage(e, messages); },
            [&](const LookupFileError& e) { return e.worded(messages); });
    }
    ExpansionOptions expansion = settings.expansion;
    expansion.columnTypes = columnTypesOf(settings.columns, fieldNames);
    if (groups.active())
        expansion.emptyLineAfter = false; // the grouper puts it after the block's text
    // A lookup file that cannot be read is the template's fault at the placeholder naming it.
    const auto makeExpander = [&] {
        try {
            return std::make_unique<RecordExpander>(settings.separator, settings.prefixSuffix,
                                                    settings.templateText, fieldNames,
                                                    result.templateFields, expansion);
        } catch (const LookupFileError& error) {
            const QString mark = settings.prefixSuffix + error.placeholder + settings.prefixSuffix;
            const qsizetype at = settings.templateText.indexOf(mark, 0, Qt::CaseInsensitive);
            throw TemplateRunError(withTemplatePlace(error.worded(messages), settings.templateText,
                                                     at, settings.templateFile,
                                                     settings.templateFirstLine,
                                                     messages.templateLine),
                                   TemplateError::Kind::BadFilter, at);
        }
    };
    const std::unique_ptr<RecordExpander> made = makeExpander();
    RecordExpander& expander = *made;
    if (texts)
        texts->setRunTime(expander.runTime());
    const bool saved = sink.wantsSavedCode();
    // In groups, a record's code is joined to its group's text before its line breaks are saved.
    expander.setEditorBreaks(saved && !groups.active());
    expander.setUtf8StreamBytes(settings.tuning.utf8StreamBytes);

    const OutputBefore before = settings.clearOutput ? OutputBefore::Empty : sink.before();
    sink.begin(lineHint < 0 ? 0 : (lineHint + 5) * (settings.templateText.size() + 32));
    CodeWriter writer(sink, saved ? settings.lineEnds : LineEnds::CrLf,
                      before != OutputBefore::EndsInLine);
    try {
        if (settings.templateComment) {
            // Only whether the output so far ends with a line break matters to appendOutputLine.
            QString text = writer.atLineStart() ? QString() : QStringLiteral(".");
            const qsizetype seed = text.size();
            appendTemplateComment(text, settings.templateText);
            appendTextCode(QStringView(text).sliced(seed), saved, writer);
        }
        std::optional<FileNames> names;
        if (sink.wantsUnits())
            names.emplace(settings, fieldNames, messages, sink.fileNameMessages());
        Run run(settings, input, *records, expander, where, writer, groups, saved, result, observer,
                names ? &*names : nullptr, byColumn, texts ? &*texts : nullptr);
        result.stopped = !run.records();
        if (!result.stopped && !settings.clearOutput)
            writer.append(QByteArrayView("\r\n", 2)); // the empty line after appended code
        writer.finish();
    } catch (const ValueFilterError& error) {
        writer.abandon();
        sink.end(false);
        throw error.worded(messages.dateNotInFormat, messages.notANumber, messages.notALookupKey,
                           messages.notOfType);
    } catch (...) {
        // Everything before the failure stays.
        writer.abandon();
        sink.end(false);
        throw;
    }
    sink.end(!result.stopped);
}
