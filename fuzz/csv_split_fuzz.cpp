// SPDX-License-Identifier: MIT
// Every cut of CSV records a run takes, on any lines and separator, against the record reader:
// the plain cut of text and of bytes, the standard splitter of bytes, and the quick cuts of a
// standard record, which must give the reader's values whenever they say they apply.
//
// Input: the first byte picks the separator. An ASCII byte is the separator itself; a byte
// from 0x80 on picks one of a few characters beyond ASCII, which only the cuts of text take.
// The rest is the CSV text, its lines ended by LF.
#include "core/text_file.h"
#include "csv/csv_record.h"
#include "csv/csv_split.h"
#include "csv/record_cursor.h"
#include "fuzz_input.h"

#include <iterator>
#include <vector>

namespace {

const char16_t WideSeparators[] = {u'\xE9', u'\xA7', u'\x20AC', u'\xFFFD', u'\x3001'};

/** Byte values and text values are the same texts. */
bool sameValues(const std::vector<QByteArrayView>& bytes, const std::vector<QStringView>& text) {
    if (bytes.size() != text.size())
        return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (QString::fromUtf8(bytes[i]) != text[i])
            return false;
    }
    return true;
}

/** The plain cut of one line: its forms agree, and it keeps the text of the values. */
void checkPlainCut(const QString& line, QByteArrayView utf8, QChar sep, bool byteSeparator) {
    QStringList fields{QStringLiteral("left over")};
    splitCsvLine(line, fields, sep);
    FUZZ_CHECK(!fields.isEmpty());
    std::vector<QStringView> views;
    splitCsvLineViews(line, views, sep);
    FUZZ_CHECK(qsizetype(views.size()) == fields.size());
    qsizetype total = 0;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        FUZZ_CHECK(views[std::size_t(i)] == fields[i]);
        total += fields[i].size();
    }
    // The cut drops separators and the quotes around quoted fields; a last field without its
    // closing quote drops its last character instead, two units when it lies beyond U+FFFF.
    FUZZ_CHECK(total <= line.size());
    FUZZ_CHECK(total + fields.size() - 1 + 2 * fields.size() + 1 >= line.size());
    if (byteSeparator) {
        std::vector<QByteArrayView> bytes;
        splitCsvLineBytes(utf8, bytes, char(sep.unicode()));
        FUZZ_CHECK(sameValues(bytes, views));
    }
}

