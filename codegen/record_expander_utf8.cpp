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
#include "core/byte_scan.h"
#include "core/editor_lines.h"
#include "core/simd.h"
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

/** Find texts up to this length are searched in place; longer ones take the text path. */
constexpr qsizetype ShortFind = 64;
/** Any bound of a record's code beyond this is this. */
constexpr qsizetype MostBound = std::numeric_limits<qsizetype>::max() / 4;

inline char foldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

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

/**
 * The high bit of each byte of `word` that equals b; bytes above a match may be marked too, so
 * only the lowest mark is sure.
 */
inline std::uint64_t bytesEqual(std::uint64_t word, unsigned char b) {
    const std::uint64_t x = word ^ (0x0101010101010101u * b);
    return (x - 0x0101010101010101u) & ~x & 0x8080808080808080u;
}

/** What a UTF-8 text holds that matters to the byte path. */
enum class Breaks {
    CrLfOnly, // no line break but CR LF
    Lone,     // also a lone CR or LF, which the editor makes a line break of its own
    Text,     // U+2029, U+FDD0, U+FDD1 or a letter that upper-cases into ASCII: the text path
};

/** Whether one of the 8 bytes at `p` is the first of a sequence that scanBreaks looks at. */
inline bool anyMattersBeyondAscii(const unsigned char* p) {
    static constexpr auto matters = [] {
        std::array<bool, 256> table{};
        for (unsigned char b : {0xC4, 0xC5, 0xE2, 0xEF})
            table[b] = true;
        return table;
    }();
    return matters[p[0]] | matters[p[1]] | matters[p[2]] | matters[p[3]] | matters[p[4]] |
           matters[p[5]] | matters[p[6]] | matters[p[7]];
}

Breaks scanBreaks(QByteArrayView text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype n = text.size();
    Breaks found = Breaks::CrLfOnly;
    for (qsizetype i = 0; i < n; ++i) {
#if QUELBRIX_SSE2
        // Sixteen bytes at a time, straight to the first that needs a look.
        if (n >= 16) {
            const auto marks = [](const char* at) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
                const auto is = [&v](unsigned char b) {
                    return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(b)));
                };
                return unsigned(
                    _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_or_si128(is('\r'), is('\n')),
                                                                _mm_or_si128(is(0xC4), is(0xC5))),
                                                   _mm_or_si128(is(0xE2), is(0xEF)))));
            };
            for (; i < n; i += 16) {
                const unsigned mask = bytescan::blockMask(text.data(), n, i, marks);
                if (mask) {
                    i += std::countr_zero(mask);
                    break;
                }
            }
        }
#endif
        // Most text is plain: skip eight bytes at a time, and straight to the first byte that
        // needs a look in a word that holds one.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            const std::uint64_t high = word & 0x8080808080808080u;
            const std::uint64_t marked = high | bytesEqual(word, '\r') | bytesEqual(word, '\n');
            if (marked == high && high && !anyMattersBeyondAscii(p + i)) {
                i += 8; // letters beyond ASCII, none of which matters here
                continue;
            }
            if (marked) {
                if constexpr (std::endian::native == std::endian::little)
                    i += std::countr_zero(marked) / 8;
                break;
            }
            i += 8;
        }
        if (i >= n)
            break;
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
        if (b < 0xC4)
            continue;
        const unsigned char b1 = i + 1 < n ? p[i + 1] : 0;
        const unsigned char b2 = i + 2 < n ? p[i + 2] : 0;
        if ((b == 0xC4 && b1 == 0xB1) || (b == 0xC5 && b1 == 0xBF) ||
            (b == 0xE2 && b1 == 0x80 && b2 == 0xA9) ||
            (b == 0xEF && b1 == 0xB7 && (b2 == 0x90 || b2 == 0x91)))
            return Breaks::Text;
    }
    return found;
}

