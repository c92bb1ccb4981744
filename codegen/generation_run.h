// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/expansion.h"
#include "codegen/messages.h"
#include "codegen/record_groups.h"
#include "core/editor_lines.h"
#include "core/file_output.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

class TextFileReader;

/*
 * One generation run: header -> template analysis -> comment -> records -> closing line, from a
 * RecordSource into a CodeSink. The window's "Generate code!", its preview, "Generate to file..."
 * and quelbrix-gen all call runGeneration; nothing else expands records.
 */

/** Everything a run reads besides its records. */
struct GenerationSettings {
    QChar separator{u'\t'};
    QString prefixSuffix = QStringLiteral("@@");
    /** As the template editor gives it to a run (templateText). */
    QString templateText;
    ExpansionOptions expansion;
    bool templateComment = true;
    /** Off: the new code is appended to the old output and followed by one empty line. */
    bool clearOutput = true;
    /**
     * Standard CSV records (RFC 4180): quoted fields may hold separators, "" and line breaks,
     * so a record (the header too) may take several lines of the source.
     */
    bool standardCsv = false;
    /** With standardCsv: the longest record in characters (0: the line limit of text files). */
    qint64 maxRecordChars = 0;
    /** Text between records and around groups of them; at its defaults the output is plain. */
    RecordGroupSettings groups;
    /** The line ends of code written to bytes (Utf8CodeSink); the editor's text is the same. */
    LineEnds lineEnds = LineEnds::CrLf;
};

/** The texts of the run's messages; the window passes its message labels' captions. */
struct RunMessages {
    QString notTerminated = QString::fromUtf8(MessageText::FieldNameNotTerminated);
    QString notAvailable = QString::fromUtf8(MessageText::FieldNameNotAvailable);
    QString noPrefixSuffix = QString::fromUtf8(MessageText::NoPrefixSuffix);
    QString groupSize = QString::fromUtf8(MessageText::GroupSizeNotWhole);
};

/** One record as the source read it. */
struct Record {
    QString text;
    /** 1-based line where the record began; the header is line 1. */
    qint64 line = 0;
};

/** Where the header and the records come from. */
class RecordSource {
public:
    virtual ~RecordSource() = default;
    /** The header line; called once, before any record. Throws FileError. */
    virtual QString readHeader() = 0;
    /** The next record into `record`; false when there is none. Throws FileError. */
    virtual bool next(Record& record) = 0;
    /**
     * Whether nextRaw hands out records as the input's bytes: a line at a time, undecoded, so
     * that a run can turn UTF-8 records into UTF-8 code without decoding them.
     */
    virtual bool rawLines() const { return false; }
    /**
     * The next record's bytes (valid until the next call; decodeLine decodes them) and the line
     * it is on; false when there is none. Throws FileError.
     */
    virtual bool nextRaw(QByteArrayView& bytes, qint64& line) {
        Q_UNUSED(bytes);
        Q_UNUSED(line);
        return false;
    }
    /** The bytes nextRaw gave last are no longer looked at (a huge line's room may go back). */
    virtual void releaseRaw() {}
    /** How many records are to come, when known cheaply; -1 otherwise. */
    virtual qint64 recordCountHint() const { return -1; }
    /** Bytes read so far and the size of the whole input (-1: unknown), for progress. */
    virtual qint64 bytesRead() const { return -1; }
    virtual qint64 totalBytes() const { return -1; }
    /**
     * The line end after the header or record read last, as read; empty when the input ended
     * there. Asked only while a standard CSV record goes on past a line's end.
     */
    virtual QStringView lineEnd() { return u"\r\n"; }
};

/**
 * The records editor's lines: line 0 is the header, the rest are records; an empty last line
 * after a final line break is no record.
 */
class EditorLinesSource : public RecordSource {
public:
    explicit EditorLinesSource(QStringList lines);
    QString readHeader() override;
    bool next(Record& record) override;
    qint64 recordCountHint() const override;

private:
    QStringList m_lines;
    qsizetype m_next = 1;
};

/**
 * A text read line by line with TextFileReader: a file, or a byte stream such as standard input.
 * Every line after the header is a record.
 */
