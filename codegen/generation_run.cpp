// SPDX-License-Identifier: MIT
#include "codegen/generation_run.h"

#include "codegen/file_name_template.h"
#include "codegen/folder_code_sink.h"
#include "codegen/placeholders.h"
#include "codegen/record_batches.h"
#include "codegen/record_expander.h"
#include "core/app_error.h"
#include "core/byte_scan.h"
#include "core/cpu_count.h"
#include "core/editor_lines.h"
#include "core/message_format.h"
#include "csv/record_cursor.h"

#include <QScopeGuard>
#include <QStringEncoder>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {

/** About a megabyte of code is gathered before it goes to the sink. */
constexpr qsizetype PieceBytes = qsizetype(1) << 20;
/** Records longer than this are expanded by the run itself, never copied into a batch. */
constexpr qsizetype BatchLineBytes = RecordCursor::JoinBytes;
/** So are records whose code could be longer than this... */
constexpr qsizetype BatchRecordCodeBytes = qsizetype(1) << 20;
/** ...and a batch is handed out before its records could make more code than this. */
constexpr qsizetype BatchCodeBytes = qsizetype(8) << 20;

/**
 * Appends `code`, text, in UTF-8 to `out`; with `saved`, its line breaks as the editor saves them
 * (textAsEditorSaves). A megabyte or so at a time, so that a huge record's code is never copied
 * whole; no part ends after a CR (the editor's line breaks are judged on CR runs with what follows
 * them) or within a surrogate pair.
 */
void appendTextCode(QStringView code, bool saved, Utf8CodeOut& out) {
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes;
    while (!code.isEmpty()) {
        qsizetype size = std::min(code.size(), PieceBytes);
        while (size < code.size() &&
               (code[size - 1] == QLatin1Char('\r') || code[size - 1].isHighSurrogate()))
            ++size;
        QStringView piece = code.first(size);
        QString asSaved;
        if (saved && !hasOnlyCrLfBreaks(piece)) {
            asSaved = textAsEditorSaves(piece);
            piece = asSaved;
        }
        bytes.resize(encoder.requiredSpace(piece.size()));
        const char* end = encoder.appendToBuffer(bytes.data(), piece);
        out.append(QByteArrayView(bytes.constData(), end - bytes.constData()));
        code = code.sliced(size);
    }
}

/**
 * Writes pieces of code to the sink on a thread of its own, so that the run's thread goes on
 * reading and handing out records while a file takes the code. One piece waits at most.
 */
class SinkThread {
public:
    explicit SinkThread(CodeSink& sink) : m_sink(sink), m_thread([this] { work(); }) {}
    ~SinkThread() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    SinkThread(const SinkThread&) = delete;
    SinkThread& operator=(const SinkThread&) = delete;

    /** Hands `piece` over and gives back an empty buffer to fill next. Rethrows a write error. */
    QByteArray hand(QByteArray piece) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.empty() || m_error; });
        if (m_error)
            std::rethrow_exception(m_error);
        m_queue.push_back(std::move(piece));
        QByteArray next;
        if (!m_free.empty()) {
            next = std::move(m_free.back());
            m_free.pop_back();
        }
        lock.unlock();
        m_changed.notify_all();
        return next;
    }
    /** Waits until every piece handed over is written; rethrows a write error. */
    void drain() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return (m_queue.empty() && !m_writing) || m_error; });
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    void work() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_stop; });
            if (m_queue.empty())
                return;
            QByteArray piece = std::move(m_queue.front());
            m_queue.pop_front();
            m_writing = true;
            lock.unlock();
            std::exception_ptr error;
            try {
                m_sink.write(piece);
            } catch (...) {
                error = std::current_exception();
            }
            piece.resize(0);
            lock.lock();
            m_writing = false;
            if (error && !m_error) {
                m_error = error;
                m_queue.clear(); // nothing after a failed write goes out
            }
            if (m_free.empty())
                m_free.push_back(std::move(piece));
            m_changed.notify_all();
        }
    }

    CodeSink& m_sink;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queue;
    std::vector<QByteArray> m_free;
    std::exception_ptr m_error;
    bool m_writing = false;
    bool m_stop = false;
    std::thread m_thread; // last: it starts once everything it uses is there
};

