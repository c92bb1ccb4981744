// SPDX-License-Identifier: MIT
#include "codegen/generation_run.h"

#include "codegen/placeholders.h"
#include "codegen/record_batches.h"
#include "core/app_error.h"
#include "core/cpu_count.h"
#include "core/editor_lines.h"
#include "core/text_file.h"
#include "csv/csv_record.h"
#include "csv/csv_split.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

/** About a megabyte of code is expanded before it is encoded and written. */
constexpr qsizetype PieceChars = qsizetype(1) << 20;

/**
 * Whether a record's code can get a line break other than CR LF without its record holding one:
 * when the template has one, or a text that replaces or is replaced does.
 */
bool settingsMayBreakLines(const GenerationSettings& s) {
    bool breaks = !hasOnlyCrLfBreaks(s.templateText) || hasEditorBreak(s.prefixSuffix);
    for (const QString* text :
         {&s.groups.between, &s.groups.afterLast, &s.groups.header, &s.groups.footer})
        breaks = breaks || !hasOnlyCrLfBreaks(decodeGroupEscapes(*text));
    for (const ReplaceRow& row : s.expansion.rows)
        breaks =
            breaks || (row.enabled && (hasEditorBreak(row.find) || hasEditorBreak(row.replace)));
    return breaks;
}

/** Records longer than this are expanded by the run itself, never copied into a batch. */
constexpr qsizetype BatchLineBytes = qsizetype(64) << 10;
/** So are records whose code could be longer than this... */
constexpr qsizetype BatchRecordCodeBytes = qsizetype(1) << 20;
/** ...and a batch is handed out before its records could make more code than this. */
constexpr qsizetype BatchCodeBytes = qsizetype(8) << 20;

/** Whether `line` holds a double quote. */
bool holdsQuote(QByteArrayView line) {
    return !line.isEmpty() && std::memchr(line.data(), '"', std::size_t(line.size()));
}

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

class Run {
private:
    /** What toBatch and takeBatch work with, set by a BatchScope. */
    struct Batching {
        RecordExpander* expander = nullptr;
        Utf8CodeOut* out = nullptr;
        qint64 every = 0;
        bool standard = false;
        int threads = 0;
    };

    /**
     * A loop over records that may hand them to workers: sets what toBatch and takeBatch work
     * with; the workers, made when the first record goes to them, end with the scope.
     */
    class BatchScope {
    public:
        BatchScope(Run& run, RecordExpander& expander, Utf8CodeOut& out, qint64 every,
                   bool standard)
            : m_run(run) {
            run.m_batching = {&expander, &out, every, standard, RunThreads::workerCount()};
            run.m_batchFailed = false;
        }
        ~BatchScope() { m_run.m_workers.reset(); }
        BatchScope(const BatchScope&) = delete;
        BatchScope& operator=(const BatchScope&) = delete;
        /** Takes back every batch; false when the observer stops the run. */
        bool finish() const { return !m_run.m_workers || m_run.takeAllBatches(); }
        /**
         * On the way out of a failure on this thread (a read error, say): the batches before
         * it go out first. A failure that came from a batch ends the run at once; so does one
         * of a batch taken back now, as its record came first.
         */
        void failed() const {
            if (m_run.m_workers && !m_run.m_batchFailed)
                m_run.takeAllBatches();
        }

    private:
        Run& m_run;
    };

public:
    Run(RecordSource& source, CodeSink& sink, GenerationResult& result, RunObserver* observer,
        QChar separator)
        : m_source(source), m_sink(sink), m_result(result), m_observer(observer),
          m_separator(separator) {}

    /** Standard CSV records, read from `reader` (the header already read). As runRecords. */
    bool runStandardRecords(RecordExpander& expander, CsvRecordReader& reader,
                            qint64 maxRecordChars) {
        const qint64 every = m_observer ? std::max<qint64>(1, m_observer->interval()) : 0;
        if (m_observer && !report())
            return false;
        if (expander.utf8Capable() && m_source.rawLines()) {
            if (Utf8CodeOut* out = m_sink.startBytes()) {
                return runStandardRawRecords(expander, *out, every, maxRecordChars);
            }
        }
        while (reader.next()) {
            const bool oneLine = !reader.spansLines();
            expander.expandValues(reader.fields(), oneLine ? reader.line() : QStringView(),
                                  m_sink.text(), reader.startLine());
            ++m_result.records;
            // A record over several lines has line breaks in a value.
            m_sink.recordDone(oneLine ? reader.line() : QStringView(u"\n"));
            if (every && m_result.records % every == 0 && !report())
                return false;
        }
        return true;
    }