class TextFileSource : public RecordSource {
public:
    /** Opens `path` for reading; throws FileError when it cannot be read. */
    explicit TextFileSource(const QString& path);
    /** Reads the open descriptor `fd`, which stays open; `name` stands for it in messages. */
    TextFileSource(int fd, const QString& name);
    ~TextFileSource() override;

    QString readHeader() override;
    bool next(Record& record) override;
    bool rawLines() const override { return true; }
    bool nextRaw(QByteArrayView& bytes, qint64& line) override;
    void releaseRaw() override;
    qint64 bytesRead() const override;
    qint64 totalBytes() const override;
    /** True when nothing is left to read: before the header, an empty input. */
    bool atEnd();
    QStringView lineEnd() override;

private:
    std::unique_ptr<TextFileReader> m_reader;
    qint64 m_line = 0;
};

/**
 * Where the code goes. The run appends its lines to text() (appendOutputLine reads only whether
 * the text is empty or ends with a line break) and calls recordDone after each record; a sink
 * takes over what is complete when enough has gathered.
 */
class CodeSink {
public:
    virtual ~CodeSink() = default;
    /** Called once before anything is appended. */
    virtual void begin(const GenerationSettings& settings, qint64 recordCountHint) = 0;
    QString& text() { return m_text; }
    void recordDone(QStringView recordText) {
        if (m_watchRecords)
            m_breakInPiece = m_breakInPiece || recordMayBreakLines(recordText);
        if (m_text.size() >= m_pieceChars)
            handOver(false);
    }
    /** Called once at the end: `completed` is false after an error or a stop (then it must not
     * throw). */
    virtual void end(bool completed) = 0;

    /**
     * Switches to UTF-8 code: the run then expands records straight into the returned bytes
     * (nullptr: the sink takes text only, or not with these settings). What text() holds so far
     * goes first. From then on a record that needs the text path is expanded into text() between
     * textRecordStart and textRecordDone.
     */
    virtual Utf8CodeOut* startBytes() { return nullptr; }
    virtual void textRecordStart() {}
    virtual void textRecordDone(QStringView recordText) { Q_UNUSED(recordText); }
    /** After each record in UTF-8 code. */
    virtual void bytesRecordDone() {}
    /**
     * Appends the code `code` of one text record to `into` as UTF-8, as textRecordDone would
     * write it after a line break. Called from several threads at once.
     */
    virtual void encodeTextRecord(QStringView code, QStringView recordText,
                                  QByteArray& into) const {
        Q_UNUSED(code);
        Q_UNUSED(recordText);
        Q_UNUSED(into);
    }

protected:
    /** Takes over the text that is complete; all of it when `last`. */
    virtual void handOver(bool last) { Q_UNUSED(last); }
    static bool recordMayBreakLines(QStringView recordText);

    QString m_text;
    qsizetype m_pieceChars = std::numeric_limits<qsizetype>::max();
    bool m_watchRecords = false;
    bool m_breakInPiece = false;
};

/**
 * The code as one text for the output editor, handed over once by the window: the editor is the
 * slow part. With clearOutput off, the new code joins on to the old output as appendOutputLine
 * would, so only how the old output ends matters.
 */
class TextCodeSink : public CodeSink {
public:
    enum class Before { Empty, EndsWithLineBreak, EndsInLine };
    explicit TextCodeSink(Before before = Before::Empty) : m_before(before) {}
    void begin(const GenerationSettings& settings, qint64 recordCountHint) override;
    void end(bool) override {}
    /** Whether the run got as far as the output (a template error stops it before). */
    bool begun() const { return m_begun; }
    /** The new code, lines ended by CR LF; also after a failed run. */
    QString takeNewCode();

private:
    Before m_before;
    bool m_begun = false;
    qsizetype m_seed = 0;
};

/**
 * The code in UTF-8, written in pieces of about a megabyte that end after a line break, exactly
 * as "Save code..." writes the output editor: line breaks the editor would make of a lone CR or
 * LF come out as CR LF (textAsEditorSaves), then as the settings' line ends. A run that completes
 * ends with output.finish(); one that fails or stops writes the code of the records before but
 * does not finish. Records that the run expands into UTF-8 directly (startBytes) join the same
 * pieces; only a record whose code is longer than a piece goes out in parts.
 */
