// SPDX-License-Identifier: MIT
#pragma once

#include "core/app_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

/** A quoted field still open when the input ends. */
class CsvError : public AppError {
public:
    using AppError::AppError;
};

/** "Unterminated quoted field in the record that starts on line N." */
QString unterminatedQuoteMessage(qint64 startLine);

/** The texts a record splitter works on: UTF-16 text, or bytes of UTF-8 text. */
template <class Char> struct CsvText;
template <> struct CsvText<char16_t> {
    using View = QStringView;
    using Buffer = QString;
};
template <> struct CsvText<char> {
    using View = QByteArrayView;
    using Buffer = QByteArray;
};

/**
 * Cuts standard CSV records (RFC 4180) into values, fed one line at a time.
 *
 * A field that starts with a double quote is quoted: it ends at the next quote that is not
 * doubled, and inside it the separator and line breaks are ordinary characters and "" is one
 * quote. Text between the closing quote and the next separator stays in the value as it is; in
 * a field that does not start with a quote, a quote is an ordinary character. A record ends at
 * a line end outside quotes, so it may span several lines.
 *
 * Memory: the values of the current record and nothing else. Values are views into the line
 * fed last where possible; the parts of a record that span lines are kept in one buffer, given
 * back when a big record is followed by another.
 *
 * Char is char16_t for text, or char for UTF-8 bytes (the separator must then be ASCII).
 */
template <class Char> class BasicCsvRecordSplitter {
public:
    using View = typename CsvText<Char>::View;
    using Buffer = typename CsvText<Char>::Buffer;

    explicit BasicCsvRecordSplitter(QChar separator);

    /**
     * Starts a record with `line` (without its line end), line number `lineNumber` of the input.
     * Returns true when the line completes the record; false while a quoted field is open, and
     * then the next call is continueRecord.
     */
    bool startRecord(View line, qint64 lineNumber);

    /**
     * Goes on with an open record: `lineBreak` is the line end that ended the line fed before
     * (it becomes part of the value as it was read), `line` the next line. Returns as
     * startRecord.
     */
    bool continueRecord(View lineBreak, View line);

    /**
     * The values of the record completed last, in order (at least one). They view the last
     * line fed and an inner buffer: valid until the next call, as long as that line lives.
     */
    const std::vector<View>& fields() const { return m_views; }
    /** The line on which the current record began. */
    qint64 startLine() const { return m_startLine; }

    /** Throws the error for a record whose quoted field is still open at the end of the input. */
    [[noreturn]] void throwUnterminated() const;

    /**
     * A record that grows beyond this many characters (bytes) over several lines ends the
     * reading with an error: a stray quote must not pull a whole big file into memory. Default:
     * the line limit of text files.
     */
    void setMaxRecordChars(qint64 limit) { m_maxRecordChars = limit; }

private:
    struct Span {
        bool inBuffer;
        qsizetype from;
        qsizetype size;
    };
    bool parse(View line, qsizetype pos, bool inQuotes);
    void moveLineSpansToBuffer(View line);
    void finish(View line);
    /** The buffer's length in characters of text (UTF-16 code units). */
    qint64 bufferUnits();

    Char m_sep;
    bool m_open = false;
    qsizetype m_openFrom = 0; // where the open value starts in the buffer
    qint64 m_maxRecordChars;
    qint64 m_startLine = 0;
    Buffer m_buffer; // values, or parts of values, that do not stand as they are in one line
    qsizetype m_countedChars = 0; // of the buffer, counted in m_countedUnits
    qint64 m_countedUnits = 0;
    std::vector<Span> m_spans;
    std::vector<View> m_views;
};

using CsvRecordSplitter = BasicCsvRecordSplitter<char16_t>;
/** The same cut of UTF-8 records, as bytes. */
using CsvByteRecordSplitter = BasicCsvRecordSplitter<char>;

/**
 * Whether a standard CSV record that begins with `line` (UTF-8 or another encoding that keeps
 * ASCII as it is) ends on it, as CsvByteRecordSplitter::startRecord tells, without cutting it:
 * no quoted field is left open at its end. `sep` is ASCII.
 */
bool csvRecordEndsOnLine(QByteArrayView line, char sep);

/**
 * The start of `text` (whole lines, each ended as `lineEnd` says: LF with a CR before it
 * belonging to the line end, or CR with an LF after it belonging to it) that holds whole
 * standard CSV records with plain quoting, found from the count of quotes alone: every quote
 * opens a field right after a separator, a quote or a line end, or closes one right before
 * them, so that a record ends at each line end after an even number of quotes. The start ends
 * before the first quote that does not, at a record's end; 0 when no record ends before it.
 * `lines`: how many lines that start holds; `spans`: whether a record in it spans lines. `sep`
 * is ASCII and neither a quote, CR nor LF.
 */
qsizetype plainCsvRecordsPrefix(QByteArrayView text, char sep, char lineEnd, qint64& lines,
                                bool& spans);

/**
 * Cuts a standard CSV record that stands on `line` alone (its line breaks, if any, inside
 * quoted values) as CsvByteRecordSplitter would, when every quoted field ends with its closing
 * quote right before a separator or the line's end. Without `built`, also only when no quoted
 * field holds a doubled quote; with it, such values are built in its bytes, which are written
 * over (it stays as long as the values are used). False for any other line (`values` then holds
 * anything); the splitter cuts those.
 */
bool cutSimpleCsvRecord(QByteArrayView line, char sep, std::vector<QByteArrayView>& values,
                        QByteArray* built = nullptr);

/** The header record: the field names and the record's text as it was read. */
struct CsvHeader {
    QStringList names;
    QString text;
};

/**
 * Whether `c` occurs outside quoted fields of `record`, the text of one record read by the
 * standard rule with `separator` (the line breaks of its values included).
 */
bool occursOutsideQuotes(QStringView record, QChar c, QChar separator);
