// SPDX-License-Identifier: MIT
#include "csv/csv_record.h"

#include "core/text_file.h"
#include "core/utf16_scan.h"
#include "csv/csv_split.h"

namespace {

/** A buffer grown beyond this by one big record is given back before the next record. */
constexpr qsizetype KeptBufferChars = qsizetype(1) << 20;

} // namespace

QString UnterminatedQuoteMessage(qint64 startLine) {
    return QStringLiteral("Unterminated quoted field in the record that starts on line %1.")
        .arg(startLine);
}

CsvRecordSplitter::CsvRecordSplitter(QChar separator)
    : m_sep(separator.unicode()), m_maxRecordChars(TextFileReader::MaxLineBytes) {}

bool CsvRecordSplitter::startRecord(QStringView line, qint64 lineNumber) {
    m_startLine = lineNumber;
    m_spans.clear();
    if (m_buffer.capacity() > KeptBufferChars)
        m_buffer = QString();
    else
        m_buffer.resize(0);
    return parse(line, 0, false);
}

bool CsvRecordSplitter::continueRecord(QStringView lineBreak, QStringView line) {
    if (!m_open)
        return startRecord(line, m_startLine + 1);
    if (m_buffer.size() + lineBreak.size() + line.size() > m_maxRecordChars)
        throw CsvError(QStringLiteral("The record that starts on line %1 is longer than %2")
                           .arg(m_startLine)
                           .arg(byteSizeText(m_maxRecordChars)));
    m_buffer.append(lineBreak);
    return parse(line, 0, true);
}

/*
 * Values stand as views into the line while they can. A value that cannot (it has a doubled
 * quote, text after its closing quote, or goes on past the line end) is built at the end of the
 * buffer; the values before it on the line move into the buffer first, so the one being built
 * always stays at its end and a line can be let go once it is read.
 */
bool CsvRecordSplitter::parse(QStringView line, qsizetype pos, bool inQuotes) {
    const char16_t* p = line.utf16();
    const qsizetype n = line.size();
    for (;;) {
        if (!inQuotes && (pos >= n || p[pos] != u'"')) {
            const qsizetype s = utf16scan::find(p, n, m_sep, pos);
            m_spans.push_back({false, pos, (s < 0 ? n : s) - pos});
            if (s < 0)
                break;
            pos = s + 1;
            continue;
        }

        // A quoted field; when inQuotes, it began on an earlier line and is the buffer's end.
        bool inBuffer = inQuotes;
        qsizetype bufferFrom = inQuotes ? m_openFrom : 0;
        qsizetype from = inQuotes ? pos : pos + 1; // the value's next characters in this line
        inQuotes = false;
        const auto toBuffer = [&] {
            if (inBuffer)
                return;
            moveLineSpansToBuffer(line);
            inBuffer = true;
            bufferFrom = m_buffer.size();
        };
        qsizetype quote;
        for (;;) {
            quote = utf16scan::find(p, n, u'"', from);
            if (quote < 0) {
                toBuffer();
                m_buffer.append(line.mid(from));
                m_openFrom = bufferFrom;
                m_open = true;
                return false;
            }
            if (quote + 1 < n && p[quote + 1] == u'"') {
                toBuffer();
                m_buffer.append(line.mid(from, quote + 1 - from));
                from = quote + 2;
                continue;
            }
            break;
        }
        const qsizetype s = utf16scan::find(p, n, m_sep, quote + 1);
        const qsizetype end = s < 0 ? n : s;
        if (!inBuffer && end == quote + 1) {
            m_spans.push_back({false, from, quote - from});
        } else {
            toBuffer();
            m_buffer.append(line.mid(from, quote - from));
            m_buffer.append(line.mid(quote + 1, end - quote - 1));
            m_spans.push_back({true, bufferFrom, m_buffer.size() - bufferFrom});
        }
        if (s < 0)
            break;
        pos = s + 1;
    }
    finish(line);
    return true;
}

void CsvRecordSplitter::moveLineSpansToBuffer(QStringView line) {
    for (Span& span : m_spans) {
        if (span.inBuffer)
            continue;
        const qsizetype at = m_buffer.size();
        m_buffer.append(line.mid(span.from, span.size));
        span = {true, at, span.size};
    }
}

