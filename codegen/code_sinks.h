// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/messages.h"
#include "core/app_error.h"
#include "core/file_output.h"

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

/** How the output ends before a run's code joins on to it (a run that appends). */
enum class OutputBefore { Empty, EndsWithLineBreak, EndsInLine };

/**
 * Where a run's code goes. It receives the code, in UTF-8, in pieces that end after a record
 * (a huge record's code comes in parts), and nothing else.
 */
class CodeSink {
public:
    virtual ~CodeSink() = default;
    /**
     * True: the code comes as "Save code..." writes the output editor, each lone CR or LF a
     * CR LF, then with the run's line ends (files). False: as expanded, lone line breaks and
     * all, lines ended by CR LF (the output editor, which shows them as it likes).
     */
    virtual bool wantsSavedCode() const { return true; }
    /** How the output ends that the code of an appending run joins on to. */
    virtual OutputBefore before() const { return OutputBefore::Empty; }
    /** Called once before any code, with about how long the code may get (0: unknown). */
    virtual void begin(qint64 sizeHint) = 0;
    virtual void write(QByteArrayView code) = 0;
    /**
     * Whether the code goes to many files: the run then calls beginUnit before the code of each
     * record (of each group, with groups) and writes no code on other threads.
     */
    virtual bool wantsUnits() const { return false; }
    /**
     * The code that follows, one record's or group's, goes to the file `name` (empty: the
     * sink's own); `line` is where that record begins. Throws FolderNameError for a name that
     * cannot be used.
     */
    virtual void beginUnit(const QString& name, qint64 line) {
        Q_UNUSED(name);
        Q_UNUSED(line);
    }
    /** The texts of the messages about file names (the window's captions). */
    virtual FileNameMessages fileNameMessages() const { return {}; }
    /**
     * Called once at the end: `completed` is false after an error or a stop, when the code of the
     * records before has been written; then it must not throw.
     */
    virtual void end(bool completed) = 0;
};

/** The code, or one line of it, outgrew what a TextCodeSink takes (in bytes of UTF-8). */
class CodeLimitError : public AppError {
public:
    CodeLimitError(qint64 limit, bool line);
    qint64 limit;
    bool line; // a line was too long, not the whole
};

/**
 * The code as one text for the output editor, handed over once by the window: the editor is the
 * slow part. A run that appends joins on to the old output as appendOutputLine would, so only
 * how the old output ends matters. Code beyond `limit` bytes of UTF-8, or a line beyond
 * `lineLimit` bytes (a lone CR or LF breaks lines as the editor shows them), ends the run with
 * CodeLimitError rather than fill memory or a line layout that an editor could never show.
 */
class TextCodeSink : public CodeSink {
public:
    explicit TextCodeSink(OutputBefore before = OutputBefore::Empty, qint64 limit = -1,
                          qint64 lineLimit = -1)
        : m_before(before), m_limit(limit), m_lineLimit(lineLimit) {}
    bool wantsSavedCode() const override { return false; }
    OutputBefore before() const override { return m_before; }
    void begin(qint64 sizeHint) override;
    void write(QByteArrayView code) override;
    void end(bool) override {}
    /** Whether the run got as far as the output (a template error stops it before). */
    bool begun() const { return m_begun; }
    /** Whether the code outgrew the limit (the run then ended with CodeLimitError). */
    bool overLimit() const { return m_overLimit; }
    /** The new code, lines ended by CR LF; also after a failed run. */
    QString takeNewCode() { return std::move(m_text); }

private:
    OutputBefore m_before;
    qint64 m_limit;
    qint64 m_lineLimit;
    qint64 m_bytes = 0;
    qint64 m_lineBytes = 0; // of the line the code ends in
    bool m_overLimit = false;
    bool m_begun = false;
    QString m_text;
    // Stateful: a huge record's code may come in parts cut inside a character.
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};

/**
 * The start of the code for a glance at it: each line cut after `maxLineChars` characters and
 * the whole after `maxChars`, a mark ("…") where something is left out. What it holds stays
 * small however long the code of a record or a line.
 */
class GlanceCodeSink : public CodeSink {
public:
    GlanceCodeSink(qsizetype maxLineChars, qsizetype maxChars)
        : m_maxLineChars(maxLineChars), m_maxChars(maxChars) {}
    bool wantsSavedCode() const override { return false; }
    void begin(qint64) override;
    void write(QByteArrayView code) override;
    void end(bool) override {}
    /** The code kept, lines ended by CR LF. */
    QString takeCode() { return std::move(m_text); }
    /** `text` cut as the code would be. */
    static QString cut(QStringView text, qsizetype maxLineChars, qsizetype maxChars);

private:
    void take(QStringView text);
    qsizetype m_maxLineChars;
    qsizetype m_maxChars;
    qsizetype m_lineChars = 0;
    bool m_full = false;
    QString m_text;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};

/**
 * The code in UTF-8 to a byte output (a file, standard output). A run that completes ends with
 * output.finish(); one that fails or stops writes the code of the records before but does not
 * finish (a file output then keeps the old file).
 */
class Utf8CodeSink : public CodeSink {
public:
    explicit Utf8CodeSink(ByteOutput& output) : m_output(output) {}
    void begin(qint64) override {}
    void write(QByteArrayView code) override { m_output.write(code); }
    void end(bool completed) override {
        if (completed)
            m_output.finish();
    }

private:
    ByteOutput& m_output;
};
