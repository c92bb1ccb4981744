// SPDX-License-Identifier: MIT
// The byte path of RecordExpander: a record read as UTF-8 becomes UTF-8 code without a detour
// through UTF-16, whenever the result is the same. It is the same when every text that is
// searched for is ASCII (so only ASCII letters fold, byte by byte), the record holds none of the
// few letters beyond ASCII that upper-case into ASCII (ı and ſ), no line break of the editor but
// CR and LF, and no value that could form a placeholder. Any other record takes the text path.
//
// The code goes out piece by piece (template text, values, replacements), so a huge value is
// never copied: quotes are doubled and find-and-replace rows applied while the pieces stream by.

#include "codegen/expansion.h"
#include "codegen/record_expander.h"
#include "core/byte_scan.h"
#include "core/editor_lines.h"
#include "core/text_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

namespace {

// A filtered value is decoded and encoded again. Characters below U+0800 (ASCII, the Latin,
// Greek and Cyrillic letters of most values) go through buffers that keep their room from value
// to value; anything else, and bytes that are no UTF-8, is left to Qt.

/** `utf8` as text into `text`. */
void decodeInto(QByteArrayView utf8, QString& text) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = begin + utf8.size();
    qsizetype units = 0;
    for (const unsigned char* p = begin; p < end; ++units) {
        if (*p < 0x80) {
            ++p;
        } else if (*p >= 0xC2 && *p <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            p += 2;
        } else {
            text = textOfUtf8(utf8);
            return;
        }
    }
    text.resize(units);
    char16_t* dst = reinterpret_cast<char16_t*>(text.data());
    for (const unsigned char* p = begin; p < end;) {
        if (*p < 0x80) {
            *dst++ = *p++;
        } else {
            *dst++ = char16_t((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        }
    }
}

/** `text` as UTF-8 into `utf8`. */
void encodeInto(QStringView text, QByteArray& utf8) {
    qsizetype bytes = 0;
    for (QChar c : text) {
        if (c.unicode() >= 0x800) {
            utf8 = text.toUtf8();
            return;
        }
        bytes += c.unicode() < 0x80 ? 1 : 2;
    }
    utf8.resize(bytes);
    auto* dst = reinterpret_cast<unsigned char*>(utf8.data());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *dst++ = static_cast<unsigned char>(u);
        } else {
            *dst++ = static_cast<unsigned char>(0xC0 | u >> 6);
            *dst++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
        }
    }
}

/** Find texts up to this length are searched in place; longer ones take the text path. */
constexpr qsizetype ShortFind = 64;
/** Any bound of a record's code beyond this is this. */
constexpr qsizetype MostBound = std::numeric_limits<qsizetype>::max() / 4;

int utf8Width(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

/**
 * The code units that some other unit of another UTF-8 width upper-cases to (Ɐ from ɐ, say):
 * a find text with one of them is left to the text path, as its matches need not have its
 * length in bytes.
 */
const std::vector<bool>& widthChangingTargets() {
    static const std::vector<bool> targets = [] {
        std::vector<bool> t(0x10000, false);
        for (char32_t u = 0; u < 0x10000; ++u) {
            if (u >= 0xD800 && u < 0xE000)
                continue;
            const char16_t upper = upperChar(char16_t(u));
            if (utf8Width(upper) != utf8Width(u))
                t[upper] = true;
        }
        return t;
    }();
    return targets;
}

/**
 * Whether the byte path finds the upper-cased find text `upper` as the text path does: each of
 * its characters is matched by characters of its own width in UTF-8, and it holds no lone
 * surrogate. ASCII letters fold into ASCII only from ASCII (records with ı or ſ take the text
 * path).
 */
bool foundInBytes(QStringView upper) {
    for (qsizetype i = 0; i < upper.size(); ++i) {
        const QChar c = upper[i];
        if (c.isHighSurrogate() && i + 1 < upper.size() && upper[i + 1].isLowSurrogate()) {
            ++i; // upper-cased as it is: only itself matches
            continue;
        }
        if (c.isSurrogate() || (c.unicode() >= 0x80 && widthChangingTargets()[c.unicode()]))
            return false;
    }
    return true;
}

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

/** Letters beyond ASCII that upper-case into it: ı (U+0131) and ſ (U+017F). */
bool foldsIntoAscii(QChar c) {
    return c.unicode() == 0x0131 || c.unicode() == 0x017F;
}

bool holdsAsciiFolding(QStringView text) {
    return std::any_of(text.begin(), text.end(), foldsIntoAscii);
}

using Breaks = Utf8Breaks;

/** Whether the sequence beyond ASCII at `i` is one that sends a record to the text path. */
bool sendsToText(const unsigned char* p, qsizetype n, qsizetype i) {
    const unsigned char b = p[i];
    const unsigned char b1 = i + 1 < n ? p[i + 1] : 0;
    const unsigned char b2 = i + 2 < n ? p[i + 2] : 0;
    return (b == 0xC4 && b1 == 0xB1) || (b == 0xC5 && b1 == 0xBF) ||
           (b == 0xE2 && b1 == 0x80 && b2 == 0xA9) ||
           (b == 0xEF && b1 == 0xB7 && (b2 == 0x90 || b2 == 0x91));
}

Breaks scanBreaks(QByteArrayView text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype n = text.size();
    Breaks found = Breaks::CrLfOnly;
    // Straight to each byte that needs a look: a line break or the lead byte of one of the
    // sequences of sendsToText.
    for (qsizetype i = 0;
         (i = bytescan::findAnyOf<'\r', '\n', 0xC4, 0xC5, 0xE2, 0xEF>(text.data(), n, i)) >= 0;
         ++i) {
        const unsigned char b = p[i];
        if (b == '\r') {
            if (i + 1 < n && p[i + 1] == '\n')
                ++i; // CR LF stays as it is
            else
                found = Breaks::Lone;
            continue;
        }
        if (b == '\n') {
            found = Breaks::Lone;
            continue;
        }
        if (sendsToText(p, n, i))
            return Breaks::Text;
    }
    return found;
}

} // namespace