/**
 * The code on its way to the sink: gathered into pieces of about a megabyte that end after a
 * record, with the line ends the sink wants. Only a record whose code is longer than a piece goes
 * out in parts. In a big run, pieces are written on a thread of their own.
 */
class CodeWriter final : public Utf8CodeOut {
public:
    CodeWriter(CodeSink& sink, LineEnds lineEnds, bool atLineStart)
        : m_sink(sink), m_lineEnds(lineEnds), m_atLineStart(atLineStart),
          m_piece(PieceBytes + PieceBytes / 2, Qt::Uninitialized) {}

    void append(QByteArrayView bytes) override {
        if (bytes.isEmpty())
            return;
        m_lastByte = bytes.back();
        m_any = true;
        if (m_lineEnds == LineEnds::Lf) {
            appendWithLf(bytes);
            return;
        }
        if (bytes.size() >= PieceBytes && !m_thread) {
            // A big piece (part of a huge value) goes out as it is, never copied.
            flush();
            m_sink.write(bytes);
            return;
        }
        appendRaw(bytes);
    }
    /**
     * As append, for code in a buffer of its own (a batch's): written behind the run, the buffer
     * itself goes to the sink's thread, and `code` gets an empty one to fill next.
     */
    void appendOwned(QByteArray& code) {
        if (!m_thread || m_lineEnds == LineEnds::Lf || code.size() < PieceBytes / 16) {
            append(code);
            return;
        }
        m_lastByte = code.back();
        m_any = true;
        flush();
        code = m_thread->hand(std::move(code));
    }
    /**
     * From here on, pieces are written on a thread of their own: a big run goes on reading and
     * expanding while the sink takes its code.
     */
    void writeBehind() {
        if (m_thread)
            return;
        flush();
        m_thread = std::make_unique<SinkThread>(m_sink);
    }
    bool atLineStart() const override { return m_any ? m_lastByte == '\n' : m_atLineStart; }
    /** The code from here on goes to the file `name` (a sink of many files; never behind). */
    void beginUnit(const QString& name, qint64 line) {
        if (m_pendingCr) {
            m_pendingCr = false;
            appendRaw(QByteArrayView("\r", 1));
        }
        flush();
        m_sink.beginUnit(name, line);
    }
    /** After each record: a piece that is big enough goes out. */
    void recordDone() {
        if (m_size >= PieceBytes)
            flush();
    }
    /** Everything gathered goes out. */
    void flush() {
        if (m_size == 0)
            return;
        if (!m_thread) {
            m_sink.write(QByteArrayView(m_piece.constData(), m_size));
            m_size = 0;
            return;
        }
        m_piece.resize(m_size);
        m_piece = m_thread->hand(std::move(m_piece));
        if (m_piece.size() < PieceBytes + PieceBytes / 2)
            m_piece.resize(PieceBytes + PieceBytes / 2);
        m_size = 0;
    }
    /**
     * The end: everything goes out (a CR held back for LF line ends too) and is written when
     * this returns; rethrows a write error.
     */
    void finish() {
        if (m_pendingCr) {
            m_pendingCr = false;
            appendRaw(QByteArrayView("\r", 1));
        }
        flush();
        stopThread();
    }
    /** After a failure: what is gathered goes out as far as it can; never throws. */
    void abandon() noexcept {
        try {
            finish();
        } catch (...) {
        }
        m_thread.reset();
    }

private:
    void stopThread() {
        if (!m_thread)
            return;
        m_thread->drain();
        m_thread.reset();
    }
    void appendRaw(QByteArrayView bytes) {
        // Grown by hand, and only grown: this runs for every piece of every record.
        if (m_piece.size() < m_size + bytes.size())
            m_piece.resize(2 * (m_size + bytes.size()));
        std::memcpy(m_piece.data() + m_size, bytes.data(), std::size_t(bytes.size()));
        m_size += bytes.size();
        // Pieces end after a record as a rule; a huge record goes out in parts instead.
        if (m_size >= 4 * PieceBytes)
            flush();
    }
    void appendWithLf(QByteArrayView bytes) {
        // Every line break here is CR LF (the editor's rule has been applied): each becomes LF;
        // a CR at the end of one piece waits for the next.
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
    }

