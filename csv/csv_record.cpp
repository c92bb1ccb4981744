// SPDX-License-Identifier: MIT
#include "csv/csv_record.h"

#include "core/byte_scan.h"
#include "core/simd.h"
#include "core/text_file.h"
#include "core/utf16_scan.h"
#include "csv/csv_split.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

/** A buffer grown beyond this by one big record is given back before the next record. */
constexpr qsizetype KeptBufferChars = qsizetype(1) << 20;

qsizetype findIn(const char16_t* p, qsizetype n, char16_t c, qsizetype from) {
    return utf16scan::find(p, n, c, from);
}

qsizetype findIn(const char* p, qsizetype n, char c, qsizetype from) {
    return bytescan::find(p, n, c, from);
}

/**
 * The rule of a quoted field: it ends at the first double quote after its opening one that is
 * not doubled ("" inside it is one quote). Its closing quote, for a field whose text begins at
 * `from`; -1 when it is still open at the end of `p`.
 */
template <class Char> qsizetype closingQuote(const Char* p, qsizetype n, qsizetype from) {
    qsizetype quote = findIn(p, n, Char('"'), from);
    while (quote >= 0 && quote + 1 < n && p[quote + 1] == Char('"'))
        quote = findIn(p, n, Char('"'), quote + 2);
    return quote;
}

/**
 * Where the double quotes (and the separators) of a line are, 64 bytes at a time: the quick looks
 * go from mark to mark, with no scan started per field (most fields are a few bytes).
 */
template <bool WithSeparators> class LineMarks {
public:
    LineMarks(QByteArrayView line, char sep) : m_p(line.data()), m_n(line.size()), m_sep(sep) {}
    /** The first separator from `from` on; -1: none. */
    qsizetype separator(qsizetype from) requires WithSeparators { return first<true>(from); }
    /** The first double quote from `from` on; -1: none. */
    qsizetype quote(qsizetype from) { return first<false>(from); }
    /** The closing quote of a quoted field whose text begins at `from` (closingQuote's rule). */
    qsizetype closingQuote(qsizetype from) {
        qsizetype q = quote(from);
        while (q >= 0 && q + 1 < m_n && m_p[q + 1] == '"')
            q = quote(q + 2);
        return q;
    }

private:
    static constexpr qsizetype Window = 64;

    template <bool Separators> [[gnu::always_inline]] qsizetype first(qsizetype from) {
        while (from < m_n) {
            if (from - m_base >= Window || from < m_base) [[unlikely]]
                load(from);
            const std::uint64_t marks = (Separators ? m_seps : m_quotes) >> (from - m_base);
            if (marks)
                return from + std::countr_zero(marks);
            from = m_base + Window;
        }
        return -1;
    }
    [[gnu::noinline]] void load(qsizetype at) {
        m_base = at;
        if constexpr (WithSeparators) {
            std::uint64_t bits[2];
            bytescan::equalBits64(m_p, m_n, at, {'"', m_sep}, bits);
            m_quotes = bits[0];
            m_seps = bits[1];
        } else {
            std::uint64_t bits[1];
            bytescan::equalBits64(m_p, m_n, at, {'"'}, bits);
            m_quotes = bits[0];
        }
    }

    const char* m_p;
    qsizetype m_n;
    char m_sep;
    qsizetype m_base = -2 * Window; // nothing loaded yet
    std::uint64_t m_seps = 0;
    std::uint64_t m_quotes = 0;
};

qint64 unitsOf(QStringView v) {
    return v.size();
}

qint64 unitsOf(QByteArrayView v) {
    return utf16UnitsOfUtf8(v);
}

} // namespace

QString unterminatedQuoteMessage(qint64 startLine) {
    return QStringLiteral("Unterminated quoted field in the record that starts on line %1.")
        .arg(startLine);
}

template <class Char>
BasicCsvRecordSplitter<Char>::BasicCsvRecordSplitter(QChar separator)
    : m_sep(Char(separator.unicode())), m_maxRecordChars(TextFileReader::MaxLineBytes) {}

template <class Char> bool BasicCsvRecordSplitter<Char>::startRecord(View line, qint64 lineNumber) {
    m_startLine = lineNumber;
    m_spans.clear();
    m_countedChars = m_countedUnits = 0;
    if (m_buffer.capacity() > KeptBufferChars)
        m_buffer = Buffer();
    else
        m_buffer.resize(0);
    return parse(line, 0, false);
}