std::optional<Utf8Breaks> lookAtUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    bool lone = false;
    bool text = false;
    // 64 bytes at a time. Most letters beyond ASCII take two bytes: a lead of those asks for
    // the continuation byte after it, and the window's continuation bytes must be exactly the
    // ones asked for. The rest (line breaks, longer sequences, the leads the rule rejects or
    // sendsToText looks at) is looked at one by one; what a longer sequence asks for is added.
    std::uint64_t asked = 0; // of the window, by the one before
    for (qsizetype at = 0; at < n; at += 64) {
        std::uint64_t bits[3];
        bytescan::utf8Bits64<'\r', '\n', 0xC0, 0xC1, 0xC4, 0xC5>(bytes.data(), n, at, 0xE0, bits);
        const std::uint64_t high = bits[0], continuation = bits[1], marked = bits[2];
        const std::uint64_t twoByteLeads = high & ~continuation & ~marked;
        std::uint64_t wanted = (twoByteLeads << 1) | asked;
        asked = twoByteLeads >> 63;
        for (std::uint64_t m = marked; m; m &= m - 1) {
            const int k = std::countr_zero(m);
            const qsizetype i = at + k;
            const unsigned char b = p[i];
            if (b == '\r' || b == '\n') {
                // A CR LF is one line break; any other CR or LF is a lone one.
                lone = lone ||
                       (b == '\r' ? i + 1 >= n || p[i + 1] != '\n' : i == 0 || p[i - 1] != '\r');
                continue;
            }
            const int length = utf8SequenceLength(p + i, p + n);
            if (length == 0)
                return std::nullopt;
            text = text || ((b == 0xC4 || b == 0xC5 || b >= 0xE2) && sendsToText(p, n, i));
            // Its continuation bytes, checked by the rule, in this window or the next.
            const std::uint64_t own = (std::uint64_t(1) << (length - 1)) - 1;
            if (k < 63)
                wanted |= own << (k + 1);
            asked |= own >> (63 - k);
        }
        if (continuation != wanted)
            return std::nullopt;
    }
    if (asked != 0)
        return std::nullopt; // a sequence cut off at the end
    return text ? Utf8Breaks::Text : lone ? Utf8Breaks::Lone : Utf8Breaks::CrLfOnly;
}

void EditorBreaksOut::append(QByteArrayView bytes) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\r' && *q != '\n')
            ++q;
        if (q > p) {
            breaks(m_crs);
            m_next.append(QByteArrayView(p, q - p));
        }
        if (q == end)
            break;
        if (*q == '\r') {
            ++m_crs;
        } else {
            breaks(std::max<qsizetype>(1, m_crs - 1));
        }
        p = q + 1;
    }
}

void EditorBreaksOut::breaks(qsizetype count) {
    m_crs = 0;
    for (; count > 0; --count)
        m_next.append(QByteArrayView("\r\n", 2));
}

