// SPDX-License-Identifier: MIT
#include "csv/record_cursor.h"

#include "core/byte_scan.h"
#include "core/text_file.h"
#include "csv/csv_split.h"

#include <limits>

// Turns the lines of a LineSource into records, one at a time through RecordCursor or as blocks
// that BlockRecords divides again by counting quotes. A record that ends on its own line is handed
// on uncut, for RecordCutter to split later. One that goes on past its line is fed to a splitter
// line by line and, while small enough, also joined into one piece. Each line is taken as UTF-8 or
// Windows-1252 on its own. The cursor's views point into buffers that the next read reuses.
QByteArrayView asUtf8(QByteArrayView bytes, QByteArray& converted) {
    if (isValidUtf8(bytes.data(), bytes.size()))
        return bytes;
    converted = fromWindows1252(bytes.data(), bytes.size()).toUtf8();
    return converted;
}

namespace {

bool holdsQuote(QByteArrayView line) {
    return bytescan::find(line.data(), line.size(), '"', 0) >= 0;
}

} // namespace

RecordCutter::RecordCutter(QChar separator, bool standard)
    : m_sep(separator), m_standard(standard), m_bytes(separator.unicode() < 0x80),
      m_splitter(separator), m_textSplitter(separator) {}

const std::vector<QByteArrayView>& RecordCutter::cut(QByteArrayView record, qint64 line) {
    // Keeps just the low byte of the separator, so bytes() must hold before this is called: U+2502
    // would become 0x02.
    const char sep = char(m_sep.unicode());
    // Without a quote there is nothing to unquote, so the plain split serves standard CSV too.
    if (!m_standard || !holdsQuote(record)) {
        splitCsvLineBytes(record, m_values, sep);
        return m_values;
    }
    if (cutSimpleCsvRecord(record, sep, m_values, &m_built))
        return m_values;
    // The line breaks of a record over several lines are inside its quoted values.
    m_splitter.startRecord(record, line);
    return m_splitter.fields();
}

const std::vector<QStringView>& RecordCutter::cutText(QStringView record, qint64 line) {
    if (!m_standard) {
        splitCsvLineViews(record, m_textValues, m_sep);
        return m_textValues;
    }
    m_textSplitter.startRecord(record, line);
    return m_textSplitter.fields();
}

RecordCursor::RecordCursor(LineSource& lines, QChar separator, bool standard)
    : m_lines(lines), m_sep(separator), m_standard(standard), m_splitter(m_sep),
      m_textSplitter(m_sep) {}

std::unique_ptr<RecordSource> LineSource::records(QChar separator, bool standard) {
    return std::make_unique<RecordCursor>(*this, separator, standard);
}

// The splitters check the limit as a record grows; the copy kept here lets nextLines refuse blocks
// larger than it, where no splitter counts.
void RecordCursor::setMaxRecordChars(qint64 limit) {
    m_maxRecordChars = limit;
    m_splitter.setMaxRecordChars(limit);
    m_textSplitter.setMaxRecordChars(limit);
}

CsvHeader RecordCursor::readHeader() {
    CsvHeader header;
    // The header is joined whatever its size: its text is looked at.
    m_joinBytes = std::numeric_limits<qsizetype>::max();
    const bool any = next();
    m_joinBytes = JoinBytes;
    if (!any) {
        header.names = QStringList{QString()};
        return header;
    }
    QByteArray converted;
    header.text = textOfUtf8(asUtf8(m_bytes, converted));
    RecordCutter cutter(m_sep, m_standard);
    // The views end with the cutter or its text, so each name is copied.
    for (QStringView v : cutter.cutText(header.text, m_startLine))
        header.names.append(v.toString());
    return header;
}

bool RecordCursor::next() {
    QByteArrayView line;
    if (!m_lines.nextLine(line))
        return false;
    m_startLine = ++m_lineNumber;
    m_spans = false;
    m_whole = true;
    m_bytes = line;
    if (!m_standard || !holdsQuote(line))
        return true;
    if (m_sep.unicode() < 0x80) {
        if (csvRecordEndsOnLine(line, char(m_sep.unicode())))
            return true;
    } else {
        m_text = textOfUtf8(asUtf8(line, m_converted));
        // When the record stays open, m_textSplitter keeps what it has begun and readSpanning
        // continues it; the byte splitter is started only there.
        if (m_textSplitter.startRecord(m_text, m_startLine))
            return true;
    }
    return readSpanning(line);
}