class Utf8CodeSink : public CodeSink, private Utf8CodeOut {
public:
    explicit Utf8CodeSink(ByteOutput& output);
    void begin(const GenerationSettings& settings, qint64 recordCountHint) override;
    void end(bool completed) override;
    Utf8CodeOut* startBytes() override;
    void textRecordStart() override;
    void textRecordDone(QStringView recordText) override;
    void bytesRecordDone() override;
    void encodeTextRecord(QStringView code, QStringView recordText,
                          QByteArray& into) const override;

protected:
    void handOver(bool last) override;

private:
    void append(QByteArrayView bytes) override;
    void appendRecords(QByteArrayView bytes) override;
    bool atLineStart() const override;
    /** `piece` in UTF-8 after the code so far, line breaks as the editor saves them. */
    void encodeInto(QStringView piece, bool mayBreak);
    /** `piece` in UTF-8 appended to `into`, line breaks as the editor saves them. */
    void encodeText(QStringView piece, bool mayBreak, QByteArray& into) const;
    void appendRaw(QByteArrayView bytes);
    void appendWithLf(QByteArrayView bytes);
    void writeBytes();

    ByteOutput& m_output;
    bool m_byteMode = false;
    QByteArray m_direct;        // room for UTF-8 code not yet written
    qsizetype m_directSize = 0; // of that code
    char m_lastByte = 0;        // of the code so far, written or not
    bool m_anyBytes = false;
    bool m_pendingCr = false; // LF line ends: a CR that may begin a CR LF
    bool m_lastWrite = false;
    QByteArray m_encoded; // a text record in UTF-8
    bool m_checkEveryPiece = false;
    LineEnds m_lineEnds = LineEnds::CrLf;
    qsizetype m_seed = 0;
    // Pieces end after a line break, so no character is ever split between two of them.
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    QByteArray m_bytes;
};

/**
 * How a run with UTF-8 output spreads big inputs over threads (the output is the same either
 * way); tests change these to take the threads through small inputs.
 */
struct RunThreads {
    /** Worker threads; -1: one per core, none on a single core. */
    static inline int workers = -1;
    /** The records of the first this many bytes of input are expanded without workers. */
    static inline qint64 startAfterBytes = qint64(256) << 10;
    /** Input bytes a worker takes at a time. */
    static inline qsizetype batchBytes = qsizetype(256) << 10;
    /**
     * Starts a worker thread (empty: std::thread); tests put in one that fails as a system out
     * of threads does. A run goes on with the workers that started, or without any.
     */
    static inline std::function<std::thread(std::function<void()>)> startThread;
    static int workerCount();
};

/** The state of a run, reported to a RunObserver. */
struct RunProgress {
    qint64 records = 0;
    qint64 bytesRead = -1;  ///< -1: the source does not tell
    qint64 totalBytes = -1; ///< -1: unknown
};

/** Watches a run and may stop it between two records. */
class RunObserver {
public:
    virtual ~RunObserver() = default;
    /** Records between two calls of progress. */
    virtual qint64 interval() const { return 256; }
    /** Called before the first record and then every interval(); false stops the run. */
    virtual bool progress(const RunProgress& state) = 0;
};

/**
 * The lists the window keeps, as the run leaves them; filled as the run goes, so after an error
 * they hold what was set before it.
 */
struct GenerationResult {
    /** The split header; unset when the header could not be read. */
    std::optional<QStringList> fieldNames;
    /** The template's placeholder names (emptied when the run starts). */
    QStringList templateFields;
    qint64 records = 0;
    /** The observer stopped the run. */
    bool stopped = false;
};

/**
 * Runs one generation: the header gives the field names, the template is checked against them
 * (an error leaves the sink untouched), then the comment block (when on), one block per record
 * and, when appending, one empty line. An error ends the run at once: what was appended stays
 * in the sink, which is ended as not completed. Throws AppError: the template messages of
 * `messages`, FileError from the source or the sink.
 */
void runGeneration(const GenerationSettings& settings, RecordSource& source, CodeSink& sink,
                   GenerationResult& result, const RunMessages& messages = {},
                   RunObserver* observer = nullptr);