    /** The records in their order; true when the source ran out, false when stopped. */
    bool runRecords(RecordExpander& expander) {
        const qint64 every = m_observer ? std::max<qint64>(1, m_observer->interval()) : 0;
        if (m_observer && !report())
            return false;
        if (expander.utf8Capable() && m_source.rawLines()) {
            if (Utf8CodeOut* out = m_sink.startBytes())
                return runRawRecords(expander, *out, every);
        }
        Record record;
        while (m_source.next(record)) {
            expander.expandRecord(record.text, m_sink.text(), record.line);
            ++m_result.records;
            m_sink.recordDone(record.text);
            if (every && m_result.records % every == 0 && !report())
                return false;
        }
        return true;
    }

    /**
     * The records in groups: as runRecords, each block with its group's texts. The expander
     * must not add the empty line after a record: it follows the block's text.
     */
    bool runGroupedRecords(RecordExpander& expander, CsvRecordReader* reader,
                           const RecordGroups& groups, bool emptyLineAfter, qint64 maxRecordChars) {
        const qint64 every = m_observer ? std::max<qint64>(1, m_observer->interval()) : 0;
        if (m_observer && !report())
            return false;
        if (expander.utf8Capable() && m_source.rawLines() && hasOnlyCrLfBreaks(groups.between) &&
            hasOnlyCrLfBreaks(groups.afterLast) && hasOnlyCrLfBreaks(groups.header) &&
            hasOnlyCrLfBreaks(groups.footer)) {
            if (Utf8CodeOut* out = m_sink.startBytes()) {
                return runGroupedRawRecords(expander, *out, every, groups, emptyLineAfter,
                                            reader != nullptr, maxRecordChars);
            }
        }
        RecordGrouper grouper(groups, emptyLineAfter,
                              [this](const QString& recordText) { m_sink.recordDone(recordText); });
        Record record;
        QString block;
        // The next record's block into `block`, and the text that tells the sink whether the
        // record holds line breaks; false at the end.
        const auto nextBlock = [&]() -> bool {
            block.resize(0);
            if (reader) {
                if (!reader->next())
                    return false;
                const bool oneLine = !reader->spansLines();
                expander.expandValues(reader->fields(), oneLine ? reader->line() : QStringView(),
                                      block, reader->startLine());
                record.text = oneLine ? reader->line().toString() : QStringLiteral("\n");
                return true;
            }
            if (!m_source.next(record))
                return false;
            expander.expandRecord(record.text, block, record.line);
            return true;
        };
        try {
            while (nextBlock()) {
                ++m_result.records;
                grouper.add(m_sink.text(), block, record.text);
                if (every && m_result.records % every == 0 && !report()) {
                    grouper.abandon(m_sink.text());
                    return false;
                }
            }
        } catch (...) {
            // What was expanded stays, up to where the failing record would begin; its group
            // stays open. The failure itself is what the user is told about.
            try {
                grouper.abandon(m_sink.text());
            } catch (...) {
            }
            throw;
        }
        grouper.finish(m_sink.text());
        return true;
    }

private:
    /**
     * The records in groups as bytes: each record's code is held back in UTF-8 until its group's
     * text after it is known, so a huge record costs its code once, not its text twice.
     */
    bool runGroupedRawRecords(RecordExpander& expander, Utf8CodeOut& out, qint64 every,
                              const RecordGroups& groups, bool emptyLineAfter, bool standard,
                              qint64 maxRecordChars) {
        Utf8RecordGrouper grouper(groups, emptyLineAfter, out,
                                  [this](QStringView text, QByteArray& into) {
                                      // The text of a record that took the text path.
                                      m_sink.encodeTextRecord(text, u"\n", into);
                                  });
        // The group's text joins the record's last line before its line breaks are saved.
        expander.setEditorBreaks(false);
        m_grouper = &grouper;
        const auto reset = qScopeGuard([&] {
            m_grouper = nullptr;
            expander.setEditorBreaks(true);
        });
        bool done = false;
        try {
            done = standard ? runStandardRawRecords(expander, out, every, maxRecordChars)
                            : runRawRecords(expander, out, every);
        } catch (...) {
            // As with text: what was expanded stays, the failing record's group stays open.
            try {
                grouper.abandon();
            } catch (...) {
            }
            throw;
        }
        if (!done) {
            grouper.abandon();
            return false;
        }
        grouper.finish();
        m_sink.textRecordStart(); // what follows joins on after the last group
        return true;
    }

    /** Where a record's UTF-8 code goes: the sink, or the grouper's next block. */
    Utf8CodeOut& recordOut(Utf8CodeOut& out) { return m_grouper ? m_grouper->nextBytes() : out; }