    CodeSink& m_sink;
    LineEnds m_lineEnds;
    bool m_atLineStart; // before any code
    bool m_any = false;
    char m_lastByte = 0;
    bool m_pendingCr = false;
    QByteArray m_piece;
    qsizetype m_size = 0;
    std::unique_ptr<SinkThread> m_thread;
};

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

/**
 * Turns one record into UTF-8 code, on the run's thread or a worker (one each). A record mostly
 * takes the expander's byte path; one it leaves (or every record, for a separator beyond ASCII) is
 * decoded and expanded as text.
 */
class RecordCoder {
public:
    /**
     * `savedBreaks`: lone line breaks become CR LF here; else they stay for the grouper.
     * `textOnly`: every record takes the text route (RunTuning::textOnly).
     */
    RecordCoder(RecordExpander& expander, QChar separator, bool standard, bool savedBreaks,
                bool textOnly)
        : m_expander(expander), m_cutter(separator, standard), m_standard(standard),
          m_savedBreaks(savedBreaks), m_textOnly(textOnly) {}

    /**
     * The code of the whole record `record` (as RecordCursor::bytes gives it) after the code in
     * `out`. Returns whether the code may hold a lone CR or LF (only without savedBreaks).
     */
    bool code(QByteArrayView record, qint64 line, bool spans, Utf8CodeOut& out) {
        const bool bytes = m_cutter.bytes() && !m_textOnly;
        // A one-line record's check for UTF-8 also tells the byte path about its line breaks.
        std::optional<Utf8Breaks> look;
        if (bytes && !spans)
            look = lookAtUtf8(record);
        const QByteArrayView utf8 = look ? record : asUtf8(record, m_converted);
        bool lone;
        if (!bytes) {
            lone = codeAsText(utf8, line, spans, out);
        } else {
            const std::vector<QByteArrayView>& values = m_cutter.cut(utf8, line);
            if (m_expander.expandUtf8(values, !spans, spans ? QByteArrayView() : utf8, out, line,
                                      look))
                lone = m_expander.lastCodeHasLoneBreaks();
            else if (!m_standard)
                lone = codeAsText(utf8, line, false, out);
            else
                lone = codeValuesAsText(values, spans ? QByteArrayView() : utf8, line, out);
        }
        if (m_converted.capacity() > (qsizetype(1) << 20))
            m_converted = QByteArray(); // one huge line must not keep its buffer for the rest
        return lone;
    }

    /** As code, for a big record over several lines that comes cut (an ASCII separator). */
    bool codeValues(const std::vector<QByteArrayView>& values, qint64 line, Utf8CodeOut& out) {
        return !m_textOnly && m_expander.expandUtf8(values, false, QByteArrayView(), out, line)
                   ? m_expander.lastCodeHasLoneBreaks()
                   : codeValuesAsText(values, QByteArrayView(), line, out);
    }

private:
    /** The whole record as text. */
    bool codeAsText(QByteArrayView utf8, qint64 line, bool spans, Utf8CodeOut& out) {
        const QString text = textOfUtf8(utf8);
        QString& code = startText(out);
        if (m_standard)
            m_expander.expandValues(m_cutter.cutText(text, line), spans ? QStringView() : text,
                                    code, line);
        else
            m_expander.expandRecord(text, code, line);
        return endText(out);
    }