/** Copies `value` with each single quote doubled to `dst`; returns the end of the copy. */
char* copyDoubled(QByteArrayView value, char* dst) {
    const char* p = value.data();
    const char* end = p + value.size();
    if (value.size() <= 32) {
        // A typical value: eight bytes at a time, without a call per quote. Each word is copied
        // whole, as `dst` has room for at least the value's bytes still to come.
        if constexpr (std::endian::native == std::endian::little) {
            while (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                std::memcpy(dst, &word, 8);
                const std::uint64_t quotes = bytesEqual(word, '\'');
                if (!quotes) {
                    p += 8;
                    dst += 8;
                    continue;
                }
                const int upTo = std::countr_zero(quotes) / 8 + 1; // the first quote included
                p += upTo;
                dst += upTo;
                *dst++ = '\'';
            }
        }
        for (; p < end; ++p) {
            *dst++ = *p;
            if (*p == '\'')
                *dst++ = '\'';
        }
        return dst;
    }
    while (p < end) {
        const void* hit = std::memchr(p, '\'', std::size_t(end - p));
        const char* upTo = hit ? static_cast<const char*>(hit) + 1 : end;
        std::memcpy(dst, p, std::size_t(upTo - p));
        dst += upTo - p;
        if (hit)
            *dst++ = '\'';
        p = upTo;
    }
    return dst;
}

/**
 * As copyDoubled, where `dst` has room for 16 bytes more than the copy takes: a short value is
 * copied whole and then looked at for quotes in its copy, which may be read past its end.
 */
char* copyDoubledPadded(QByteArrayView value, char* dst) {
#if QUELBRIX_SSE2
    const qsizetype n = value.size();
    if (n <= 16) {
        const char* src = value.data();
        // Two copies that may overlap cover any length from 4 to 16 without a call.
        if (n >= 8) {
            std::uint64_t head, tail;
            std::memcpy(&head, src, 8);
            std::memcpy(&tail, src + n - 8, 8);
            std::memcpy(dst, &head, 8);
            std::memcpy(dst + n - 8, &tail, 8);
        } else if (n >= 4) {
            std::uint32_t head, tail;
            std::memcpy(&head, src, 4);
            std::memcpy(&tail, src + n - 4, 4);
            std::memcpy(dst, &head, 4);
            std::memcpy(dst + n - 4, &tail, 4);
        } else {
            for (qsizetype i = 0; i < n; ++i)
                dst[i] = src[i];
        }
        const __m128i copy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
        const unsigned quotes =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(copy, _mm_set1_epi8('\'')))) &
            ((1u << n) - 1);
        if (!quotes)
            return dst + n;
        const int first = std::countr_zero(quotes); // copied again from there, doubled
        return copyDoubled(value.sliced(first), dst + first);
    }
    if (n <= 32) {
        // An e-mail address, say: two copies of sixteen that may overlap.
        const char* src = value.data();
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 16));
        const __m128i quote = _mm_set1_epi8('\'');
        const std::uint32_t quotes = std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(head, quote))) |
                                     std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(tail, quote)))
                                         << (n - 16);
        if (quotes) {
            const int first = std::countr_zero(quotes);
            std::memcpy(dst, src, std::size_t(first));
            return copyDoubled(value.sliced(first), dst + first);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), head);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 16), tail);
        return dst + n;
    }
#endif
    return copyDoubled(value, dst);
}

/**
 * Copies `size` bytes to `dst` sixteen at a time: `src` may be read and `dst` written up to 15
 * bytes past them. Returns the end of the copy.
 */