    /**
     * A record the byte path left, expanded as text by `expand` (into the text it is given):
     * into the sink, or the grouper's next block.
     */
    template <class Expand> void expandAsText(QStringView recordText, const Expand& expand) {
        if (m_grouper) {
            expand(m_grouper->nextText());
            return;
        }
        m_sink.textRecordStart();
        expand(m_sink.text());
        m_sink.textRecordDone(recordText);
    }

    /**
     * The records as bytes: a record mostly becomes UTF-8 code directly (a line that is not
     * UTF-8 is read as Windows-1252 and turned into UTF-8 first); one the byte path leaves is
     * decoded and expanded as text. Past the first records of a big input, records go to worker
     * threads in batches while the next ones are read; a record that could make much code, or
     * one that does not begin a line of code, is expanded here after the batches before it.
     */
    bool runRawRecords(RecordExpander& expander, Utf8CodeOut& out, qint64 every) {
        const BatchScope scope(*this, expander, out, every, false);
        try {
            return runRawRecords(expander, out, every, scope);
        } catch (...) {
            scope.failed();
            throw;
        }
    }

    bool runRawRecords(RecordExpander& expander, Utf8CodeOut& out, qint64 every,
                       const BatchScope& scope) {
        QByteArrayView raw;
        QByteArray converted;
        std::vector<QByteArrayView> split;
        const char sep = char(m_separator.unicode());
        Record record;
        while (m_source.nextRaw(raw, record.line)) {
            const Batched batched = toBatch(raw, record.line);
            if (batched != Batched::No) {
                if (batched == Batched::Stop)
                    return false;
                continue;
            }
            const QByteArrayView utf8 = asUtf8(raw, converted);
            splitCsvLineBytes(utf8, split, sep);
            if (!expander.expandUtf8(split, true, utf8, recordOut(out), record.line)) {
                record.text = QString::fromUtf8(utf8);
                m_source.releaseRaw(); // a huge line is held as text from here on
                expandAsText(record.text, [&](QString& into) {
                    expander.expandRecord(record.text, into, record.line);
                });
                record.text = QString();
            }
            if (m_grouper)
                m_grouper->add(expander.lastCodeHasLoneBreaks());
            if (!rawRecordDone(converted, every))
                return false;
        }
        return rawRecordsEnd(scope);
    }

    enum class Batched { No, Yes, Stop };

    /** Whether a record of `rawBytes` bytes may go to the workers, as far as it is cheap to tell.
     */
    bool mayBatch(qsizetype rawBytes) {
        const Batching& b = m_batching;
        return b.threads > 0 && rawBytes <= BatchLineBytes && b.out->atLineStart() &&
               (m_workers || m_source.bytesRead() >= RunThreads::startAfterBytes);
    }