void RecordExpander::prepareUtf8() {
    m_utf8 = !m_usesComputed && m_fast && m_sep.unicode() < 0x80 && isAscii(m_psUpper) &&
             !hasEditorBreak(m_prefixSuffix) && hasOnlyCrLfBreaks(m_template) &&
             !holdsAsciiFolding(m_template);
    for (const Row& row : m_rows) {
        m_utf8 = m_utf8 && row.find.size() <= ShortFind && foundInBytes(row.find.pattern()) &&
                 hasOnlyCrLfBreaks(row.find.pattern()) && hasOnlyCrLfBreaks(row.replacement) &&
                 !holdsAsciiFolding(row.replacement);
    }
    if (!m_utf8)
        return;
    // A byte of the record is in one value, which is put in at each of its field's slots, in
    // the longest form its slot's table gives any byte; an empty value as the table's text.
    qsizetype emptyBytes = 0;
    std::unordered_map<qsizetype, qsizetype> perByteOfField;
    qsizetype mostPerByte = 0;
    for (const Piece& piece : m_program.pieces) {
        m_pieceUtf8.push_back({m_fixedUtf8.size(), 0, piece.slot, 0, ByteRewrite::Copy::Plain});
        if (piece.slot >= 0) {
            const auto step = std::size_t(piece.slot);
            m_pieceUtf8.back().chain = m_program.chainOf[step];
            const ByteRewrite& rewrite = m_rewrites[std::size_t(m_pieceUtf8.back().chain)];
            m_pieceUtf8.back().copy = rewrite.copy;
            emptyBytes += rewrite.emptyText.size();
            const qsizetype field = m_fieldIndex[step];
            qsizetype perByte = rewrite.mostPerByte;
            if (m_wholeField[step]) {
                // What the filters can make of a value; CR and LF may be saved as two bytes.
                const auto [times, plus] = chainGrowth(m_program.chainOfField(step));
                perByte = 2 * times;
                emptyBytes += plus;
            }
            if (field >= 0)
                mostPerByte = std::max(mostPerByte, perByteOfField[field] += perByte);
            continue;
        }
        m_fixedUnits += piece.size;
        m_fixedUtf8 += QStringView(m_template).mid(piece.at, piece.size).toUtf8();
        m_pieceUtf8.back().size = m_fixedUtf8.size() - m_pieceUtf8.back().at;
    }
    m_fixedUtf8Bytes = m_fixedUtf8.size();
    m_fixedUtf8.append(16, '\0'); // bytescan::copyPadded reads up to 16 bytes on
    double growth = 1;            // how many times longer the rows can make a text
    for (const Row& row : m_rows) {
        m_rowsUtf8.push_back(
            {row.find.pattern().toUtf8(), row.replacement.toUtf8(), {}, {}, 0, 0, false});
        m_rowsUtf8.back().unicode = !isAscii(row.find.pattern());
        const qsizetype m = m_rowsUtf8.back().upperFind.size();
        const qsizetype r = m_rowsUtf8.back().replacement.size();
        if (r > m)
            growth *= double(r) / double(m);
    }
    // Each byte of the record in every slot of its field, rewritten into its longest form (and
    // each empty value's text); then every row that lengthens; then the line breaks around the
    // block and an empty line. Rounded up, so that the bound stays one.
    const double most = double(MostBound);
    const double fixedBytes = double(m_fixedUtf8Bytes + emptyBytes);
    m_boundFixed = qsizetype(std::min(std::ceil(fixedBytes * growth), most)) + 6;
    m_growth = growth;
    m_boundPerByte = qsizetype(std::min(std::ceil(double(mostPerByte) * growth), most));
    // Every block begins with the template's text before its first slot; when the first row's
    // find text is not in it, a match can only begin where its last bytes are.
    if (!m_rowsUtf8.empty()) {
        qsizetype leading = 0;
        for (const PieceUtf8& piece : m_pieceUtf8) {
            if (piece.slot >= 0)
                break;
            leading += piece.size;
        }
        RowUtf8& first = m_rowsUtf8.front();
        if (first.find(QByteArrayView(m_fixedUtf8).first(leading), 0) < 0)
            first.blockFrom = std::max<qsizetype>(0, leading - (first.upperFind.size() - 1));
    }
    m_psUpperBytes = m_psUpper.toLatin1();
    m_psFinder.upperFind = m_psUpperBytes;
    m_psQuote = m_psUpper.contains(QLatin1Char('\''));
    for (int c = 1; c < 0x80; ++c) {
        if (m_psUpper.contains(QLatin1Char(upperAscii(char(c))))) {
            m_psBytes.append(char(c));
            m_isPsByte[std::size_t(c)] = true;
        }
    }
    // Escaping and NULL may bring in bytes of the prefix/suffix that the record lacks.
    const auto holdsPs = [this](const QByteArray& text) {
        return std::any_of(text.begin(), text.end(),
                           [this](char c) { return m_isPsByte[static_cast<unsigned char>(c)]; });
    };
    for (const ByteRewrite& rewrite : m_rewrites) {
        std::array<bool, 256>& hasPs = m_rewriteHasPs.emplace_back();
        for (std::size_t b = 0; b < rewrite.to.size(); ++b) {
            hasPs[b] = rewrite.changes[b] && holdsPs(rewrite.to[b]);
            m_rewriteMakesPs = m_rewriteMakesPs || hasPs[b];
        }
        m_emptyHasPs.push_back(holdsPs(rewrite.emptyText));
        m_rewriteMakesPs = m_rewriteMakesPs || m_emptyHasPs.back();
    }
    // A filter may put in any text: each filtered value is looked at as it is put in.
    m_rewriteMakesPs = m_rewriteMakesPs || m_anyWhole;
}