template <class Char> qint64 BasicCsvRecordSplitter<Char>::bufferUnits() {
    // The buffer only grows within a record: what was counted stays counted.
    if (m_countedChars > m_buffer.size())
        m_countedChars = m_countedUnits = 0;
    m_countedUnits += unitsOf(View(m_buffer).sliced(m_countedChars));
    m_countedChars = m_buffer.size();
    return m_countedUnits;
}

template <class Char> bool BasicCsvRecordSplitter<Char>::continueRecord(View lineBreak, View line) {
    if (!m_open)
        return startRecord(line, m_startLine + 1);
    // Counted in characters of text (UTF-16 code units); bytes are never fewer, so only past
    // the limit in bytes are the characters counted.
    if (m_buffer.size() + lineBreak.size() + line.size() > m_maxRecordChars &&
        bufferUnits() + unitsOf(lineBreak) + unitsOf(line) > m_maxRecordChars)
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
template <class Char>
bool BasicCsvRecordSplitter<Char>::parse(View line, qsizetype pos, bool inQuotes) {
    const Char* p = reinterpret_cast<const Char*>(line.data());
    const qsizetype n = line.size();
    for (;;) {
        if (!inQuotes && (pos >= n || p[pos] != Char('"'))) {
            const qsizetype s = findIn(p, n, m_sep, pos);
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
            inBuffer = true;
            bufferFrom = m_buffer.size();
        };
        qsizetype quote;
        for (;;) {
            quote = findIn(p, n, Char('"'), from);
            if (quote < 0) {
                // The record goes on past this line, which may then be let go: the values that
                // stand in it move into the buffer, before the open one, which stays its end.
                // A value built so far on this line is no longer than the line.
                const bool anyInLine = std::any_of(m_spans.begin(), m_spans.end(),
                                                   [](const Span& span) { return !span.inBuffer; });
                if (anyInLine) {
                    Buffer built;
                    if (inBuffer) {
                        built = m_buffer.sliced(bufferFrom);
                        m_buffer.truncate(bufferFrom);
                    }
                    moveLineSpansToBuffer(line);
                    bufferFrom = m_buffer.size();
                    m_buffer.append(built);
                    inBuffer = true;
                }
                toBuffer();
                m_buffer.append(line.sliced(from));
                m_openFrom = bufferFrom;
                m_open = true;
                return false;
            }
            if (quote + 1 < n && p[quote + 1] == Char('"')) {
                toBuffer();
                m_buffer.append(line.sliced(from, quote + 1 - from));
                from = quote + 2;
                continue;
            }
            break;
        }
        const qsizetype s = findIn(p, n, m_sep, quote + 1);
        const qsizetype end = s < 0 ? n : s;
        if (!inBuffer && end == quote + 1) {
            m_spans.push_back({false, from, quote - from});
        } else {
            toBuffer();
            m_buffer.append(line.sliced(from, quote - from));
            m_buffer.append(line.sliced(quote + 1, end - quote - 1));
            m_spans.push_back({true, bufferFrom, m_buffer.size() - bufferFrom});
        }
        if (s < 0)
            break;
        pos = s + 1;
    }
    finish(line);
    return true;
}

template <class Char> void BasicCsvRecordSplitter<Char>::moveLineSpansToBuffer(View line) {
    for (Span& span : m_spans) {
        if (span.inBuffer)
            continue;
        const qsizetype at = m_buffer.size();
        m_buffer.append(line.sliced(span.from, span.size));
        span = {true, at, span.size};
    }
}

template <class Char> void BasicCsvRecordSplitter<Char>::finish(View line) {
    m_open = false;
    const View buffer(m_buffer);
    m_views.resize(m_spans.size());
    for (std::size_t i = 0; i < m_spans.size(); ++i) {
        const Span& span = m_spans[i];
        m_views[i] = (span.inBuffer ? buffer : line).sliced(span.from, span.size);
    }
}

template <class Char> void BasicCsvRecordSplitter<Char>::throwUnterminated() const {
    throw CsvError(unterminatedQuoteMessage(m_startLine));
}

template class BasicCsvRecordSplitter<char16_t>;
template class BasicCsvRecordSplitter<char>;

bool occursOutsideQuotes(QStringView record, QChar c, QChar separator) {
    const char16_t* p = record.utf16();
    const qsizetype n = record.size();
    bool fieldStart = true;
    for (qsizetype i = 0; i < n;) {
        if (fieldStart && p[i] == u'"') {
            // Skip the quoted part, doubled quotes included.
            const qsizetype quote = closingQuote(p, n, i + 1);
            if (quote < 0)
                return false;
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

namespace {

/** csvRecordEndsOnLine field by field: for the double quote as separator. */
bool endsOnLineFieldByField(QByteArrayView line, char sep) {
    const char* p = line.data();
    const qsizetype n = line.size();
    qsizetype pos = 0; // where a field begins
    for (;;) {
        qsizetype after = pos; // where the field's separator is looked for
        if (pos < n && p[pos] == '"') {
            // A quoted field: up to its closing quote, then to the separator.
            const qsizetype quote = closingQuote(p, n, pos + 1);
            if (quote < 0)
                return false;
            after = quote + 1;
        }
        const qsizetype s = bytescan::find(p, n, sep, after);
        if (s < 0)
            return true;
        pos = s + 1;
    }
}

} // namespace

bool csvRecordEndsOnLine(QByteArrayView line, char sep) {
    if (sep == '"')
        return endsOnLineFieldByField(line, sep);
    const char* p = line.data();
    LineMarks<false> marks(line, sep);
    // Only quotes matter: one opens a quoted field where a field begins (at the line's start or
    // right after a separator, as no quoted field is open there), anywhere else it is text. So
    // the look goes from quote to quote, not from field to field.
    qsizetype from = 0;
    for (;;) {
        qsizetype quote = marks.quote(from);
        if (quote < 0)
            return true;
        if (quote > 0 && p[quote - 1] != sep) {
            from = quote + 1;
            continue;
        }
        quote = marks.closingQuote(quote + 1);
        if (quote < 0)
            return false;
        from = quote + 1;
    }
}

namespace {

/** `bits` one place up, the top bit of the block before (`carry`) coming in at the bottom. */
inline std::uint64_t upOne(std::uint64_t bits, std::uint64_t carry) {
    return (bits << 1) | (carry >> 63);
}

/** Bit k set where an odd number of the bits 0..k of `bits` are set. */
inline std::uint64_t prefixXor(std::uint64_t bits) {
    for (int shift = 1; shift < 64; shift *= 2)
        bits ^= bits << shift;
    return bits;
}

/**
 * The quotes of a 64-byte window, and the rule a quoted field keeps to: a quote opens a field
 * right after a field's start or doubles the quote before it, and after a closing quote comes a
 * separator, a quote or a line end.
 */
struct WindowQuotes {
    std::uint64_t in = 0;      // bit k: byte k is inside quotes, or opens them
    std::uint64_t opening = 0; // the quotes that open, the second of a doubled one too
    std::uint64_t closing = 0;
    std::uint64_t afterCloser = 0; // the bytes right after a closing quote

    WindowQuotes() = default;
    /** Of the window whose quotes are `q`, after the window `before`. */
    WindowQuotes(std::uint64_t q, const WindowQuotes& before)
        : in(prefixXor(q) ^ (before.in >> 63 ? ~std::uint64_t(0) : 0)), opening(q & in),
          closing(q & ~in), afterCloser(upOne(closing, before.closing)) {}

    /**
     * The quotes out of place, where fields start after `fieldStarts` (`fieldStartsBefore`: of
     * the window before) and a closing quote may be followed by `mayFollow`.
     */
    std::uint64_t wrong(std::uint64_t fieldStarts, std::uint64_t fieldStartsBefore,
                        std::uint64_t mayFollow) const {
        return (opening & ~upOne(fieldStarts, fieldStartsBefore)) | (afterCloser & ~mayFollow);
    }
};

} // namespace

qsizetype plainCsvRecordsPrefix(QByteArrayView text, char sep, char lineEnd, qint64& lines,
                                bool& spans) {
    const bool lf = lineEnd == '\n';
    const char* p = text.data();
    const qsizetype n = text.size();
    lines = 0;
    spans = false;
    bool insideBefore = false; // a line end inside quotes in the blocks before
    qsizetype prefix = 0;
    // What the block before leaves: its top bits, and whether a quoted field is open.
    WindowQuotes before;
    std::uint64_t fieldStartBefore = ~std::uint64_t(0), crAfterCloser = 0, cr = 0;
    qint64 linesBefore = 0;
    for (qsizetype at = 0; at < n; at += 64) {
        std::uint64_t b[4];
        bytescan::equalBits64(p, n, at, {'"', sep, '\r', '\n'}, b);
        const std::uint64_t q = b[0], s = b[1], r = b[2], l = b[3];
        const WindowQuotes quotes(q, before);
        const std::uint64_t in = quotes.in;
        // A field begins after a separator, a quote (a doubled one) or a line end: in a CR
        // file an LF right after a CR belongs to it, a lone LF is text.
        const std::uint64_t lineStart = lf ? l : r | (l & upOne(r, cr));
        const std::uint64_t fieldStart = s | q | lineStart;
        // In an LF file a CR after a closing quote must be part of a CR LF.
        const std::uint64_t crNext = quotes.afterCloser & r & (lf ? ~std::uint64_t(0) : 0);
        std::uint64_t wrong = quotes.wrong(fieldStart, fieldStartBefore, s | q | (lf ? l | r : r)) |
                              (upOne(crNext, crAfterCloser) & ~l);
        const std::uint64_t lineEnds = lf ? l : r;
        std::uint64_t usable = lineEnds & ~in;
        if (wrong) {
            const int first = std::countr_zero(wrong);
            usable &= first == 0 ? 0 : ~std::uint64_t(0) >> (64 - first);
        }
        if (usable) {
            const int last = 63 - std::countl_zero(usable);
            const std::uint64_t upToLast = ~std::uint64_t(0) >> (63 - last);
            prefix = at + last + 1;
            lines = linesBefore + bytescan::bitCount(lineEnds & upToLast);
            spans = insideBefore || (lineEnds & in & upToLast) != 0;
        }
        if (wrong)
            break;
        linesBefore += bytescan::bitCount(lineEnds);
        insideBefore = insideBefore || (lineEnds & in) != 0;
        before = quotes;
        fieldStartBefore = fieldStart;
        crAfterCloser = crNext;
        cr = r;
    }
    // In a CR file an LF right after the last CR belongs to its line end.
    if (!lf && prefix > 0 && prefix < n && p[prefix] == '\n')
        ++prefix;
    return prefix;
}

namespace {

/** Bits `from` (at most 64) and up. */
inline std::uint64_t bitsFrom(qsizetype from) {
    return from >= 64 ? 0 : ~std::uint64_t(0) << from;
}

/** The value of a quoted field in [start, end) with doubled quotes, built at `room + size`. */
[[gnu::noinline]] QByteArrayView buildDoubled(const char* p, qsizetype start, qsizetype end,
                                              char* room, qsizetype& size) {
    const qsizetype at = size;
    const qsizetype closing = end - 1;
    // Runs up to each first quote of a doubled one, which is kept; the second is left out.
    for (qsizetype from = start + 1; from < closing;) {
        const qsizetype quote = bytescan::find(p, closing, '"', from);
        const qsizetype run = (quote < 0 ? closing : quote + 1) - from;
        std::memcpy(room + size, p + from, std::size_t(run));
        size += run;
        from += run + 1;
    }
    return QByteArrayView(room + at, size - at);
}

/**
 * The field in [start, end) as the next value: a view of the line or, when it holds a doubled
 * quote, built in `room` (none: false).
 */
[[gnu::always_inline]] inline bool putField(const char* p, qsizetype start, qsizetype end,
                                            bool quoted, bool doubled,
                                            std::vector<QByteArrayView>& values, char* room,
                                            qsizetype& builtSize) {
    if (doubled) [[unlikely]] {
        if (!room)
            return false;
        values.push_back(buildDoubled(p, start, end, room, builtSize));
        return true;
    }
    values.emplace_back(p + start + quoted, end - start - 2 * qsizetype(quoted));
    return true;
}

/**
 * cutSimpleCsvRecord from the line's masks, 64 bytes at a time, for a line whose quotes are all
 * where a quoted field puts them (as plainCsvRecordsPrefix takes them): the fields end at the
 * separators outside quotes, a quoted field's value lies between its first and last byte, and one
 * that holds a doubled quote is built in `room` (none: false). False for any other line, which
 * the field-by-field cut then takes. `sep` is not the quote.
 */
bool cutByMasks(QByteArrayView line, char sep, std::vector<QByteArrayView>& values, char* room) {
    const char* p = line.data();
    const qsizetype n = line.size();
    qsizetype builtSize = 0;
    WindowQuotes before;
    std::uint64_t startsBefore = ~std::uint64_t(0) >> 63 << 63; // the line's start
    std::uint64_t separatorsBefore = startsBefore;
    qsizetype fieldStart = 0;
    bool doubledSeen = false; // in the open field, in the windows before
    for (qsizetype at = 0; at < n; at += 64) {
        std::uint64_t b[2];
        bytescan::equalBits64(p, n, at, {'"', sep}, b);
        const std::uint64_t q = b[0], s = b[1];
        const WindowQuotes quotes(q, before);
        // Fields start after a separator or the line's start; past the line's end is its end.
        if (quotes.wrong(s | q, startsBefore, s | q | bitsFrom(n - at)))
            return false;
        const std::uint64_t separators = s & ~quotes.in;
        // The second quote of each doubled one: an opening quote that begins no field.
        const std::uint64_t doubled = quotes.opening & ~upOne(separators, separatorsBefore);
        for (std::uint64_t ends = separators; ends; ends &= ends - 1) {
            const qsizetype end = at + std::countr_zero(ends);
            const std::uint64_t here =
                doubled & bitsFrom(std::max<qsizetype>(fieldStart - at, 0)) & ~bitsFrom(end - at);
            // The field's first byte is in the line: at worst the separator.
            const bool quoted = (p[fieldStart] == '"') & (fieldStart < end);
            if (!putField(p, fieldStart, end, quoted, doubledSeen || here != 0, values, room,
                          builtSize))
                return false;
            doubledSeen = false;
            fieldStart = end + 1;
        }
        doubledSeen =
            doubledSeen || (doubled & bitsFrom(std::max<qsizetype>(fieldStart - at, 0))) != 0;
        before = quotes;
        startsBefore = s | q;
        separatorsBefore = separators;
    }
    if (before.in >> 63)
        return false; // a quoted field still open
    const bool quoted = fieldStart < n && p[fieldStart] == '"';
    return putField(p, fieldStart, n, quoted, doubledSeen, values, room, builtSize);
}

} // namespace

bool cutSimpleCsvRecord(QByteArrayView line, char sep, std::vector<QByteArrayView>& values,
                        QByteArray* built) {
    values.clear();
    const char* p = line.data();
    const qsizetype n = line.size();
    // Built values are never longer than the line: the room is there once, none of them moves.
    // Written by hand, as they are many and short; `builtSize` is what is written.
    char* room = nullptr;
    qsizetype builtSize = 0;
    if (built) {
        if (built->capacity() > KeptBufferChars && n <= KeptBufferChars)
            *built = QByteArray();
        if (built->size() < n)
            built->resize(std::max(n, qsizetype(256)));
        room = built->data();
    }
    if (sep != '"' && cutByMasks(line, sep, values, room))
        return true;
    values.clear();
    LineMarks<true> marks(line, sep);
    qsizetype start = 0; // of the field being cut
    for (;;) {
        if (start < n && p[start] == '"') {
            // Simple when its first quote after the opening one closes it right before a
            // separator or the line's end: text after the closing one makes the splitter build
            // the value. A quote right after a quote is doubled even when the separator is the
            // quote itself: the splitter looks for "" first.
            qsizetype quote = marks.quote(start + 1);
            if (quote < 0)
                return false;
            if (quote + 1 < n && p[quote + 1] == '"' && built && sep != '"') {
                // Doubled quotes: the value is its runs between them, each with one quote.
                const qsizetype at = builtSize;
                qsizetype from = start + 1;
                while (quote >= 0 && quote + 1 < n && p[quote + 1] == '"') {
                    std::memcpy(room + builtSize, p + from, std::size_t(quote + 1 - from));
                    builtSize += quote + 1 - from;
                    from = quote + 2;
                    quote = marks.quote(from);
                }
                if (quote < 0 || (quote + 1 < n && p[quote + 1] != sep))
                    return false;
                std::memcpy(room + builtSize, p + from, std::size_t(quote - from));
                builtSize += quote - from;
                values.emplace_back(room + at, builtSize - at);
            } else {
                if (quote + 1 < n && (p[quote + 1] != sep || sep == '"'))
                    return false;
                values.push_back(line.sliced(start + 1, quote - start - 1));
            }
            if (quote + 1 == n)
                return true;
            start = quote + 2;
            continue;
        }
        const qsizetype s = marks.separator(start);
        if (s < 0) {
            values.push_back(line.sliced(start));
            return true;
        }
        values.push_back(line.sliced(start, s - start));
        start = s + 1;
    }
}