    /**
     * Puts the record into a batch for the workers when it may go there; No: it is for this
     * thread, and the batches before it have been taken back. Stop: the observer stopped the
     * run.
     */
    Batched toBatch(QByteArrayView raw, qint64 line) {
        const Batching& b = m_batching;
        if (mayBatch(raw.size())) {
            // A line that is not UTF-8 takes up to three bytes a byte.
            const qsizetype bound = b.expander->utf8CodeBound(3 * raw.size());
            if (bound <= BatchRecordCodeBytes) {
                if (!m_workers) {
                    m_workers = std::make_unique<RecordBatchWorkers>(
                        *b.expander, b.threads,
                        [this](RecordBatch& batch, RecordExpander& e) { expandBatch(batch, e); },
                        RunThreads::startThread);
                    if (m_workers->threads() == 0) {
                        // No thread would start: every record is expanded here.
                        m_workers.reset();
                        m_batching.threads = 0;
                        return Batched::No;
                    }
                }
                RecordBatch& batch = m_workers->filling();
                batch.add(raw, line, bound);
                if (batch.used >= RunThreads::batchBytes || batch.codeBound >= BatchCodeBytes) {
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
     * On a worker: the batch's records into its code, each beginning a line of code. Never
     * throws: a failure ends the batch at its record.
     */
    void expandBatch(RecordBatch& batch, RecordExpander& expander) const {
        const char sep = char(m_separator.unicode());
        BatchCodeOut out(batch.code);
        QByteArray converted;
        std::vector<QByteArrayView> split;
        QByteArray encoded;
        // Standard records with a double quote are cut by the standard splitter; every record
        // in a batch is complete on its line.
        CsvByteRecordSplitter splitter(m_separator);
        std::vector<QString> texts;
        std::vector<QStringView> textViews;
        // Records in groups: each record's code as the grouper takes it, with what it is.
        const bool grouped = m_grouper != nullptr;
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const qsizetype before = out.size();
            RecordBatch::Kind kind = RecordBatch::Bytes;
            try {
                const QByteArrayView utf8 = asUtf8(batch.record(i), converted);
                const qint64 line = batch.lines[std::size_t(i)];
                const bool standard = m_batching.standard && holdsQuote(utf8);
                bool built = false; // by the splitter
                if (!standard)
                    splitCsvLineBytes(utf8, split, sep);
                else if (!cutSimpleCsvRecord(utf8, sep, split))
                    built = splitter.startRecord(utf8, line);
                const std::vector<QByteArrayView>& values = built ? splitter.fields() : split;
                if (!expander.expandUtf8(values, true, utf8, out, line)) {
                    const QString recordText = QString::fromUtf8(utf8);
                    // As after the code of a record; in groups, as the grouper takes it.
                    QString text = grouped ? QString() : QString(1, QLatin1Char('\n'));
                    if (standard) {
                        decodeValues(values, texts, textViews);
                        expander.expandValues(textViews, recordText, text, line);
                    } else {
                        expander.expandRecord(recordText, text, line);
                    }
                    encoded.resize(0);
                    if (grouped) {
                        encoded = text.toUtf8(); // read back as the same text
                        kind = RecordBatch::Text;
                    } else {
                        m_sink.encodeTextRecord(QStringView(text).sliced(1), recordText, encoded);
                    }
                    out.append(encoded);
                } else if (expander.lastCodeHasLoneBreaks()) {
                    kind = RecordBatch::BytesWithLoneBreaks;
                }
            } catch (...) {
                out.truncate(before);
                batch.error = std::current_exception();
                break;
            }
            if (grouped) {
                batch.codeEnds.push_back(out.size());
                batch.codeKinds.push_back(kind);
            }
            batch.done = i + 1;
        }
        out.finish();
    }

    /**
     * The code of the oldest batch out, after the code so far; false when the observer stops
     * the run. Rethrows the failure that ended the batch, after the code of the records before.
     */
    bool takeBatch() {
        const RecordBatch* batch = m_workers->takeOldest();
        if (!batch)
            return true;
        m_batchFailed = true; // until its code is out
        const Batching& b = m_batching;
        if (m_grouper) {
            qsizetype from = 0;
            for (qsizetype i = 0; i < batch->done; ++i) {
                const qsizetype end = batch->codeEnds[std::size_t(i)];
                const QByteArrayView code = QByteArrayView(batch->code).sliced(from, end - from);
                const RecordBatch::Kind kind = batch->codeKinds[std::size_t(i)];
                if (kind == RecordBatch::Text)
                    m_grouper->nextText() = QString::fromUtf8(code);
                else
                    m_grouper->nextBytes().append(code);
                m_grouper->add(kind == RecordBatch::BytesWithLoneBreaks);
                from = end;
            }
        } else if (!batch->code.isEmpty()) {
            b.out->appendRecords(batch->code);
        }
        const qint64 before = m_result.records;
        m_result.records += batch->done;
        m_sink.bytesRecordDone();
        if (batch->error)
            std::rethrow_exception(batch->error);
        m_batchFailed = false;
        const qint64 every = b.every;
        return !every || m_result.records / every == before / every || report();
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

    /**
     * Standard CSV records as bytes, cut by the byte splitter from the source's raw lines; as
     * runRawRecords, a record the byte path leaves is expanded as text.
     */
    bool runStandardRawRecords(RecordExpander& expander, Utf8CodeOut& out, qint64 every,
                               qint64 maxRecordChars) {
        const BatchScope scope(*this, expander, out, every, true);
        try {
            return runStandardRawRecords(expander, out, every, maxRecordChars, scope);
        } catch (...) {
            scope.failed();
            throw;
        }
    }

    bool runStandardRawRecords(RecordExpander& expander, Utf8CodeOut& out, qint64 every,
                               qint64 maxRecordChars, const BatchScope& scope) {
        CsvByteRecordSplitter splitter(m_separator);
        if (maxRecordChars > 0)
            splitter.setMaxRecordChars(maxRecordChars);
        QByteArrayView raw;
        qint64 line = 0;
        QByteArray converted;
        std::vector<QString> texts;
        std::vector<QStringView> textViews;
        const char sep = char(m_separator.unicode());
        std::vector<QByteArrayView> probed;
        while (m_source.nextRaw(raw, line)) {
            // A line without a double quote is a record of its own; one with a quote when no
            // quoted field is left open at its end (a Windows-1252 line has its quotes and
            // separators where its UTF-8 has them).
            if (!holdsQuote(raw) ||
                (mayBatch(raw.size()) &&
                 (cutSimpleCsvRecord(raw, sep, probed) || csvRecordEndsOnLine(raw, sep)))) {
                const Batched batched = toBatch(raw, line);
                if (batched == Batched::Stop)
                    return false;
                if (batched == Batched::Yes)
                    continue;
            } else if (m_workers && !takeAllBatches()) {
                return false;
            }
            QByteArrayView utf8 = asUtf8(raw, converted);
            bool oneLine = splitter.startRecord(utf8, line);
            bool complete = oneLine;
            while (!complete) {
                // Asked before the next line is read: it belongs to the line before.
                const QByteArrayView lineEnd = lineEndBytes(m_source.lineEnd());
                if (lineEnd.isEmpty() || !m_source.nextRaw(raw, line))
                    splitter.throwUnterminated();
                utf8 = asUtf8(raw, converted);
                complete = splitter.continueRecord(lineEnd, utf8);
            }
            const std::vector<QByteArrayView>& values = splitter.fields();
            if (!expander.expandUtf8(values, oneLine, oneLine ? utf8 : QByteArrayView(),
                                     recordOut(out), splitter.startLine())) {
                decodeValues(values, texts, textViews);
                const QString text = oneLine ? QString::fromUtf8(utf8) : QString();
                expandAsText(oneLine ? QStringView(text) : QStringView(u"\n"), [&](QString& into) {
                    expander.expandValues(textViews, oneLine ? QStringView(text) : QStringView(),
                                          into, splitter.startLine());
                });
                texts.clear();
            }
            if (m_grouper)
                m_grouper->add(expander.lastCodeHasLoneBreaks());
            if (!rawRecordDone(converted, every))
                return false;
        }
        return rawRecordsEnd(scope);
    }

    /** `values` as texts, and views of them. */
    static void decodeValues(const std::vector<QByteArrayView>& values, std::vector<QString>& texts,
                             std::vector<QStringView>& views) {
        texts.resize(values.size());
        views.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            texts[i] = QString::fromUtf8(values[i]);
            views[i] = texts[i];
        }
    }

    /** `bytes` itself when it is UTF-8; else read as Windows-1252 into `converted`. */
    static QByteArrayView asUtf8(QByteArrayView bytes, QByteArray& converted) {
        if (isValidUtf8(bytes.data(), bytes.size()))
            return bytes;
        converted = fromWindows1252(bytes.data(), bytes.size()).toUtf8();
        return converted;
    }

    /** After the last record of the byte path; false when the observer stops the run. */
    bool rawRecordsEnd(const BatchScope& scope) {
        if (!scope.finish())
            return false;
        m_sink.textRecordStart(); // what follows the records joins on as text
        return true;
    }

    /** After each record of the byte path; false when the observer stops the run. */
    bool rawRecordDone(QByteArray& converted, qint64 every) {
        if (converted.capacity() > (qsizetype(1) << 20))
            converted = QByteArray(); // one huge line must not keep its buffer for the rest
        m_sink.bytesRecordDone();
        ++m_result.records;
        return !every || m_result.records % every != 0 || report();
    }

    static QByteArrayView lineEndBytes(QStringView lineEnd) {
        if (lineEnd == u"\r\n")
            return QByteArrayView("\r\n", 2);
        if (lineEnd == u"\r")
            return QByteArrayView("\r", 1);
        if (lineEnd == u"\n")
            return QByteArrayView("\n", 1);
        return {};
    }

private:
    bool report() {
        return m_observer->progress(
            RunProgress{m_result.records, m_source.bytesRead(), m_source.totalBytes()});
    }

    RecordSource& m_source;
    CodeSink& m_sink;
    GenerationResult& m_result;
    RunObserver* m_observer;
    QChar m_separator;
    Batching m_batching;
    std::unique_ptr<RecordBatchWorkers> m_workers;
    Utf8RecordGrouper* m_grouper = nullptr; // records in groups as bytes
    bool m_batchFailed = false;             // a batch's failure (or its output's) is on its way out
};

/** The header and records of a source as the lines of standard CSV records. */
class SourceLines : public CsvLineSource {
public:
    explicit SourceLines(RecordSource& source) : m_source(source) {}
    bool nextLine(QString& line) override {
        if (!m_headerRead) {
            m_headerRead = true;
            line = m_source.readHeader();
            return true;
        }
        if (!m_source.next(m_record))
            return false;
        line = m_record.text;
        return true;
    }
    QStringView lineEnd() override { return m_source.lineEnd(); }

private:
    RecordSource& m_source;
    Record m_record;
    bool m_headerRead = false;
};

} // namespace

int RunThreads::workerCount() {
    if (workers >= 0)
        return workers;
    // The CPUs the process may use, not those of the machine: `taskset` or a container's
    // quota leaves fewer, and workers beyond them only take turns.
    const int cpus = usableCpuCount();
    return cpus > 1 ? std::min(cpus, 8) : 0;
}

EditorLinesSource::EditorLinesSource(QStringList lines) : m_lines(std::move(lines)) {
    if (m_lines.size() > 1 && m_lines.back().isEmpty())
        m_lines.removeLast();
}

QString EditorLinesSource::readHeader() {
    return m_lines.value(0);
}

bool EditorLinesSource::next(Record& record) {
    if (m_next >= m_lines.size())
        return false;
    record.text = m_lines.at(m_next);
    record.line = ++m_next;
    return true;
}

qint64 EditorLinesSource::recordCountHint() const {
    return std::max<qint64>(0, m_lines.size() - 1);
}

TextFileSource::TextFileSource(const QString& path)
    : m_reader(std::make_unique<TextFileReader>(path)) {}

TextFileSource::TextFileSource(int fd, const QString& name)
    : m_reader(std::make_unique<TextFileReader>(fd, name)) {}

TextFileSource::~TextFileSource() = default;

QString TextFileSource::readHeader() {
    m_line = 1;
    return m_reader->readLine();
}

bool TextFileSource::next(Record& record) {
    if (m_reader->atEnd())
        return false;
    record.text = m_reader->readLine();
    record.line = ++m_line;
    return true;
}

bool TextFileSource::nextRaw(QByteArrayView& bytes, qint64& line) {
    if (m_reader->atEnd())
        return false;
    bytes = m_reader->readRawLine();
    line = ++m_line;
    return true;
}

void TextFileSource::releaseRaw() {
    m_reader->releaseLine();
}

bool TextFileSource::atEnd() {
    return m_reader->atEnd();
}

qint64 TextFileSource::bytesRead() const {
    return m_reader->bytesRead();
}

qint64 TextFileSource::totalBytes() const {
    return m_reader->sourceSize();
}

QStringView TextFileSource::lineEnd() {
    return m_reader->lastLineEnd();
}

bool CodeSink::recordMayBreakLines(QStringView recordText) {
    return hasEditorBreak(recordText);
}

void TextCodeSink::begin(const GenerationSettings& settings, qint64 recordCountHint) {
    m_begun = true;
    m_text.clear();
    // Only emptiness and the last character of the old output matter to appendOutputLine, so the
    // new text starts from such a character, which takeNewCode drops again.
    if (!settings.clearOutput && m_before != Before::Empty)
        m_text = m_before == Before::EndsWithLineBreak ? QStringLiteral("\n") : QStringLiteral(".");
    m_seed = m_text.size();
    // Room for the whole output up front: growing a large text step by step copies it over and
    // over.
    m_text.reserve(m_seed + (std::max<qint64>(0, recordCountHint) + 5) *
                                (settings.templateText.size() + 32));
}

QString TextCodeSink::takeNewCode() {
    if (m_seed > 0)
        m_text.remove(0, m_seed);
    m_seed = 0;
    return std::move(m_text);
}

Utf8CodeSink::Utf8CodeSink(ByteOutput& output) : m_output(output) {}

void Utf8CodeSink::begin(const GenerationSettings& settings, qint64) {
    m_byteMode = false;
    m_direct = QByteArray();
    m_directSize = 0;
    m_anyBytes = false;
    m_pendingCr = false;
    m_lastWrite = false;
    m_lastByte = 0;
    m_text.clear();
    m_text.reserve(PieceChars + PieceChars / 4);
    m_seed = 0;
    m_pieceChars = PieceChars;
    // When the template, the prefix/suffix and the find-and-replace texts hold no line break but
    // CR LF, a record's code can only get one from a value, so only pieces with a record that
    // holds one need a look; the records are much shorter than their code.
    m_checkEveryPiece = settingsMayBreakLines(settings);
    m_lineEnds = settings.lineEnds;
    m_watchRecords = !m_checkEveryPiece;
    m_breakInPiece = false;
}

void Utf8CodeSink::handOver(bool last) {
    // Unless last, only when the text ends with a line break: the editor's line breaks (a CR
    // before an LF) are then judged within one piece.
    if (m_text.size() == m_seed || (!last && !m_text.endsWith(QLatin1Char('\n'))))
        return;
    QStringView piece = QStringView(m_text).mid(m_seed);
    QString saved;
    if ((m_checkEveryPiece || m_breakInPiece) && !hasOnlyCrLfBreaks(piece)) {
        saved = textAsEditorSaves(piece);
        piece = saved;
    }
    if (m_lineEnds != LineEnds::CrLf) {
        // A piece ends after a line break, so no CR LF is split between two of them.
        saved = withLineEnds(piece, m_lineEnds);
        piece = saved;
    }
    m_bytes.resize(m_encoder.requiredSpace(piece.size()));
    const char* end = m_encoder.appendToBuffer(m_bytes.data(), piece);
    m_output.write(QByteArrayView(m_bytes.constData(), end - m_bytes.constData()));
    // The last character stays behind as the seed that appendOutputLine looks at; kept in place
    // (removing the front would only move the start of the text along its buffer, and the room
    // behind would run out).
    const QChar lastChar = m_text.back();
    m_text.resize(1);
    m_text[0] = lastChar;
    m_seed = 1;
    m_breakInPiece = false;
}

Utf8CodeOut* Utf8CodeSink::startBytes() {
    m_byteMode = true;
    m_direct = QByteArray(PieceChars + PieceChars / 2, Qt::Uninitialized);
    m_directSize = 0;
    m_anyBytes = false;
    encodeInto(QStringView(m_text).mid(m_seed), m_breakInPiece);
    m_text.clear();
    m_seed = 0;
    m_watchRecords = false;
    return this;
}

void Utf8CodeSink::encodeText(QStringView piece, bool mayBreak, QByteArray& into) const {
    QString saved;
    if ((m_checkEveryPiece || mayBreak) && !hasOnlyCrLfBreaks(piece)) {
        saved = textAsEditorSaves(piece);
        piece = saved;
    }
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype at = into.size();
    into.resize(at + encoder.requiredSpace(piece.size()));
    const char* end = encoder.appendToBuffer(into.data() + at, piece);
    into.resize(end - into.constData());
}

void Utf8CodeSink::encodeTextRecord(QStringView code, QStringView recordText,
                                    QByteArray& into) const {
    encodeText(code, recordMayBreakLines(recordText), into);
}

void Utf8CodeSink::encodeInto(QStringView piece, bool mayBreak) {
    // A megabyte or so at a time, so that a huge record's code is never copied whole; no part
    // ends after a CR (the editor's line breaks are judged on CR runs with what follows them)
    // or within a surrogate pair.
    while (!piece.isEmpty()) {
        qsizetype size = std::min(piece.size(), PieceChars);
        while (size < piece.size() &&
               (piece[size - 1] == QLatin1Char('\r') || piece[size - 1].isHighSurrogate()))
            ++size;
        m_encoded.resize(0);
        encodeText(piece.first(size), mayBreak, m_encoded);
        append(m_encoded);
        piece = piece.sliced(size);
    }
    if (m_encoded.capacity() > 4 * PieceChars)
        m_encoded = QByteArray();
    if (m_directSize >= PieceChars)
        writeBytes();
}

void Utf8CodeSink::textRecordStart() {
    // Only whether the code so far ends with a line break matters to appendOutputLine; an empty
    // text stands for one that does.
    m_text.clear();
    if (m_anyBytes && m_lastByte != '\n')
        m_text += QLatin1Char('.');
    m_seed = m_text.size();
}

void Utf8CodeSink::textRecordDone(QStringView recordText) {
    encodeInto(QStringView(m_text).mid(m_seed), recordMayBreakLines(recordText));
    m_text.resize(m_seed);
    if (m_text.capacity() > 4 * PieceChars)
        m_text = QString(m_text.constData(), m_text.size()); // a huge record's room goes back
}

void Utf8CodeSink::append(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return;
    m_anyBytes = true;
    m_lastByte = bytes.back();
    if (m_lineEnds == LineEnds::Lf) {
        appendWithLf(bytes);
        return;
    }
    if (bytes.size() >= PieceChars) {
        // A big piece (part of a huge value) goes out as it is, never copied.
        writeBytes();
        m_output.write(bytes);
        return;
    }
    appendRaw(bytes);
}

void Utf8CodeSink::appendRecords(QByteArrayView bytes) {
    // Records' code ends after a line break, so it may go out as a piece of its own.
    if (m_lineEnds == LineEnds::Lf || bytes.size() < PieceChars / 16) {
        append(bytes);
        return;
    }
    m_anyBytes = true;
    m_lastByte = bytes.back();
    writeBytes();
    m_output.write(bytes);
}

void Utf8CodeSink::appendRaw(QByteArrayView bytes) {
    // Grown by hand, and only grown: this runs for every piece of every record.
    const qsizetype at = m_directSize;
    if (m_direct.size() < at + bytes.size())
        m_direct.resize(2 * (at + bytes.size()));
    std::memcpy(m_direct.data() + at, bytes.data(), std::size_t(bytes.size()));
    m_directSize = at + bytes.size();
    // Pieces end after a record as a rule; a huge record goes out in parts instead of gathering.
    if (m_directSize >= 4 * PieceChars)
        writeBytes();
}

void Utf8CodeSink::appendWithLf(QByteArrayView bytes) {
    // Every line break here is CR LF (the editor's rule has been applied): each becomes LF; a
    // CR at the end of one piece waits for the next.
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    if (m_pendingCr) {
        m_pendingCr = false;
        if (*p != '\n')
            appendRaw(QByteArrayView("\r", 1));
    }
    while (p < end) {
        const void* hit = std::memchr(p, '\r', std::size_t(end - p));
        const char* cr = hit ? static_cast<const char*>(hit) : end;
        appendRaw(QByteArrayView(p, cr - p));
        if (!hit)
            break;
        if (cr + 1 == end)
            m_pendingCr = true;
        else if (cr[1] != '\n')
            appendRaw(QByteArrayView("\r", 1));
        p = cr + 1;
    }
    if (m_directSize >= 4 * PieceChars)
        writeBytes();
}

void Utf8CodeSink::bytesRecordDone() {
    if (m_directSize >= PieceChars)
        writeBytes();
}

bool Utf8CodeSink::atLineStart() const {
    return !m_anyBytes || m_lastByte == '\n';
}

void Utf8CodeSink::writeBytes() {
    if (m_pendingCr && m_lastWrite) {
        m_pendingCr = false;
        appendRaw(QByteArrayView("\r", 1));
    }
    if (m_directSize > 0)
        m_output.write(QByteArrayView(m_direct.constData(), m_directSize));
    m_directSize = 0;
}

void Utf8CodeSink::end(bool completed) {
    if (!completed) {
        // The code of the records before the failure still goes out (a file output that is
        // not finished drops it); whole records only, as the run appends no partial one.
        try {
            m_lastWrite = true;
            if (m_byteMode)
                writeBytes();
            else
                handOver(true);
        } catch (...) {
        }
        return;
    }
    if (m_byteMode) {
        textRecordDone(QString()); // the closing line of an appending run came as text
        m_lastWrite = true;
        writeBytes();
        m_output.finish();
        return;
    }
    handOver(true);
    m_output.finish();
}

void runGeneration(const GenerationSettings& settings, RecordSource& source, CodeSink& sink,
                   GenerationResult& result, const RunMessages& messages, RunObserver* observer) {
    result = GenerationResult{};
    if (settings.prefixSuffix.isEmpty())
        throw AppError(messages.noPrefixSuffix);
    const RecordGroups groups = prepareRecordGroups(settings.groups, messages.groupSize);
    QStringList fieldNames;
    SourceLines lines(source);
    CsvRecordReader reader(lines, settings.separator, true);
    if (settings.maxRecordChars > 0)
        reader.setMaxRecordChars(settings.maxRecordChars);
    if (!settings.standardCsv)
        splitCsvLine(source.readHeader(), fieldNames, settings.separator);
    else if (reader.next())
        fieldNames = reader.fieldList();
    else
        fieldNames = QStringList{QString()};
    result.fieldNames = fieldNames;
    try {
        analyzeTemplate(settings.templateText, settings.prefixSuffix, fieldNames,
                        result.templateFields);
    } catch (const TemplateError& error) {
        throw AppError(templateErrorMessage(error, messages.notTerminated, messages.notAvailable));
    }
    ExpansionOptions expansion = settings.expansion;
    if (groups.active())
        expansion.emptyLineAfter = false; // the grouper puts it after the block's text
    RecordExpander expander(settings.separator, settings.prefixSuffix, settings.templateText,
                            fieldNames, result.templateFields, expansion);

    sink.begin(settings, source.recordCountHint());
    Run run(source, sink, result, observer, settings.separator);
    try {
        if (settings.templateComment)
            appendTemplateComment(sink.text(), settings.templateText);
        if (groups.active())
            result.stopped =
                !run.runGroupedRecords(expander, settings.standardCsv ? &reader : nullptr, groups,
                                       settings.expansion.emptyLineAfter, settings.maxRecordChars);
        else
            result.stopped = settings.standardCsv ? !run.runStandardRecords(expander, reader,
                                                                            settings.maxRecordChars)
                                                  : !run.runRecords(expander);
        if (!result.stopped && !settings.clearOutput)
            appendOutputLine(sink.text(), QString());
    } catch (...) {
        // Everything appended before the failure stays.
        sink.end(false);
        throw;
    }
    sink.end(!result.stopped);
}