void RecordExpander::streamPieces(Utf8CodeOut& out) {
    for (const PieceUtf8& piece : m_pieceUtf8) {
        if (piece.slot < 0)
            feedRow(0, QByteArrayView(m_fixedUtf8).sliced(piece.at, piece.size), out);
        else
            feedRewritten(m_valuesUtf8[std::size_t(piece.slot)],
                          m_rewrites[std::size_t(piece.chain)], out);
    }
    finishRows(out);
}

void RecordExpander::feedRewritten(QByteArrayView value, const ByteRewrite& rewrite,
                                   Utf8CodeOut& out) {
    if (value.isEmpty()) {
        feedRow(0, rewrite.emptyText, out);
        return;
    }
    switch (rewrite.copy) {
    case ByteRewrite::Copy::Plain:
        feedRow(0, value, out);
        return;
    case ByteRewrite::Copy::QuotesDoubled:
        feedValue(value, out);
        return;
    case ByteRewrite::Copy::Table:
        break;
    }
    // Piece by piece, so a huge value is never copied.
    rewrite.forEachPiece(value, [&](QByteArrayView piece) { feedRow(0, piece, out); });
}

/**
 * Where the upper-cased find text occurs in `text` from `from` on (matchesUpperAt); -1: nowhere.
 * An ASCII find text is looked for by its first and last bytes (a letter in either case), and
 * only the windows that have both are compared in full.
 */
qsizetype RecordExpander::RowUtf8::find(QByteArrayView text, qsizetype from) const {
    const char* t = text.data();
    const qsizetype n = text.size();
    const qsizetype m = upperFind.size();
    const char* p = upperFind.constData();
    const auto matchesAt = [&](qsizetype at) { return matchesUpperAt(t + at, p, m); };
    if (unicode) {
        for (qsizetype at = from; at + m <= n; ++at) {
            if (matchesAt(at))
                return at;
        }
        return -1;
    }
    // A letter's byte with 0x20 set is its lower case; other bytes are compared as they are.
    const auto caseBit = [](char c) -> char { return c >= 'A' && c <= 'Z' ? 0x20 : 0; };
    const char first = p[0];
    const char last = p[m - 1];
    return bytescan::findPair(t, n, from, m - 1, char(first | caseBit(first)), caseBit(first),
                              char(last | caseBit(last)), caseBit(last), matchesAt);
}

namespace {

/** The sum of `weight` over the bytes of `text`. */
qint64 weighed(QByteArrayView text, const std::array<unsigned char, 256>& weight) {
    qint64 total = 0;
    for (char c : text)
        total += weight[static_cast<unsigned char>(c)];
    return total;
}

} // namespace

qsizetype RecordExpander::utf8CodeBoundOfValues() const {
    qint64 bytes = m_fixedUtf8Bytes;
    for (const PieceUtf8& piece : m_pieceUtf8) {
        if (piece.slot < 0)
            continue;
        const QByteArrayView value = m_valuesUtf8[std::size_t(piece.slot)];
        const ByteRewrite& rewrite = m_rewrites[std::size_t(piece.chain)];
        // Copied as they are or with quotes doubled, no byte becomes more than two (a line
        // break saved as CR LF, a doubled quote): a bound without a look at each byte.
        bytes += value.isEmpty() ? rewrite.emptyText.size()
                 : rewrite.copy == ByteRewrite::Copy::Plain ||
                         rewrite.copy == ByteRewrite::Copy::QuotesDoubled
                     ? 2 * qint64(value.size())
                     : weighed(value, rewrite.weight);
    }
    return qsizetype(std::min(std::ceil(double(bytes) * m_growth), double(MostBound))) + 6;
}

qsizetype RecordExpander::utf8CodeBound(qsizetype recordBytes) const {
    // Asked for every record: the linear bound's parts were worked out in prepareUtf8.
    if (m_allKept)
        return m_allKept->utf8CodeBound(recordBytes);
    if (m_boundPerByte > 0 && recordBytes > (MostBound - m_boundFixed) / m_boundPerByte)
        return MostBound;
    return m_boundFixed + m_boundPerByte * recordBytes;
}

/*
 * A first look, in bytes, at whether a value could take part in a placeholder (see
 * valueMayFormPlaceholder): every pattern begins and ends with the prefix/suffix, so such a value
 * holds the prefix/suffix, ends with a piece of its start or starts with a piece of its end. An
 * e-mail address next to "@@" does none of these.
 */