QByteArrayView RecordCursor::nextLines(qsizetype maxBytes, qint64 maxLines, qint64& first,
                                       qint64& count, char& lineEnd, bool& spans) {
    count = 0;
    spans = false;
    // The cast may lose bits, but `sep` is used only for standard CSV, which returns just below
    // for a separator beyond ASCII.
    const char sep = char(m_sep.unicode());
    // Standard records are found by the count of their quotes, where it tells their ends.
    if (m_standard && (m_sep.unicode() >= 0x80 || sep == '"' || sep == '\r' || sep == '\n' ||
                       maxBytes > m_maxRecordChars))
        return {};
    qint64 lines = 0;
    QByteArrayView block = m_lines.peekLines(maxBytes, maxLines, lines, lineEnd);
    if (lines == 0)
        return {};
    if (m_standard) {
        block = block.first(plainCsvRecordsPrefix(block, sep, lineEnd, lines, spans));
        if (block.isEmpty())
            return {};
    }
    // Peeking moved nothing, so lines after the last whole record stay unread for the next call.
    // With m_lineNumber 1 and three lines taken, `first` is 2 and m_lineNumber becomes 4.
    m_lines.takeLines(block.size(), lines);
    count = lines;
    first = m_lineNumber + 1;
    m_lineNumber += count;
    m_startLine = m_lineNumber;
    m_spans = false;
    m_whole = true;
    m_bytes = QByteArrayView();
    return block;
}

bool RecordCursor::readSpanning(QByteArrayView first) {
    m_spans = true;
    const bool bytes = m_sep.unicode() < 0x80;
    QByteArrayView utf8 = asUtf8(first, m_converted);
    // A huge record is not copied whole: its values are cut here as it is read.
    m_whole = !bytes || utf8.size() <= m_joinBytes;
    m_joined.resize(0);
    // A buffer that grew past JoinBytes, as a long header can make it, is given back when this
    // record is not joined.
    if (m_whole)
        m_joined.append(utf8);
    else if (m_joined.capacity() > JoinBytes)
        m_joined = QByteArray();
    if (bytes)
        m_splitter.startRecord(utf8, m_startLine);
    bool complete = false;
    while (!complete) {
        // The line end is asked for before the next line is read: it belongs to the line before.
        const QByteArrayView lineEnd = m_lines.lineEnd();
        QByteArrayView line;
        if (lineEnd.isEmpty() || !m_lines.nextLine(line)) {
            if (bytes)
                m_splitter.throwUnterminated();
            m_textSplitter.throwUnterminated();
        }
        ++m_lineNumber;
        utf8 = asUtf8(line, m_converted);
        if (bytes) {
            complete = m_splitter.continueRecord(lineEnd, utf8);
            // With 65,000 bytes joined, a 2-byte line end and a line of 600 make 65,602, over the
            // usual 65,536: the joined text is dropped for good and values() holds the record.
            if (m_whole && m_joined.size() + lineEnd.size() + utf8.size() > m_joinBytes) {
                m_whole = false;
                m_joined.resize(0);
            }
        } else {
            // Text records stay joined at any size, because values() reads the byte splitter
            // alone.
            m_text = textOfUtf8(utf8);
            complete = m_textSplitter.continueRecord(QString::fromLatin1(lineEnd), m_text);
        }
        if (m_whole)
            m_joined.append(lineEnd).append(utf8);
    }
    m_bytes = m_whole ? QByteArrayView(m_joined) : QByteArrayView();
    return true;
}

// In "a\r\nb" from 0, either kind of line end gives stop 1 and next 3. A last line without a line
// end gives next = size + 1, which ends the callers' loops.
qsizetype BlockRecords::lineAt(qsizetype at, qsizetype& next) const {
    const char* p = m_block.data();
    const qsizetype size = m_block.size();
    qsizetype stop = bytescan::find(p, size, m_lineEnd, at);
    if (stop < 0)
        stop = size;
    next = stop + 1;
    if (m_lineEnd == '\n' && stop > at && p[stop - 1] == '\r')
        --stop; // the CR of a CR LF
    else if (m_lineEnd == '\r' && next < size && p[next] == '\n')
        ++next; // the LF of a CR LF
    return stop;
}

bool BlockRecords::next() {
    const char* p = m_block.data();
    const qsizetype size = m_block.size();
    if (m_at >= size)
        return false;
    const qsizetype start = m_at;
    m_startLine = m_line;
    // A standard record goes on over the next line while its quotes are odd: the block holds
    // only records whose quotes tell their ends.
    qsizetype stop = 0;
    qint64 quotes = 0;
    do {
        qsizetype next = 0;
        stop = lineAt(m_at, next);
        if (m_maySpan) {
            qint64 here = 0;
            bytescan::afterNth(p + m_at, stop - m_at, '"', size, here);
            quotes += here;
        }
        ++m_line;
        m_at = next;
    } while (quotes % 2 != 0 && m_at < size);
    m_bytes = QByteArrayView(p + start, stop - start);
    m_spans = m_line - m_startLine > 1;
    // Checked as one piece first, since line ends are ASCII and valid text as a whole means valid
    // lines.
    if (m_spans && !isValidUtf8(m_bytes.data(), m_bytes.size())) {
        // Each line is UTF-8 or Windows-1252 on its own, as the cursor reads it.
        m_joined.resize(0);
        for (qsizetype from = start; from < stop;) {
            qsizetype next = 0;
            const qsizetype end = lineAt(from, next);
            m_joined += asUtf8(QByteArrayView(p + from, end - from), m_converted);
            // Inner line ends are copied as read; on the last line `end` equals `stop`, so nothing
            // is added.
            m_joined += QByteArrayView(p + end, std::min(next, stop) - end);
            from = next;
        }
        m_bytes = m_joined;
    }
    return true;
}