    /** Standard values cut as bytes, expanded as text; `oneLine`: the record's line, if one. */
    bool codeValuesAsText(const std::vector<QByteArrayView>& values, QByteArrayView oneLine,
                          qint64 line, Utf8CodeOut& out) {
        m_texts.resize(values.size());
        m_views.resize(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            m_texts[i] = textOfUtf8(values[i]);
            m_views[i] = m_texts[i];
        }
        const QString text = oneLine.isNull() ? QString() : textOfUtf8(oneLine);
        QString& code = startText(out);
        m_expander.expandValues(m_views, oneLine.isNull() ? QStringView() : QStringView(text), code,
                                line);
        m_texts.clear();
        return endText(out);
    }

    /**
     * The text a record is expanded into: only whether the code so far ends with a line break
     * matters to appendOutputLine, and an empty text stands for one that does.
     */
    QString& startText(const Utf8CodeOut& out) {
        m_text.resize(0);
        if (!out.atLineStart())
            m_text += QLatin1Char('.');
        m_seed = m_text.size();
        return m_text;
    }
    bool endText(Utf8CodeOut& out) {
        const QStringView code = QStringView(m_text).sliced(m_seed);
        appendTextCode(code, m_savedBreaks, out);
        const bool lone = !m_savedBreaks && !hasOnlyCrLfBreaks(code);
        if (m_text.capacity() > 4 * PieceBytes)
            m_text = QString(); // a huge record's room goes back
        return lone;
    }

    RecordExpander& m_expander;
    RecordCutter m_cutter;
    bool m_standard;
    bool m_savedBreaks;
    bool m_textOnly;
    QByteArray m_converted;
    QString m_text;
    qsizetype m_seed = 0;
    std::vector<QString> m_texts;
    std::vector<QStringView> m_views;
};

/** A buffer that a record's file name is expanded into. */
class NameCodeOut final : public Utf8CodeOut {
public:
    void append(QByteArrayView bytes) override { bytes_ += bytes; }
    bool atLineStart() const override { return bytes_.isEmpty() || bytes_.endsWith('\n'); }
    QByteArray bytes_;
};

/**
 * The file names of a run that writes many files: the name template expanded for a record, as
 * its code is, with the record's values (none of the run's value steps: a name is no code).
 */
class FileNames {
public:
    FileNames(const RunSettings& settings, const QStringList& fieldNames,
              const RunMessages& messages, FileNameMessages nameMessages)
        : m_messages(std::move(nameMessages)) {
        if (settings.fileNameTemplate.isEmpty())
            return;
        try {
            m_template.emplace(settings.fileNameTemplate, settings.prefixSuffix, fieldNames,
                               settings.separator);
            QStringList fields;
            analyzeTemplate(m_template->expanderText(), settings.prefixSuffix, fieldNames, fields);
            ExpansionOptions plain;
            plain.doubleQuotes = false;
            plain.rows = {};
            m_expander.emplace(settings.separator, settings.prefixSuffix,
                               m_template->expanderText(), fieldNames, fields, plain);
        } catch (const TemplateError& error) {
            throw AppError(formatMessage(m_messages.fileNameTemplate,
                                         {templateErrorMessage(error, messages)}));
        }
        m_expander->setEditorBreaks(false);
        m_coder.emplace(*m_expander, settings.separator, settings.standardCsv, false,
                        settings.tuning.textOnly);
    }