char* copyPadded(const char* src, qsizetype size, char* dst) {
#if QUELBRIX_SSE2
    for (qsizetype i = 0; i < size; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
#else
    if (size > 0)
        std::memcpy(dst, src, std::size_t(size));
#endif
    return dst + size;
}

} // namespace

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
    m_utf8 = m_fast && m_sep.unicode() < 0x80 && isAscii(m_psUpper) &&
             !hasEditorBreak(m_prefixSuffix) && hasOnlyCrLfBreaks(m_template) &&
             !holdsAsciiFolding(m_template);
    for (const Row& row : m_rows) {
        m_utf8 = m_utf8 && row.find.size() <= ShortFind && foundInBytes(row.find.pattern()) &&
                 hasOnlyCrLfBreaks(row.find.pattern()) && hasOnlyCrLfBreaks(row.replacement) &&
                 !holdsAsciiFolding(row.replacement);
    }
    if (!m_utf8)
        return;
    // Quote doubling and escaping change ASCII bytes only, each on its own: a table says what
    // each becomes. The longest decides the bound, at least two (a lone CR or LF made CR LF).
    qsizetype mostPerByte = 2;
    for (int b = 0; b < 0x80; ++b) {
        const QString one{QChar(char16_t(b))};
        QString put = m_options.doubleQuotes && b == '\'' ? QStringLiteral("''") : one;
        if (m_options.escape != ValueEscape::None)
            put = escapeValue(put, m_options.escape);
        m_rewrite[std::size_t(b)] = put.toUtf8();
        m_rewrites[std::size_t(b)] = put != one;
        m_rewriting = m_rewriting || put != one;
        mostPerByte = std::max(mostPerByte, qsizetype(put.size()));
    }
    m_mostPerByte = mostPerByte;
    if (m_options.emptyAsNull)
        m_nullUtf8 = NullValueText.toUtf8();
    qsizetype slotCount = 0;
    // A byte of the record is in one value, which is put in as often as its field's slots.
    std::unordered_map<qsizetype, qsizetype> usesOfField;
    qsizetype mostUses = 0;
    for (const Piece& piece : m_pieces) {
        m_pieceUtf8.push_back({m_fixedUtf8.size(), 0, piece.slot});
        if (piece.slot >= 0) {
            ++slotCount;
            const qsizetype field = m_fieldIndex[std::size_t(piece.slot)];
            if (field >= 0)
                mostUses = std::max(mostUses, ++usesOfField[field]);
            continue;
        }
        m_fixedUnits += piece.size;
        m_fixedUtf8 += QStringView(m_template).mid(piece.at, piece.size).toUtf8();
        m_pieceUtf8.back().size = m_fixedUtf8.size() - m_pieceUtf8.back().at;
    }
    m_fixedUtf8Bytes = m_fixedUtf8.size();
    m_fixedUtf8.append(16, '\0'); // copyPadded reads up to 16 bytes on
    double growth = 1;            // how many times longer the rows can make a text
    for (const Row& row : m_rows) {
        m_rowsUtf8.push_back(
            {row.find.pattern().toUtf8(), row.replacement.toUtf8(), {}, {}, 0, 0, false, {}});
        RowUtf8& added = m_rowsUtf8.back();
        added.unicode = !isAscii(row.find.pattern());
        if (added.unicode) {
            for (char32_t c : row.find.pattern().toUcs4())
                added.upperChars.push_back(c);
        }
        const qsizetype m = m_rowsUtf8.back().upperFind.size();
        const qsizetype r = m_rowsUtf8.back().replacement.size();
        if (r > m)
            growth *= double(r) / double(m);
    }
    // Each byte of the record in every slot of its field, rewritten into its longest form (or
    // NULL in place of nothing); then every row that lengthens; then the line breaks around the
    // block and an empty line. Rounded up, so that the bound stays one.
    const double most = double(MostBound);
    const double fixedBytes = double(m_fixedUtf8Bytes + slotCount * m_nullUtf8.size());
    m_boundFixed = qsizetype(std::min(std::ceil(fixedBytes * growth), most)) + 6;
    m_growth = growth;
    for (int b = 0; b < 256; ++b) {
        qsizetype weight = b < 0x80 ? m_rewrite[std::size_t(b)].size() : 1;
        if (b == '\r' || b == '\n')
            weight = std::max<qsizetype>(weight, 2); // a lone one saved as CR LF
        m_byteWeight[std::size_t(b)] = static_cast<unsigned char>(weight);
    }
    m_boundPerByte = qsizetype(std::min(std::ceil(double(mostPerByte * mostUses) * growth), most));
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
        if (m_psUpper.contains(QLatin1Char(foldAscii(char(c))))) {
            m_psBytes.append(char(c));
            m_isPsByte[std::size_t(c)] = true;
        }
    }
    // Escaping and NULL may bring in bytes of the prefix/suffix that the record lacks.
    const auto holdsPs = [this](const QByteArray& text) {
        return std::any_of(text.begin(), text.end(),
                           [this](char c) { return m_isPsByte[static_cast<unsigned char>(c)]; });
    };
    for (std::size_t b = 0; b < m_rewrite.size(); ++b) {
        m_rewriteHasPs[b] = m_rewrites[b] && holdsPs(m_rewrite[b]);
        m_rewriteMakesPs = m_rewriteMakesPs || m_rewriteHasPs[b];
    }
    m_nullHasPs = holdsPs(m_nullUtf8);
    m_rewriteMakesPs = m_rewriteMakesPs || m_nullHasPs;
}

bool RecordExpander::rewritesAny(QByteArrayView value) const {
    return std::any_of(value.begin(), value.end(),
                       [this](char c) { return m_rewrites[static_cast<unsigned char>(c)]; });
}