bool RecordExpander::mayTouchPlaceholder(QByteArrayView v) const {
    const QByteArray& ps = m_psUpperBytes;
    const qsizetype n = ps.size();
    if (m_psFinder.find(v, 0) >= 0)
        return true;
    const auto sameFolded = [](QByteArrayView text, QByteArrayView upper) {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (upperAscii(text[i]) != upper[i])
                return false;
        return true;
    };
    for (qsizetype k = 1; k < n && k <= v.size(); ++k) {
        if (sameFolded(v.last(k), QByteArrayView(ps).first(k)) ||
            sameFolded(v.first(k), QByteArrayView(ps).last(k)))
            return true;
    }
    return false;
}

/*
 * The rows as a chain of streams: row r takes the bytes that row r-1 gives and hands its own
 * on; after the last row they go to `out`. A row holds back the last bytes it was fed (fewer
 * than its find text) while they may still begin a match; finishRows lets them go at the end of
 * the block. Matches are found left to right and never overlap, as replacing in the whole block.
 */
void RecordExpander::feedRow(std::size_t r, QByteArrayView bytes, Utf8CodeOut& out) {
    if (bytes.isEmpty())
        return;
    if (r == m_rowsUtf8.size()) {
        out.append(bytes);
        return;
    }
    RowUtf8& row = m_rowsUtf8[r];
    const qsizetype m = row.upperFind.size();
    if (row.held.isEmpty()) {
        scanRow(r, bytes, out);
        return;
    }
    const qsizetype held = row.held.size();
    row.scratch.resize(0);
    row.scratch.append(row.held);
    row.held.resize(0);
    if (bytes.size() <= 4 * m + 256) {
        row.scratch.append(bytes.data(), bytes.size());
        scanRow(r, row.scratch, out);
        return;
    }
    // A long piece: only the matches that begin in the held bytes are looked for in a copy.
    row.scratch.append(bytes.data(), m - 1);
    const QByteArrayView joined(row.scratch);
    qsizetype pos = 0;
    for (;;) {
        const qsizetype hit = row.find(joined, pos);
        if (hit < 0 || hit >= held)
            break;
        feedRow(r + 1, joined.sliced(pos, hit - pos), out);
        feedRow(r + 1, row.replacement, out);
        ++row.matches;
        pos = hit + m;
    }
    if (pos < held) {
        feedRow(r + 1, joined.sliced(pos, held - pos), out);
        pos = held;
    }
    scanRow(r, bytes.sliced(pos - held), out);
}

void RecordExpander::scanRow(std::size_t r, QByteArrayView bytes, Utf8CodeOut& out, bool whole) {
    RowUtf8& row = m_rowsUtf8[r];
    const qsizetype m = row.upperFind.size();
    qsizetype pos = 0;
    for (qsizetype hit; (hit = row.find(bytes, pos)) >= 0;) {
        feedRow(r + 1, bytes.sliced(pos, hit - pos), out);
        feedRow(r + 1, row.replacement, out);
        ++row.matches;
        pos = hit + m;
    }
    // Unless `bytes` are all there is, the last of them may begin a match with the next ones.
    const qsizetype keepFrom = whole ? bytes.size() : std::max(pos, bytes.size() - (m - 1));
    feedRow(r + 1, bytes.sliced(pos, keepFrom - pos), out);
    if (keepFrom == bytes.size())
        return;
    // `bytes` may be this row's scratch, never its held bytes.
    row.held.append(bytes.data() + keepFrom, bytes.size() - keepFrom);
}

void RecordExpander::finishRows(Utf8CodeOut& out) {
    for (std::size_t r = 0; r < m_rowsUtf8.size(); ++r) {
        RowUtf8& row = m_rowsUtf8[r];
        if (row.held.isEmpty())
            continue;
        // Moved out of the way: what is fed on may be held again by the rows after this one.
        row.scratch.resize(0);
        std::swap(row.scratch, row.held);
        feedRow(r + 1, row.scratch, out);
    }
}

void RecordExpander::feedValue(QByteArrayView value, Utf8CodeOut& out) {
    // Quotes doubled on the way: the value is never copied.
    const char* p = value.data();
    const char* end = p + value.size();
    while (p < end) {
        const void* hit = std::memchr(p, '\'', std::size_t(end - p));
        const char* upTo = hit ? static_cast<const char*>(hit) + 1 : end;
        feedRow(0, QByteArrayView(p, upTo - p), out);
        if (hit)
            feedRow(0, QByteArrayView("'", 1), out);
        p = upTo;
    }
}

namespace {

/** Takes code and drops it: the rows run over a record only to count their matches. */
class DroppedCode final : public Utf8CodeOut {
public:
    void append(QByteArrayView) override {}
    bool atLineStart() const override { return true; }
};

} // namespace

qint64 RecordExpander::recordUnitsUtf8(bool oneLine, QByteArrayView line,
                                       const std::vector<QByteArrayView>& split) {
    if (oneLine)
        return utf16UnitsOfUtf8(line);
    qint64 units = 0;
    for (QByteArrayView value : split)
        units += utf16UnitsOfUtf8(value);
    return units;
}

