// SPDX-License-Identifier: MIT
#pragma once

#include "csv/record_source.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <memory>

class TextFileReader;

/** `text` in UTF-8, in `buffer` (which only grows); valid until the buffer is used again. */
QByteArrayView utf8Into(QStringView text, QByteArray& buffer);

/** An editor's line as records read it: `first`, the editor's first line. */
QStringView editorLineText(QStringView line, bool first);

/**
 * Records as lines of text: bytes with their line ends, cut into records by the run's
 * separator (RecordCursor). A file's lines are its bytes as they stand (UTF-8, or Windows-1252
 * line by line); an editor's lines are its text in UTF-8.
 */
class LineSource : public RecordInput {
public:
    /** A RecordCursor over these lines. */
    std::unique_ptr<RecordSource> records(QChar separator, bool standard) override;
    LineSource* lines() override { return this; }

    /**
     * The next line without its line end, valid until the next call; false when none is left.
     * Throws FileError.
     */
    virtual bool nextLine(QByteArrayView& line) = 0;
    /**
     * The line end after the line read last, as read ("\r\n", "\r" or "\n"); empty when the
     * input ended there. Asked only while a standard CSV record goes on past a line.
     */
    virtual QByteArrayView lineEnd() = 0;
    /**
     * Whole lines from here on, each with its line end, without reading past them: as many as
     * `maxBytes` and `maxLines` allow; `count` says how many. `lineEnd` is the byte that ends
     * each: LF (a CR right before it belongs to the line end) or CR (an LF right after it does).
     * Empty when the source cannot hand them out so now (then nextLine). Valid until the next
     * call.
     */
    virtual QByteArrayView peekLines(qsizetype maxBytes, qint64 maxLines, qint64& count,
                                     char& lineEnd) {
        Q_UNUSED(maxBytes);
        Q_UNUSED(maxLines);
        Q_UNUSED(lineEnd);
        count = 0;
        return {};
    }
    /** Reads past the first `count` lines, `bytes` bytes, of those peekLines gave last. */
    virtual void takeLines(qsizetype bytes, qint64 count) {
        Q_UNUSED(bytes);
        Q_UNUSED(count);
    }
    /** The line read last is no longer looked at: room a huge line took may go back. */
    virtual void releaseLine() {}
    /**
     * From now on a line longer than `bytes` may come cut, with at most a little more than
     * `bytes` of it: the rest is read over, not kept. Sources that cannot do so ignore it.
     */
    virtual void cutLinesAfter(qsizetype bytes) { Q_UNUSED(bytes); }
};

/** A text read with TextFileReader: a file, or a byte stream such as standard input. */
class FileLines : public LineSource {
public:
    /** Opens `path` for reading; throws FileError when it cannot be read. */
    explicit FileLines(const QString& path);
    /** Reads the open descriptor `fd`, which stays open; `name` stands for it in messages. */
    FileLines(int fd, const QString& name);
    ~FileLines() override;

    bool nextLine(QByteArrayView& line) override;
    QByteArrayView lineEnd() override;
    QByteArrayView peekLines(qsizetype maxBytes, qint64 maxLines, qint64& count,
                             char& lineEnd) override;
    void takeLines(qsizetype bytes, qint64 count) override;
    void releaseLine() override;
    void cutLinesAfter(qsizetype bytes) override;
    /** Bytes read and the size of the file (-1 for a stream). */
    qint64 done() const override;
    qint64 total() const override;
    /** True when nothing is left to read. */
    bool atEnd();

private:
    std::unique_ptr<TextFileReader> m_reader;
};

/**
 * Lines an editor holds, joined by CR LF; an empty last line after a final line break is no
 * line. Progress counts lines.
 */
class EditorLines : public LineSource {
public:
    explicit EditorLines(QStringList lines);
    bool nextLine(QByteArrayView& line) override;
    QByteArrayView lineEnd() override;
    qint64 done() const override { return m_next; }
    qint64 total() const override { return m_lines.size(); }
    qint64 lineCountHint() const override { return m_lines.size() - m_next; }

private:
    QStringList m_lines;
    qsizetype m_next = 0;
    QByteArray m_utf8;
};

/**
 * The lines of another source with each line cut after about `maxBytes` bytes, where a mark
 * ("…") shows the cut: a look at the start of the records costs as little for a line of a
 * gigabyte as for a short one. A cut inside a quoted field of standard CSV closes the quote, so
 * the next line is not taken into the record.
 */
class CutLines : public LineSource {
public:
    CutLines(std::unique_ptr<LineSource> source, qsizetype maxBytes, bool standardQuoting);
    bool nextLine(QByteArrayView& line) override;
    QByteArrayView lineEnd() override { return m_source->lineEnd(); }
    qint64 done() const override { return m_source->done(); }
    qint64 total() const override { return m_source->total(); }

private:
    std::unique_ptr<LineSource> m_source;
    qsizetype m_maxBytes;
    bool m_standardQuoting;
    QByteArray m_cut;
};