template <class Take>
void RecordExpander::forEachRewrittenPiece(QByteArrayView value, const Take& take) const {
    const char* p = value.data();
    const char* const end = p + value.size();
    while (p < end) {
        const char* run = p;
        while (p < end && !m_rewrites[static_cast<unsigned char>(*p)])
            ++p;
        if (p > run)
            take(QByteArrayView(run, p - run));
        if (p == end)
            break;
        take(QByteArrayView(m_rewrite[static_cast<unsigned char>(*p++)]));
    }
}

/** As copyDoubled for any rewriting: `dst` has room for the longest form of every byte. */
char* RecordExpander::copyRewritten(QByteArrayView value, char* dst) const {
    if (value.isEmpty()) {
        if (!m_nullUtf8.isEmpty())
            dst = std::copy(m_nullUtf8.begin(), m_nullUtf8.end(), dst);
        return dst;
    }
    if (m_options.escape == ValueEscape::None)
        return m_options.doubleQuotes ? copyDoubled(value, dst)
                                      : std::copy(value.begin(), value.end(), dst);
    forEachRewrittenPiece(
        value, [&dst](QByteArrayView piece) { dst = std::copy(piece.begin(), piece.end(), dst); });
    return dst;
}

void RecordExpander::rewriteInto(QByteArrayView value, QByteArray& out) const {
    const qsizetype most = std::max(qsizetype(m_nullUtf8.size()), value.size() * m_mostPerByte);
    out.resize(most);
    out.resize(copyRewritten(value, out.data()) - out.constData());
}

void RecordExpander::streamPieces(Utf8CodeOut& out) {
    for (const PieceUtf8& piece : m_pieceUtf8) {
        if (piece.slot < 0)
            feedRow(0, QByteArrayView(m_fixedUtf8).sliced(piece.at, piece.size), out);
        else
            feedRewritten(m_valuesUtf8[std::size_t(piece.slot)], out);
    }
    finishRows(out);
}

void RecordExpander::feedRewritten(QByteArrayView value, Utf8CodeOut& out) {
    if (value.isEmpty()) {
        feedRow(0, m_nullUtf8, out);
        return;
    }
    if (m_options.escape == ValueEscape::None) {
        feedValue(value, out);
        return;
    }
    // Piece by piece, so a huge value is never copied.
    forEachRewrittenPiece(value, [&](QByteArrayView piece) { feedRow(0, piece, out); });
}

/**
 * As find, for a find text beyond ASCII: from each place where a character of the first one's
 * width begins, the characters are decoded and upper-cased one by one.
 */
qsizetype RecordExpander::RowUtf8::findUnicode(QByteArrayView text, qsizetype from) const {
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype m = upperFind.size();
    const int firstWidth = utf8Width(upperChars.front());
    const auto widthAt = [](unsigned char lead) {
        return lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    };
    const auto matchesAt = [&](qsizetype at) {
        for (char32_t c : upperChars) {
            const unsigned char lead = t[at];
            const int width = utf8Width(c);
            if (widthAt(lead) != width)
                return false;
            if (width == 1) {
                if (foldAscii(char(lead)) != char(c))
                    return false;
                ++at;
                continue;
            }
            char32_t u = lead & (0xFF >> (width + 1));
            for (int k = 1; k < width; ++k)
                u = (u << 6) | (t[at + k] & 0x3F);
            if (width == 4 ? u != c : upperChar(char16_t(u)) != c)
                return false;
            at += width;
        }
        return true;
    };
    for (qsizetype at = from; at + m <= text.size(); ++at) {
        if (widthAt(t[at]) == firstWidth && matchesAt(at))
            return at;
    }
    return -1;
}

/**
 * Where the upper-cased find text occurs in `text` from `from` on, ASCII letters folded; -1:
 * nowhere. Eight windows at a time are looked at by their first and last bytes only (a
 * letter in either case), and only the windows that pass both are compared in full.
 */
