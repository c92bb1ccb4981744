// SPDX-License-Identifier: MIT
#pragma once

#include "core/utf8_text.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

/**
 * Reads a text file line by line, streaming, with no limit on line length.
 *
 * Line ends: the first line end of the file decides. If it is a CR, every CR ends a line, an LF
 * right after it belongs to that line end and a lone LF stays in the line. If it is a lone LF,
 * every LF ends a line, a CR right before it belongs to the line end and a lone CR stays.
 * Ctrl-Z (code 26) ends the text. A leading UTF-8 byte-order mark is dropped.
 * Encoding, decided line by line so that a file, a pipe and a device read alike and nothing
 * has to be read twice: a line that is valid UTF-8 is UTF-8, any other line Windows-1252.
 * A line holds at most maxLineBytes() bytes; a longer one ends reading with
 * "Line N is longer than 1 GiB" rather than exhausting memory.
 * Errors are thrown as FileError with the short messages of file_error.h.
 */
class TextFileReader {
public:
    /** The longest line read, in bytes without its line end. */
    static constexpr qint64 MaxLineBytes = qint64(1) << 30;

    /** Opens `path` for reading; throws FileError when it cannot be read. */
    explicit TextFileReader(const QString& path);
    /**
     * Reads from the open descriptor `fd` (e.g. standard input) from where it stands; the
     * descriptor stays open. `name` stands for it in error messages.
     */
    TextFileReader(int fd, const QString& name);
    ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    /** True when no text is left (end of the file or a Ctrl-Z reached). */
    bool atEnd();
    /** The next line without its line end; an empty text when nothing is left. */
    QString readLine();
    /**
     * The next line's bytes as the file has them, without its line end (readLine gives them
     * decoded, see decodeLine); valid until the next read. Empty when nothing is left.
     */
    QByteArrayView readRawLine();
    /**
     * Whole lines as the file has them, each with its line end, from where reading stands,
     * without reading past them: as many as `maxBytes` and `maxLines` allow; `lines` says how
     * many. `lineEnd` is the byte that ends each: LF (a CR right before it belongs to the line
     * end) or CR (an LF right after it does). Empty when lines cannot be handed out so (line
     * ends not yet decided, a Ctrl-Z ahead, the end of the text without a line end, a line
     * longer than `maxBytes`): readRawLine then. Valid until the next read.
     */
    QByteArrayView peekRawLines(qsizetype maxBytes, qint64 maxLines, qint64& lines, char& lineEnd);
    /** Reads past the first `lines` lines, `bytes` bytes, of those peekRawLines gave last. */
    void skipRawLines(qsizetype bytes, qint64 lines);
    /** The line read last is no longer looked at: a buffer that a huge line grew goes back now. */
    void releaseLine();
    /** Whether the line last read was ended by a line break (not by the end of the text). */
    bool lastLineTerminated() const { return m_lastTerminated; }
    /** Lines handed out so far: the number of the line last read. */
    qint64 lineNumber() const { return m_lineNumber; }
    /** Lowers (or raises) the line limit of this reader; tests use it to stay small. */
    void setMaxLineBytes(qint64 limit) { m_maxLineBytes = limit; }
    qint64 maxLineBytes() const { return m_maxLineBytes; }
    /**
     * From now on a line longer than `bytes` comes cut: its first `bytes` bytes and at most one
     * read's worth more; the rest is read over, not kept, so a look at a line of a gigabyte
     * costs no more memory than one of a few kilobytes. -1 (the default): whole lines.
     */
    void setCutLineBytes(qint64 bytes) { m_cutLineBytes = bytes; }
    /**
     * The line end that ended the line last read, as it stands in the file: CR LF, CR or LF;
     * empty when the line was ended by the end of the text. Looks ahead for the LF after a CR,
     * so on a pipe it may wait for the next byte.
     */
    QStringView lastLineEnd();
    /** Closes the file (unless it was handed over open); also done by the destructor. */
    void close();

    /** Bytes taken from the source so far (read ahead of the lines handed out). */
    qint64 bytesRead() const { return m_bytesRead; }
    /** Bytes a regular file holds from where reading started; -1 for pipes and devices. */
    qint64 sourceSize() const { return m_sourceSize; }

    /** The whole text of `path`, lines joined by LF, with a final LF when the file has one. */
    static QString readWholeText(const QString& path);

private:
    void start();
    bool fill();
    void applyPendingLfSkip();
    [[noreturn]] void throwLineTooLong() const;
    /** Hands out the line's bytes; a big buffer is given back before the next line. */
    QByteArrayView takeLine(qsizetype size, qsizetype next);

    QString m_path;
    int m_fd = -1;
    bool m_ownsFd = true;
    qint64 m_bytesRead = 0;
    qint64 m_sourceSize = -1;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    bool m_sourceDone = false;
    bool m_textEnded = false; // Ctrl-Z seen
    bool m_bomChecked = false;
    bool m_skipLf = false;
    bool m_lastTerminated = false;
    qint64 m_lineNumber = 0;
    bool m_compact = false; // a big buffer is to shrink before the next line
    qint64 m_maxLineBytes = MaxLineBytes;
    qint64 m_cutLineBytes = -1;
    enum class LineEnd { None, Cr, Lf, CrLf } m_lastEnd = LineEnd::None;
    enum class LineEnds { Undecided, Cr, Lf } m_lineEnds = LineEnds::Undecided;
};

/**
 * The bytes of a text file with `lines`: UTF-8 without a mark, each line ended by CR LF.
 * Written with saveWholeFile (file_output.h), so a failure never leaves half a file.
 */
QByteArray textFileBytes(const QStringList& lines);

/** A size for messages: "1 GiB", "64 KiB", "3 MiB" when exact, otherwise "N bytes". */
QString byteSizeText(qint64 bytes);