/*
 * The size limit as the text path applies it, in UTF-16 code units: the block with its values
 * put in, then the block after each find-and-replace row, must stay within the limit. The
 * block's size is counted from the values; the rows' effect by running them over the record
 * once, counting their matches, with the code dropped. Only for huge records.
 */
void RecordExpander::checkLimitUtf8(bool oneLine, QByteArrayView line,
                                    const std::vector<QByteArrayView>& split, qint64 lineNumber) {
    const qint64 limit = codeLimitFor(recordUnitsUtf8(oneLine, line, split));
    qint64 size = m_fixedUnits;
    for (const PieceUtf8& piece : m_pieceUtf8) {
        if (piece.slot < 0)
            continue;
        const QByteArrayView value = m_valuesUtf8[std::size_t(piece.slot)];
        const ByteRewrite& rewrite = m_rewrites[std::size_t(piece.chain)];
        if (value.isEmpty()) {
            size += rewrite.emptyUnits;
            continue;
        }
        size += utf16UnitsOfUtf8(value);
        if (rewrite.copy != ByteRewrite::Copy::Plain) {
            for (char c : value)
                size += rewrite.extraUnits[static_cast<unsigned char>(c)];
        }
    }
    const auto refuse = [&](RecordTooLargeError::Cause cause, int row) {
        tooLarge(cause, row, qsizetype(std::min<qint64>(limit, MostBound)), lineNumber);
    };
    if (size > limit)
        refuse(RecordTooLargeError::Cause::Values, 0);
    const bool anyLonger = std::any_of(m_rows.begin(), m_rows.end(), [](const Row& row) {
        return row.replacement.size() > row.find.size();
    });
    if (!anyLonger)
        return; // the rows only make it shorter
    for (RowUtf8& row : m_rowsUtf8)
        row.matches = 0;
    DroppedCode dropped;
    streamPieces(dropped);
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const Row& row = m_rows[r];
        size += m_rowsUtf8[r].matches * (row.replacement.size() - row.find.size());
        if (size > limit)
            refuse(RecordTooLargeError::Cause::Row, row.number);
    }
}

Utf8Breaks RecordExpander::lookAtValuesUtf8(const std::vector<QByteArrayView>& split, bool oneLine,
                                            QByteArrayView line,
                                            std::optional<Utf8Breaks> lineBreaks,
                                            qsizetype& recordBytes) {
    recordBytes = line.size();
    Breaks breaks = Breaks::CrLfOnly;
    if (!oneLine) {
        recordBytes = 0;
        for (QByteArrayView value : split) {
            recordBytes += value.size();
            breaks = std::max(breaks, scanBreaks(value));
        }
    } else {
        breaks = lineBreaks ? *lineBreaks : scanBreaks(line);
        // A value cut between CR and LF (an unclosed quote loses its value's last character)
        // holds a lone CR that its line does not.
        if (breaks == Breaks::CrLfOnly &&
            std::any_of(split.begin(), split.end(),
                        [](QByteArrayView v) { return v.endsWith('\r'); }))
            breaks = Breaks::Lone;
    }
    return breaks;
}

Utf8Breaks RecordExpander::filterWholeValuesUtf8(const std::vector<QByteArrayView>& split,
                                                 bool oneLine, QByteArrayView line,
                                                 qsizetype recordBytes, qint64 lineNumber) {
    const std::size_t count = m_fieldIndex.size();
    Breaks breaks = Breaks::CrLfOnly;
    // A filter is defined on text: the value is decoded, filtered and encoded again.
    m_filteredUtf8.resize(count);
    m_utf8Buffers.resize(count);
    // A UTF-8 record has at least a third as many UTF-16 code units as bytes.
    const qsizetype lowLimit = codeLimitFor(recordBytes / 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (!m_wholeField[i])
            continue;
        QByteArrayView onUtf8;
        // Each field has buffers of its own, so a value made in them stays until the next
        // record. No line break the value's own bytes did not have.
        if (m_wholeField[i] == WholeOnUtf8 &&
            applyChainUtf8(m_program.chainOfField(i), m_valuesUtf8[i], m_utf8Buffers[i], onUtf8,
                           lowLimit)) {
            m_valuesUtf8[i] = onUtf8;
            continue;
        }
        decodeInto(m_valuesUtf8[i], m_decodedValue);
        QStringView put;
        try {
            put = filtered(i, m_decodedValue, m_filterBuffers, lowLimit, lineNumber);
        } catch (const RecordTooLargeError&) {
            // Refused by the lowest limit the record can have: now by its own, as the text
            // path measures it.
            const qsizetype limit = codeLimitFor(recordUnitsUtf8(oneLine, line, split));
            if (limit == lowLimit)
                throw;
            put = filtered(i, m_decodedValue, m_filterBuffers, limit, lineNumber);
        }
        encodeInto(put, m_filteredUtf8[i]);
        m_valuesUtf8[i] = m_filteredUtf8[i];
        breaks = std::max(breaks, scanBreaks(m_filteredUtf8[i]));
    }
    return breaks;
}