void CsvRecordSplitter::finish(QStringView line) {
    m_open = false;
    const QStringView buffer(m_buffer);
    m_views.resize(m_spans.size());
    for (std::size_t i = 0; i < m_spans.size(); ++i) {
        const Span& span = m_spans[i];
        m_views[i] = (span.inBuffer ? buffer : line).mid(span.from, span.size);
    }
}

QStringList CsvRecordSplitter::fieldList() const {
    QStringList list;
    list.reserve(qsizetype(m_views.size()));
    for (QStringView v : m_views)
        list.append(v.toString());
    return list;
}

void CsvRecordSplitter::throwUnterminated() const {
    throw CsvError(UnterminatedQuoteMessage(m_startLine));
}

bool OccursOutsideQuotes(QStringView record, QChar c, QChar separator) {
    const char16_t* p = record.utf16();
    const qsizetype n = record.size();
    bool fieldStart = true;
    for (qsizetype i = 0; i < n;) {
        if (fieldStart && p[i] == u'"') {
            // Skip the quoted part, doubled quotes included.
            qsizetype quote = i;
            do {
                quote = utf16scan::find(p, n, u'"', quote + 1);
                if (quote < 0)
                    return false;
                if (quote + 1 < n && p[quote + 1] == u'"')
                    ++quote;
                else
                    break;
            } while (true);
            i = quote + 1;
            fieldStart = false;
            continue;
        }
        const QChar ch(p[i]);
        if (ch == c)
            return true;
        fieldStart = ch == separator || ch == u'\r' || ch == u'\n';
        ++i;
    }
    return false;
}

bool TextFileLines::nextLine(QString& line) {
    if (m_file.atEnd())
        return false;
    line = m_file.readLine();
    return true;
}

QStringView TextFileLines::lineEnd() {
    return m_file.lastLineEnd();
}

bool ListLines::nextLine(QString& line) {
    if (m_next >= m_lines.size())
        return false;
    line = m_lines.at(m_next++);
    return true;
}

CsvRecordReader::CsvRecordReader(CsvLineSource& lines, QChar separator, bool standard)
    : m_lines(lines), m_sep(separator),
      m_standard(standard), m_splitters{CsvRecordSplitter(separator),
                                        CsvRecordSplitter(separator)} {}

QStringList CsvRecordReader::fieldList() const {
    QStringList list;
    list.reserve(qsizetype(fields().size()));
    for (QStringView v : fields())
        list.append(v.toString());
    return list;
}

void CsvRecordReader::setMaxRecordChars(qint64 limit) {
    for (CsvRecordSplitter& splitter : m_splitters)
        splitter.setMaxRecordChars(limit);
}

bool CsvRecordReader::next() {
    const int next = m_standard ? 1 - m_current : 0;
    QString& line = m_line[next];
    if (!m_lines.nextLine(line))
        return false;
    ++m_lineNumber;
    if (m_keepText)
        m_text = line;
    if (!m_standard) {
        SplitCsvLineViews(line, m_plain, m_sep);
        return true;
    }
    CsvRecordSplitter& splitter = m_splitters[next];
    bool complete = splitter.startRecord(line, m_lineNumber);
    while (!complete) {
        // The line end is asked for before the next line is read: it belongs to the line before.
        const QStringView lineEnd = m_lines.lineEnd();
        if (lineEnd.isEmpty() || !m_lines.nextLine(line))
            splitter.throwUnterminated();
        ++m_lineNumber;
        if (m_keepText)
            m_text.append(lineEnd).append(line);
        complete = splitter.continueRecord(lineEnd, line);
    }
    m_current = next;
    return true;
}

CsvHeader ReadCsvHeader(CsvLineSource& lines, QChar separator, bool standard) {
    CsvRecordReader reader(lines, separator, standard);
    reader.keepText(true);
    CsvHeader header;
    if (!reader.next()) {
        header.names = QStringList{QString()};
        return header;
    }
    for (QStringView name : reader.fields())
        header.names.append(name.toString());
    header.text = reader.text();
    return header;
}