    /**
     * The name of the record at the cursor; empty without a name template. Throws
     * FolderNameError for a part that begins with a dot because of a value.
     */
    QString name(RecordCursor& cursor, bool whole, qint64 record, qint64 group) {
        if (!m_coder)
            return QString();
        NameCodeOut out;
        if (whole) {
            // The values reach the names' expander escaped, so that none makes a mark or a
            // placeholder of itself.
            const QByteArrayView utf8 = asUtf8(cursor.bytes(), m_converted);
            m_coder->code(m_template->escapeRecord(utf8, m_escaped) ? QByteArrayView(m_escaped)
                                                                    : utf8,
                          cursor.line(), cursor.spansLines(), out);
        } else {
            const std::vector<QByteArrayView>& values = cursor.values();
            m_escapedValues.resize(values.size());
            m_valueViews.assign(values.begin(), values.end());
            for (std::size_t i = 0; i < values.size(); ++i)
                if (m_template->escapeRecord(values[i], m_escapedValues[i]))
                    m_valueViews[i] = m_escapedValues[i];
            m_coder->codeValues(m_valueViews, cursor.line(), out);
        }
        if (m_converted.capacity() > (qsizetype(1) << 20))
            m_converted = QByteArray();
        if (m_escaped.capacity() > (qsizetype(1) << 20))
            m_escaped = QByteArray();
        // A block ends with its line break; a name does not.
        if (out.bytes_.endsWith("\r\n"))
            out.bytes_.chop(2);
        NameFault fault;
        QString name = m_template->fill(textOfUtf8(out.bytes_), record, group, fault);
        if (fault != NameFault::None)
            throw FolderNameError(fault, name);
        return name;
    }

    [[noreturn]] void fail(const FolderNameError& error, qint64 line) const {
        if (line <= 0)
            throw AppError(fileNameFaultMessage(error, line, m_messages));
        throw FolderRecordError(fileNameFaultMessage(error, line, m_messages));
    }

private:
    QByteArray m_converted;
    QByteArray m_escaped;
    std::vector<QByteArray> m_escapedValues;
    std::vector<QByteArrayView> m_valueViews;
    FileNameMessages m_messages;
    std::optional<FileNameTemplate> m_template;
    std::optional<RecordExpander> m_expander;
    std::optional<RecordCoder> m_coder;
};

/**
 * The records of one run, from the cursor to the writer in their order: each expanded here or,
 * past the first records of a big input, in batches on worker threads while the next ones are
 * read. Progress, a stop, groups and errors are handled here and nowhere else.
 */