bool RecordExpander::valueMayFormPlaceholderUtf8(bool oneLine, QByteArrayView line) {
    const std::size_t count = m_fieldIndex.size();
    // A value that could form a placeholder takes the text path; one that merely holds a
    // character of the prefix/suffix (an e-mail address, say) is looked at as text first.
    bool marks = m_rewriteMakesPs || (!oneLine && !m_psBytes.isEmpty());
    for (char c : m_psBytes) {
        marks = marks || (!line.isEmpty() &&
                          std::memchr(line.data(), c, std::size_t(line.size())) != nullptr);
    }
    const auto mayFormPlaceholder = [&](std::size_t i) {
        const QByteArrayView value = m_valuesUtf8[i];
        const ByteRewrite& rewrite = m_rewrites[std::size_t(m_program.chainOf[i])];
        QByteArrayView put = value;
        // The value as it is put in; doubled quotes alone matter only to a prefix/suffix that
        // holds one.
        if ((value.isEmpty() && !rewrite.emptyText.isEmpty()) ||
            ((rewrite.copy != ByteRewrite::Copy::QuotesDoubled || m_psQuote) &&
             rewrite.rewritesAny(value))) {
            rewrite.rewriteInto(value, m_doubledUtf8);
            put = m_doubledUtf8;
        }
        if (!mayTouchPlaceholder(put))
            return false;
        m_decodedValue = textOfUtf8(put);
        return valueMayFormPlaceholder(m_decodedValue);
    };
    const auto inLine = [&](QByteArrayView value) {
        return value.isEmpty() ||
               (value.data() >= line.data() && value.data() + value.size() <= line.end());
    };
    if (marks && !m_rewriteMakesPs && oneLine && m_psBytes.size() == 1 && count <= 64 &&
        std::all_of(m_valuesUtf8.begin(), m_valuesUtf8.end(), inLine)) {
        // The values are pieces of the line: those that hold the one byte of the prefix/suffix
        // are found where the line holds it (an e-mail address, say), each looked at once.
        std::uint64_t seen = 0;
        const char* end = line.end();
        for (const char* at = line.data();
             (at = static_cast<const char*>(std::memchr(at, m_psBytes[0], std::size_t(end - at))));
             ++at) {
            for (std::size_t i = 0; i < count; ++i) {
                const QByteArrayView value = m_valuesUtf8[i];
                if ((seen >> i & 1) || at < value.data() || at >= value.end())
                    continue;
                seen |= std::uint64_t(1) << i;
                if (mayFormPlaceholder(i))
                    return true;
            }
            if (at + 1 == end)
                break;
        }
    } else {
        for (std::size_t i = 0; i < count && marks; ++i) {
            const QByteArrayView value = m_valuesUtf8[i];
            const auto chain = std::size_t(m_program.chainOf[i]);
            const std::array<bool, 256>& rewriteHasPs = m_rewriteHasPs[chain];
            const bool holdsPs = std::any_of(value.begin(), value.end(), [&](char c) {
                const auto b = static_cast<unsigned char>(c);
                return m_isPsByte[b] || rewriteHasPs[b];
            });
            if ((holdsPs || (value.isEmpty() && m_emptyHasPs[chain])) && mayFormPlaceholder(i))
                return true;
        }
    }
    return false;
}