/** The lines of the input as bytes, as a run reads them. */
class FuzzLines : public LineSource {
public:
    FuzzLines(const QList<QByteArray>& lines, bool lastEnded)
        : m_lines(lines), m_lastEnded(lastEnded) {}
    bool nextLine(QByteArrayView& line) override {
        if (m_next >= m_lines.size())
            return false;
        line = m_lines[m_next++];
        return true;
    }
    QByteArrayView lineEnd() override {
        return m_next < m_lines.size() || m_lastEnded ? QByteArrayView("\n", 1) : QByteArrayView();
    }

private:
    const QList<QByteArray>& m_lines;
    bool m_lastEnded;
    qsizetype m_next = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 64 * 1024)
        return 0;
    const bool byteSeparator = data[0] < 0x80;
    const QChar sep = byteSeparator ? QChar(char16_t(data[0]))
                                    : QChar(WideSeparators[data[0] % std::size(WideSeparators)]);
    const char sepByte = char(data[0]);

    // The lines as a run has them: bytes, turned into UTF-8 where they are not (a line that is
    // not UTF-8 reads as Windows-1252), and their text.
    QList<QByteArray> raw =
        QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)).split('\n');
    const bool lastEnded = raw.size() > 1 && raw.last().isEmpty();
    if (lastEnded)
        raw.removeLast();
    QList<QByteArray> utf8;
    QStringList text;
    for (const QByteArray& line : raw) {
        utf8.append(isValidUtf8(line.constData(), line.size())
                        ? line
                        : fromWindows1252(line.constData(), line.size()).toUtf8());
        text.append(QString::fromUtf8(utf8.last()));
    }

    for (qsizetype i = 0; i < raw.size(); ++i)
        checkPlainCut(text[i], utf8[i], sep, byteSeparator);

    // Standard records: the cursor as a run reads them (its joined text cut again, as a worker
    // does, and as text), and the byte splitter with the quick cuts on the same lines, record by
    // record.
    FuzzLines lines(raw, lastEnded);
    RecordCursor cursor(lines, sep, true);
    RecordCutter cutter(sep, true);
    CsvByteRecordSplitter bytes(sep);
    std::vector<QByteArrayView> cut;
    QByteArray built; // values with doubled quotes, for the quick cut
    QByteArray converted;
    qsizetype next = 0; // the line the next record begins on
    // Where the count of quotes says the records end (the workers' blocks): at the end of one of
    // the reader's records, with as many lines, and spanning lines as they do.
    const bool blocks = byteSeparator && sepByte != '"' && sepByte != '\r';
    qint64 blockLines = 0;
    bool blockSpans = false;
    qsizetype blockBytes = 0;
    if (blocks) {
        QByteArray whole = raw.join('\n');
        if (lastEnded)
            whole += '\n';
        blockBytes = plainCsvRecordsPrefix(whole, sepByte, '\n', blockLines, blockSpans);
        FUZZ_CHECK((blockBytes == 0) == (blockLines == 0));
        qsizetype bytesOfLines = 0;
        for (qint64 i = 0; i < blockLines; ++i)
            bytesOfLines += raw[i].size() + 1;
        FUZZ_CHECK(blockBytes == bytesOfLines);
    }
    bool spannedBefore = false; // a record before `next` spans lines
    for (;;) {
        if (blocks && next == blockLines && blockLines > 0)
            FUZZ_CHECK(blockSpans == spannedBefore);
        bool read = false, failed = false;
        try {
            read = cursor.next();
        } catch (const CsvError&) {
            failed = true;
        }
        if (!byteSeparator) {
            if (!read)
                break;
            const QString record = QString::fromUtf8(asUtf8(cursor.bytes(), converted));
            FUZZ_CHECK(!cutter.cutText(record, cursor.line()).empty());
            continue;
        }
        if (next == raw.size()) {
            FUZZ_CHECK(!read && !failed);
            break;
        }
        bool complete = bytes.startRecord(utf8[next], next + 1);
        FUZZ_CHECK(csvRecordEndsOnLine(utf8[next], sepByte) == complete);
        if (cutSimpleCsvRecord(utf8[next], sepByte, cut)) {
            FUZZ_CHECK(complete);
            FUZZ_CHECK(cut == bytes.fields());
        }
        if (cutSimpleCsvRecord(utf8[next], sepByte, cut, &built)) {
            FUZZ_CHECK(complete);
            FUZZ_CHECK(cut == bytes.fields());
        }
        // The run looks at a line before it is turned into UTF-8: a line of Windows-1252 has its
        // quotes and separators where its UTF-8 has them.
        FUZZ_CHECK(csvRecordEndsOnLine(raw[next], sepByte) == complete);
        if (cutSimpleCsvRecord(raw[next], sepByte, cut))
            FUZZ_CHECK(complete && cut.size() == bytes.fields().size());
        qsizetype last = next;
        while (!complete && last + 1 < raw.size()) {
            ++last;
            complete = bytes.continueRecord("\n", utf8[last]);
        }
        // A quoted field still open at the end of the input, whether its line has an end or not.
        FUZZ_CHECK(failed == !complete);
        if (failed)
            break;
        FUZZ_CHECK(read);
        FUZZ_CHECK(cursor.line() == next + 1);
        FUZZ_CHECK(cursor.spansLines() == (last != next));
        if (cursor.whole()) {
            const QByteArrayView record = asUtf8(cursor.bytes(), converted);
            FUZZ_CHECK(cutter.cut(record, cursor.line()) == bytes.fields());
            const QString text = QString::fromUtf8(record);
            FUZZ_CHECK(sameValues(bytes.fields(), cutter.cutText(text, cursor.line())));
        } else {
            FUZZ_CHECK(cursor.values() == bytes.fields());
        }
        spannedBefore = spannedBefore || last != next;
        // A block never ends inside a record.
        FUZZ_CHECK(!blocks || !(next < blockLines && last + 1 > blockLines));
        next = last + 1;
    }
    // Nor after where the reader stopped (the input's end or a quoted field left open).
    FUZZ_CHECK(!blocks || blockLines <= next);
    return 0;
}