class Run {
public:
    Run(const RunSettings& settings, RecordCursor& cursor, RecordExpander& expander,
        CodeWriter& writer, const RecordGroups& groups, bool savedCode, GenerationResult& result,
        RunObserver* observer, FileNames* names)
        : m_cursor(cursor), m_expander(expander), m_writer(writer), m_result(result),
          m_observer(observer), m_separator(settings.separator), m_standard(settings.standardCsv),
          m_savedBreaks(savedCode && !groups.active()), m_tuning(settings.tuning),
          m_coder(expander, settings.separator, settings.standardCsv, m_savedBreaks,
                  m_tuning.textOnly),
          m_left(settings.maxRecords),
          // Many files: each record's code goes out on its own, on this thread.
          m_threads(names ? 0 : m_tuning.workerCount()),
          m_every(observer ? std::max<qint64>(1, observer->interval()) : 0), m_names(names) {
        if (groups.active())
            m_grouper = std::make_unique<RecordGrouper>(groups, settings.expansion.emptyLineAfter,
                                                        writer, savedCode);
        // A file per group when there are groups, one group of all when only its texts show.
        m_unitSize = groups.size > 0 ? groups.size : groups.active() ? 0 : 1;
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

    /** Before a record's code: the file it goes to, when it begins a unit (record or group). */
    void beginUnit(bool whole) {
        const qint64 index = m_result.records;
        if (m_unitSize == 0 ? index != 0 : index % m_unitSize != 0)
            return;
        const qint64 group = m_unitSize == 0 ? 1 : index / m_unitSize + 1;
        try {
            const QString name = m_names->name(m_cursor, whole, index + 1, group);
            m_writer.beginUnit(name, m_cursor.line());
        } catch (const FolderNameError& error) {
            m_names->fail(error, m_cursor.line());
        }
    }

    bool readRecords() {
        while (m_left != 0) {
            if (m_workers && m_left < 0) {
                const Batched lines = linesToBatch();
                if (lines == Batched::Stop)
                    return false;
                if (lines == Batched::Yes)
                    continue;
            }
            if (!m_cursor.next())
                break;
            if (m_left > 0)
                --m_left;
            const bool whole = m_cursor.whole();
            if (whole) {
                const Batched batched = toBatch(m_cursor.bytes());
                if (batched == Batched::Stop)
                    return false;
                if (batched == Batched::Yes)
                    continue;
            } else if (m_workers && !takeAllBatches()) {
                return false;
            }
            if (m_names)
                beginUnit(whole);
            Utf8CodeOut& out = m_grouper ? m_grouper->nextBytes() : m_writer;
            const bool lone =
                whole ? m_coder.code(m_cursor.bytes(), m_cursor.line(), m_cursor.spansLines(), out)
                      : m_coder.codeValues(m_cursor.values(), m_cursor.line(), out);
            m_cursor.lines().releaseLine(); // a huge line's room goes back
            m_inputDone = m_cursor.lines().done();
            if (m_grouper)
                m_grouper->add(lone);
            m_writer.recordDone();
            if (!recordsDone(1))
                return false;
        }
        return true;
    }

    /** After `count` more records; false when the observer stops the run. */
    bool recordsDone(qint64 count) {
        const qint64 before = m_result.records;
        m_result.records += count;
        return !m_every || m_result.records / m_every == before / m_every || report();
    }

    /** Progress: how far the input is read counts up to the last record whose code is out. */
    bool report() {
        const LineSource& lines = m_cursor.lines();
        const qint64 done = m_result.records > 0 ? m_inputDone : lines.done();
        return m_observer->progress(RunProgress{m_result.records, done, lines.total()});
    }

    /**
     * Puts the record into a batch for the workers when it may go there; No: it is for this
     * thread, and the batches before it have been taken back. Stop: the observer stopped the run.
     */
    Batched toBatch(QByteArrayView record) {
        m_bytesSeen += record.size();
        if (m_threads > 0 && record.size() <= BatchLineBytes &&
            (m_grouper || m_writer.atLineStart()) &&
            (m_workers || m_bytesSeen >= m_tuning.startAfterBytes)) {
            // A line that is not UTF-8 takes up to three bytes a byte.
            const qsizetype bound = m_expander.utf8CodeBound(3 * record.size());
            if (bound <= BatchRecordCodeBytes && startWorkers()) {
                RecordBatch& batch = m_workers->filling();
                batch.add(record, m_cursor.line(), m_cursor.spansLines(), bound);
                batch.inputDone = m_cursor.lines().done();
                if (batch.used >= m_tuning.batchBytes || batch.codeBound >= BatchCodeBytes) {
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
            m_cursor.nextLines(m_linesBytes, m_linesMost, first, count, lineEnd, spans);
        if (count == 0) {
            // Not here (a huge line, a Ctrl-Z, the end): not again for a while, as each look may
            // read ahead as far as a batch.
            m_linesRetryAt = m_bytesSeen + 4 * m_linesBytes;
            return Batched::No;
        }
        m_bytesSeen += lines.size();
        RecordBatch& batch = m_workers->filling();
        batch.addLines(lines, first, lineEnd, spans);
        batch.inputDone = m_cursor.lines().done();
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
        BatchCodeOut out(batch.code);
        // Read once: the run's thread keeps writing next to it, and a worker must not share its
        // cache line record after record.
        const bool grouped = m_grouper != nullptr;
        // One record's code; false when it failed.
        const auto codeOne = [&](QByteArrayView record, qint64 line, bool spans) {
            const qsizetype before = out.size();
            bool lone = false;
            try {
                lone = coder.code(record, line, spans, out);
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
            return true;
        };
        if (batch.firstLine >= 0) {
            BlockRecords records(QByteArrayView(batch.bytes).first(batch.used), batch.firstLine,
                                 batch.lineEnd, batch.spanning);
            while (records.next()) {
                if (!codeOne(records.bytes(), records.line(), records.spansLines()))
                    break;
            }
        } else {
            for (qsizetype i = 0; i < batch.size(); ++i) {
                if (!codeOne(batch.record(i), batch.lines[std::size_t(i)],
                             batch.spans[std::size_t(i)]))
                    break;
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
            for (qsizetype i = 0; i < batch->done; ++i) {
                const qsizetype end = batch->codeEnds[std::size_t(i)];
                m_grouper->addBorrowed(QByteArrayView(batch->code).sliced(from, end - from),
                                       batch->loneBreaks[std::size_t(i)]);
                from = end;
            }
        } else if (!batch->code.isEmpty()) {
            m_writer.appendOwned(batch->code);
        }
        m_writer.recordDone();
        m_inputDone = batch->inputDone;
        if (batch->error) {
            m_result.records += batch->done;
            std::rethrow_exception(batch->error);
        }
        m_batchFailed = false;
        return recordsDone(batch->done);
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

    RecordCursor& m_cursor;
    RecordExpander& m_expander;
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
    qint64 m_every;
    qint64 m_bytesSeen = 0;
    qsizetype m_linesBytes = -1; // the most bytes of lines a batch takes; -1: not worked out
    qint64 m_linesMost = 0;      // and the most lines
    qint64 m_linesRetryAt = 0;   // lines are looked for again from here on (m_bytesSeen)
    qint64 m_inputDone = -1;     // how far the input was read after the last record out
    FileNames* m_names;
    qint64 m_unitSize = 1; // records a file's unit: 1, a group's size, 0: all
    std::unique_ptr<RecordGrouper> m_grouper;
    std::unique_ptr<RecordBatchWorkers> m_workers;
    bool m_batchFailed = false; // a batch's failure (or its output's) is on its way out
};

} // namespace

int RunTuning::workerCount() const {
    if (workers >= 0)
        return workers;
    // The CPUs the process may use, not those of the machine: `taskset` or a container's
    // quota leaves fewer, and workers beyond them only take turns.
    const int cpus = usableCpuCount();
    return cpus > 1 ? std::min(cpus, 8) : 0;
}

void runGeneration(const RunSettings& given, LineSource& source, CodeSink& sink,
                   GenerationResult& result, const RunMessages& messages, RunObserver* observer) {
    result = GenerationResult{};
    // A source that writes its own records (a spreadsheet's rows) says how they are cut.
    RunSettings fixed;
    if (!source.fixedSeparator().isNull()) {
        fixed = given;
        fixed.separator = source.fixedSeparator();
        fixed.standardCsv = true;
    }
    const RunSettings& settings = source.fixedSeparator().isNull() ? given : fixed;
    if (settings.prefixSuffix.isEmpty())
        throw AppError(messages.noPrefixSuffix);
    const RecordGroups groups = prepareRecordGroups(settings.groups, messages.groupSize);
    const qint64 lineHint = source.lineCountHint();
    RecordCursor cursor(source, settings.separator, settings.standardCsv);
    if (settings.maxRecordChars > 0)
        cursor.setMaxRecordChars(settings.maxRecordChars);
    const QStringList fieldNames = settings.noHeader ? QStringList() : cursor.readHeader().names;
    result.fieldNames = fieldNames;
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
    ExpansionOptions expansion = settings.expansion;
    if (groups.active())
        expansion.emptyLineAfter = false; // the grouper puts it after the block's text
    RecordExpander expander(settings.separator, settings.prefixSuffix, settings.templateText,
                            fieldNames, result.templateFields, expansion);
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
        Run run(settings, cursor, expander, writer, groups, saved, result, observer,
                names ? &*names : nullptr);
        result.stopped = !run.records();
        if (!result.stopped && !settings.clearOutput)
            writer.append(QByteArrayView("\r\n", 2)); // the empty line after appended code
        writer.finish();
    } catch (const ValueFilterError& error) {
        writer.abandon();
        sink.end(false);
        throw error.worded(messages.dateNotInFormat, messages.notANumber);
    } catch (...) {
        // Everything before the failure stays.
        writer.abandon();
        sink.end(false);
        throw;
    }
    sink.end(!result.stopped);
}