qsizetype RecordExpander::RowUtf8::find(QByteArrayView text, qsizetype from) const {
    if (unicode)
        return findUnicode(text, from);
    const char* t = text.data();
    const qsizetype n = text.size();
    const qsizetype m = upperFind.size();
    const char* p = upperFind.constData();
    const auto matchesAt = [&](qsizetype at) {
        qsizetype k = 0;
        while (k < m && foldAscii(t[at + k]) == p[k])
            ++k;
        return k == m;
    };
    qsizetype at = from;
#if QUELBRIX_SSE2
    {
        // Sixteen windows at a time; a letter's byte with 0x20 set is its lower case.
        const auto caseBit = [](char c) -> char { return c >= 'A' && c <= 'Z' ? 0x20 : 0; };
        const __m128i firstCase = _mm_set1_epi8(caseBit(p[0]));
        const __m128i lastCase = _mm_set1_epi8(caseBit(p[m - 1]));
        const __m128i first = _mm_set1_epi8(static_cast<char>(p[0] | caseBit(p[0])));
        const __m128i last = _mm_set1_epi8(static_cast<char>(p[m - 1] | caseBit(p[m - 1])));
        const auto marks = [&](const char* window) {
            const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
            const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + m - 1));
            return unsigned(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(f, firstCase), first),
                                                _mm_cmpeq_epi8(_mm_or_si128(l, lastCase), last))));
        };
        // Where a match may begin: the last sixteen windows end with the text.
        const qsizetype windows = n - (m - 1);
        if (windows >= 16) {
            for (; at < windows; at += 16) {
                for (unsigned marked = bytescan::blockMask(t, windows, at, marks); marked;
                     marked &= marked - 1) {
                    const qsizetype window = at + std::countr_zero(marked);
                    if (matchesAt(window))
                        return window;
                }
            }
            return -1;
        }
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // A letter's byte with 0x20 set is its lower case; other bytes are compared as they are.
        const auto caseBits = [](char c) -> std::uint64_t {
            return c >= 'A' && c <= 'Z' ? 0x2020202020202020u : 0;
        };
        const std::uint64_t firstCase = caseBits(p[0]);
        const std::uint64_t lastCase = caseBits(p[m - 1]);
        const std::uint64_t firstBytes = 0x0101010101010101u * static_cast<unsigned char>(p[0]);
        const std::uint64_t lastBytes = 0x0101010101010101u * static_cast<unsigned char>(p[m - 1]);
        for (; at + (m - 1) + 8 <= n; at += 8) {
            std::uint64_t first, last;
            std::memcpy(&first, t + at, 8);
            std::memcpy(&last, t + at + (m - 1), 8);
            // Every window that matches is marked (a few that do not may be marked too).
            std::uint64_t marked = bytesEqual((first | firstCase) ^ (firstBytes | firstCase), 0) &
                                   bytesEqual((last | lastCase) ^ (lastBytes | lastCase), 0);
            for (; marked; marked &= marked - 1) {
                const qsizetype window = at + std::countr_zero(marked) / 8;
                if (matchesAt(window))
                    return window;
            }
        }
    }
    for (; at + m <= n; ++at) {
        if (matchesAt(at))
            return at;
    }
    return -1;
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
        bytes += value.isEmpty() ? m_nullUtf8.size() : weighed(value, m_byteWeight);
    }
    return qsizetype(std::min(std::ceil(double(bytes) * m_growth), double(MostBound))) + 6;
}

