// SPDX-License-Identifier: MIT
#pragma once

#include "core/text_file.h"
#include "csv/csv_record.h"
#include "csv/line_source.h"
#include "csv/record_source.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

/** `bytes` itself when it is UTF-8; else read as Windows-1252 into `converted`. */
QByteArrayView asUtf8(QByteArrayView bytes, QByteArray& converted);

/**
 * Cuts the UTF-8 text of one whole record into values: one line by the program's rule, or a
 * standard CSV record (which may hold line breaks in quoted values). Text for a separator beyond
 * ASCII, bytes otherwise.
 */
class RecordCutter {
public:
    RecordCutter(QChar separator, bool standard);
    /** Whether the separator is ASCII: records are then cut as bytes (cut), else as text. */
    bool bytes() const { return m_bytes; }
    /** The values of `record` (UTF-8, an ASCII separator); views of it or of inner buffers. */
    const std::vector<QByteArrayView>& cut(QByteArrayView record, qint64 line);
    /** The values of `record` as text. */
    const std::vector<QStringView>& cutText(QStringView record, qint64 line);

private:
    QChar m_sep;
    bool m_standard;
    bool m_bytes;
    std::vector<QByteArrayView> m_values;
    QByteArray m_built; // values with doubled quotes, unquoted
    CsvByteRecordSplitter m_splitter;
    std::vector<QStringView> m_textValues;
    CsvRecordSplitter m_textSplitter;
};

/**
 * Reads records from a LineSource: one line each, or standard CSV records that may go on over
 * several lines. The first record is the header (readHeader); line numbers count from 1 there.
 * Memory: the record read last and, for one over several lines, its joined text when it is
 * small (for the workers) and its cut values.
 */
class RecordCursor final : public RecordSource {
public:
    RecordCursor(LineSource& lines, QChar separator, bool standard);

    /** See CsvRecordSplitter::setMaxRecordChars. */
    void setMaxRecordChars(qint64 limit) override;

    /**
     * Reads the first record as the header: its values are the field names (with no line at
     * all, one empty name), its text as read. Throws CsvError, FileError.
     */
    CsvHeader readHeader() override;

    /**
     * Reads the next record; false when the lines are used up. Throws CsvError when they end
     * inside a quoted field or a record grows beyond the limit; FileError.
     */
    bool next() override;

    /**
     * Records read as a block: whole lines with their line ends, `count` of them, the first on
     * line `first`, as many as `maxBytes` and `maxLines` allow; `lineEnd` as
     * LineSource::peekLines says. Each line is a record or, in standard CSV, the lines hold
     * whole records whose quotes tell where they end (plainCsvRecordsPrefix); `spans` says
     * whether one of them spans lines. Empty when records cannot be read so here: next() then.
     * Valid until the next read.
     */
    QByteArrayView nextLines(qsizetype maxBytes, qint64 maxLines, qint64& first, qint64& count,
                             char& lineEnd, bool& spans) override;

    /** The line on which the record read last began. */
    qint64 line() const override { return m_startLine; }
    /** Whether it took more than one line. */
    bool spansLines() const override { return m_spans; }
    /**
     * The record as one piece: its line as read (UTF-8 or Windows-1252, see asUtf8) or, for a
     * record over several lines, its UTF-8 text with the line ends in its values as read. Empty
     * for a record over several lines that is too big to be joined: values() then.
     */
    QByteArrayView bytes() const override { return m_bytes; }
    /** Whether bytes() holds the whole record. */
    bool whole() const override { return m_whole; }
    /** The UTF-8 values of a record over several lines (ASCII separators); valid until next(). */
    const std::vector<QByteArrayView>& values() const override { return m_splitter.fields(); }
    void releaseRecord() override { m_lines.releaseLine(); }
    /** Records over several lines are joined up to this many bytes (the workers take them). */
    static constexpr qsizetype JoinBytes = qsizetype(64) << 10;

    LineSource& lines() { return m_lines; }

private:
    bool readSpanning(QByteArrayView first);

    LineSource& m_lines;
    QChar m_sep;
    bool m_standard;
    qint64 m_lineNumber = 0;
    qint64 m_startLine = 0;
    bool m_spans = false;
    bool m_whole = true;
    qsizetype m_joinBytes = JoinBytes;
    qint64 m_maxRecordChars = TextFileReader::MaxLineBytes;
    QByteArrayView m_bytes;
    QByteArray m_joined;
    QByteArray m_converted;
    CsvByteRecordSplitter m_splitter;
    CsvRecordSplitter m_textSplitter;
    QString m_text;
};

/**
 * The records of a block of lines that RecordCursor::nextLines gave, one by one, as next() gives
 * them: a record's bytes (its line as read or, for one over several lines, its UTF-8 text with
 * the line ends in its values as read), the line it begins on and whether it spans lines.
 * `spans` as nextLines said: without it, each line is a record.
 */
class BlockRecords {
public:
    BlockRecords(QByteArrayView block, qint64 firstLine, char lineEnd, bool spans)
        : m_block(block), m_line(firstLine), m_lineEnd(lineEnd), m_maySpan(spans) {}
    /** Goes to the next record; false when the block is used up. */
    bool next();
    QByteArrayView bytes() const { return m_bytes; }
    qint64 line() const { return m_startLine; }
    bool spansLines() const { return m_spans; }

private:
    /** Where the line at `at` stops; `next`: where the line after it begins. */
    qsizetype lineAt(qsizetype at, qsizetype& next) const;

    QByteArrayView m_block;
    qint64 m_line;
    char m_lineEnd;
    bool m_maySpan;
    qsizetype m_at = 0;
    qint64 m_startLine = 0;
    bool m_spans = false;
    QByteArrayView m_bytes;
    QByteArray m_joined;
    QByteArray m_converted;
};