void RecordExpander::writeSmallBlock(qsizetype size, QByteArrayView after, Utf8CodeOut& out) {
    // A small block: built first; each row then replaces in all of it at once, from one
    // buffer into the other, and the code goes out in one piece.
    // Sized for the most it can take (line breaks after it included), filled, then cut to
    // what it got; 16 bytes more, as the padded copies write and read.
    if (m_blockUtf8.size() < size + 16)
        m_blockUtf8.resize(std::max(size + 16, 2 * m_blockUtf8.size()));
    char* const block = m_blockUtf8.data();
    char* dst = block;
    const char* fixed = m_fixedUtf8.constData();
    for (const PieceUtf8& piece : m_pieceUtf8) {
        if (piece.slot < 0) {
            dst = bytescan::copyPadded(fixed + piece.at, piece.size, dst);
            continue;
        }
        // Quotes doubled, the usual case, without a look at the table.
        const QByteArrayView value = m_valuesUtf8[std::size_t(piece.slot)];
        dst = piece.copy == ByteRewrite::Copy::QuotesDoubled && !value.isEmpty()
                  ? copyDoubledPadded(value, dst)
                  : m_rewrites[std::size_t(piece.chain)].copyTo(value, dst);
    }
    char* code = block;
    qsizetype codeSize = dst - block;
    std::size_t into = 0;
    for (const RowUtf8& row : m_rowsUtf8) {
        const QByteArrayView text(code, codeSize);
        // Only the first row sees the block as it was built.
        qsizetype hit = row.find(text, code == block ? row.blockFrom : 0);
        if (hit < 0)
            continue;
        const qsizetype m = row.upperFind.size();
        const qsizetype r = row.replacement.size();
        const qsizetype most = codeSize + (r > m ? (codeSize / m) * (r - m) : 0) + 4;
        QByteArray& buffer = m_rowBlocks[into];
        if (buffer.size() < most)
            buffer.resize(std::max(most, 2 * buffer.size()));
        char* o = buffer.data();
        qsizetype pos = 0;
        do {
            std::memcpy(o, code + pos, std::size_t(hit - pos));
            o += hit - pos;
            if (r > 0)
                std::memcpy(o, row.replacement.constData(), std::size_t(r));
            o += r;
            pos = hit + m;
            hit = row.find(text, pos);
        } while (hit >= 0);
        std::memcpy(o, code + pos, std::size_t(codeSize - pos));
        o += codeSize - pos;
        code = buffer.data();
        codeSize = o - code;
        into ^= 1;
    }
    // Every buffer kept room for them; four bytes at once, of which `after` are kept.
    std::memcpy(code + codeSize, "\r\n\r\n", 4);
    out.append(QByteArrayView(code, codeSize + after.size()));
}

bool RecordExpander::expandUtf8(const std::vector<QByteArrayView>& split, bool oneLine,
                                QByteArrayView line, Utf8CodeOut& codeOut, qint64 lineNumber,
                                std::optional<Utf8Breaks> lineBreaks) {
    if (!m_utf8)
        return false;
    if (m_conditions) {
        RecordExpander& variant = variantFor(split, lineNumber);
        if (variant.m_writesNothing) {
            m_lastLoneBreaks = false;
            return true;
        }
        const bool done = variant.expandUtf8(split, oneLine, line, codeOut, lineNumber, lineBreaks);
        m_lastLoneBreaks = variant.m_lastLoneBreaks;
        return done;
    }
    const std::size_t count = m_fieldIndex.size();
    m_valuesUtf8.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const qsizetype index = m_fieldIndex[i];
        m_valuesUtf8[i] = index >= 0 && std::size_t(index) < split.size()
                              ? split[std::size_t(index)]
                              : QByteArrayView();
    }
    qsizetype recordBytes = 0;
    Breaks breaks = lookAtValuesUtf8(split, oneLine, line, lineBreaks, recordBytes);
    if (breaks == Breaks::Text)
        return false;
    if (m_anyWhole) {
        breaks =
            std::max(breaks, filterWholeValuesUtf8(split, oneLine, line, recordBytes, lineNumber));
        if (breaks == Breaks::Text)
            return false;
    }

    if (valueMayFormPlaceholderUtf8(oneLine, line))
        return false;
    // The code's size in bytes is at least its size in UTF-16 code units, and a UTF-8 record
    // has at least a third as many units as bytes: within this bound the text path would not
    // refuse the record either. Mostly the bound settles it; past it the code is measured.
    const qsizetype limit = codeLimitFor(recordBytes / 3);
    qsizetype size = utf8CodeBound(recordBytes);
    // A loose bound (escaping, many slots) is made close from the values, so that an ordinary
    // record is still built as a small block. Filtered values are measured as they are.
    if (m_anyWhole || size >= m_utf8StreamBytes || size > limit)
        size = m_anyWhole ? utf8CodeBoundOfValues() : std::min(size, utf8CodeBoundOfValues());
    if (size > limit)
        checkLimitUtf8(oneLine, line, split, lineNumber);

    // A value's lone CR or LF: the record's code is saved as the editor saves it.
    std::optional<EditorBreaksOut> editorBreaks;
    m_lastLoneBreaks = breaks == Breaks::Lone;
    if (breaks == Breaks::Lone && m_editorBreaks)
        editorBreaks.emplace(codeOut);
    Utf8CodeOut& out = editorBreaks ? static_cast<Utf8CodeOut&>(*editorBreaks) : codeOut;
    // As appendOutputLine: the block and CR LF after a line break, otherwise CR LF and the block.
    const bool atLineStart = out.atLineStart();
    if (!atLineStart)
        out.append(QByteArrayView("\r\n", 2));
    // The line breaks after the block, as the record's code ends.
    const QByteArrayView after =
        QByteArrayView("\r\n\r\n", 4)
            .first((atLineStart ? 2 : 0) + (m_options.emptyLineAfter ? 2 : 0));
    if (size < m_utf8StreamBytes) {
        writeSmallBlock(size, after, out);
    } else {
        streamPieces(out);
        out.append(after);
    }
    if (editorBreaks)
        editorBreaks->finish();
    return true;
}