qsizetype RecordExpander::utf8CodeBound(qsizetype recordBytes) const {
    // Asked for every record: the linear bound's parts were worked out in prepareUtf8.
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
            if (foldAscii(text[i]) != upper[i])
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
    if (!m_options.doubleQuotes) {
        feedRow(0, value, out);
        return;
    }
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

/*
 * The size limit as the text path applies it, in UTF-16 code units: the block with its values
 * put in, then the block after each find-and-replace row, must stay within the limit. The
 * block's size is counted from the values; the rows' effect by running them over the record
 * once, counting their matches, with the code dropped. Only for huge records.
 */
void RecordExpander::checkLimitUtf8(bool oneLine, QByteArrayView line,
                                    const std::vector<QByteArrayView>& split, qint64 lineNumber) {
    qint64 recordUnits = 0;
    if (oneLine) {
        recordUnits = utf16UnitsOfUtf8(line);
    } else {
        for (QByteArrayView value : split)
            recordUnits += utf16UnitsOfUtf8(value);
    }
    const qint64 limit = codeLimitFor(recordUnits);
    qint64 size = m_fixedUnits;
    for (const PieceUtf8& piece : m_pieceUtf8) {
        if (piece.slot < 0)
            continue;
        const QByteArrayView value = m_valuesUtf8[std::size_t(piece.slot)];
        if (value.isEmpty()) {
            size += m_nullUtf8.size();
            continue;
        }
        size += utf16UnitsOfUtf8(value);
        if (m_rewriting) {
            for (char c : value) {
                const auto b = static_cast<unsigned char>(c);
                if (m_rewrites[b])
                    size += m_rewrite[b].size() - 1;
            }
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

bool RecordExpander::expandUtf8(const std::vector<QByteArrayView>& split, bool oneLine,
                                QByteArrayView line, Utf8CodeOut& codeOut, qint64 lineNumber) {
    if (!m_utf8)
        return false;
    const std::size_t count = m_fieldIndex.size();
    m_valuesUtf8.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const qsizetype index = m_fieldIndex[i];
        m_valuesUtf8[i] = index >= 0 && std::size_t(index) < split.size()
                              ? split[std::size_t(index)]
                              : QByteArrayView();
    }
    qsizetype recordBytes = line.size();
    Breaks breaks = Breaks::CrLfOnly;
    if (!oneLine) {
        recordBytes = 0;
        for (QByteArrayView value : split) {
            recordBytes += value.size();
            breaks = std::max(breaks, scanBreaks(value));
        }
    } else {
        breaks = scanBreaks(line);
    }
    if (breaks == Breaks::Text)
        return false;

    // A value that could form a placeholder takes the text path; one that merely holds a
    // character of the prefix/suffix (an e-mail address, say) is looked at as text first.
    bool marks = m_rewriteMakesPs || (!oneLine && !m_psBytes.isEmpty());
    for (char c : m_psBytes) {
        marks = marks || (!line.isEmpty() &&
                          std::memchr(line.data(), c, std::size_t(line.size())) != nullptr);
    }
    const auto mayFormPlaceholder = [&](QByteArrayView value) {
        QByteArrayView put = value;
        // The value as it is put in; doubled quotes alone matter only to a prefix/suffix that
        // holds one.
        if ((value.isEmpty() && !m_nullUtf8.isEmpty()) ||
            ((m_options.escape != ValueEscape::None || m_psQuote) && rewritesAny(value))) {
            rewriteInto(value, m_doubledUtf8);
            put = m_doubledUtf8;
        }
        if (!mayTouchPlaceholder(put))
            return false;
        m_decodedValue = QString::fromUtf8(put);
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
                if (mayFormPlaceholder(value))
                    return false;
            }
            if (at + 1 == end)
                break;
        }
    } else {
        for (std::size_t i = 0; i < count && marks; ++i) {
            const QByteArrayView value = m_valuesUtf8[i];
            const bool holdsPs = std::any_of(value.begin(), value.end(), [&](char c) {
                const auto b = static_cast<unsigned char>(c);
                return m_isPsByte[b] || m_rewriteHasPs[b];
            });
            if ((holdsPs || (value.isEmpty() && m_nullHasPs)) && mayFormPlaceholder(value))
                return false;
        }
    }
    // The code's size in bytes is at least its size in UTF-16 code units, and a UTF-8 record
    // has at least a third as many units as bytes: within this bound the text path would not
    // refuse the record either. Mostly the bound settles it; past it the code is measured.
    const qsizetype limit = codeLimitFor(recordBytes / 3);
    qsizetype size = utf8CodeBound(recordBytes);
    // A loose bound (escaping, many slots) is made close from the values, so that an ordinary
    // record is still built as a small block.
    if (size >= Utf8StreamBytes || size > limit)
        size = std::min(size, utf8CodeBoundOfValues());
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
    if (size < Utf8StreamBytes) {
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
                dst = copyPadded(fixed + piece.at, piece.size, dst);
                continue;
            }
            const QByteArrayView value = m_valuesUtf8[std::size_t(piece.slot)];
            if (m_options.escape != ValueEscape::None || (value.isEmpty() && m_options.emptyAsNull))
                dst = copyRewritten(value, dst);
            else if (m_options.doubleQuotes)
                dst = copyDoubledPadded(value, dst);
            else if (!value.isEmpty())
                dst =
                    static_cast<char*>(std::memcpy(dst, value.data(), std::size_t(value.size()))) +
                    value.size();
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
    } else {
        streamPieces(out);
        out.append(after);
    }
    if (editorBreaks)
        editorBreaks->finish();
    return true;
}
