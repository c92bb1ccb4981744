// SPDX-License-Identifier: MIT
#pragma once

#include "core/simd.h"

#include <QtGlobal>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

/*
 * Byte and UTF-16 scans shared by the CSV cuts, the UTF-8 check and the byte path: sixteen
 * bytes at a time with SSE2, a word or a byte at a time otherwise (QUELBRIX_NO_SIMD). Each
 * answers as the plain loop does; the rules that use them (what a match is) live with their
 * callers. This is the one place with SSE2 code.
 */
namespace bytescan {

/**
 * The high bit of each byte of `word` that equals b; bytes above a match may be marked too, so
 * only the lowest mark is sure.
 */
inline std::uint64_t bytesEqual(std::uint64_t word, unsigned char b) {
    const std::uint64_t x = word ^ (0x0101010101010101u * b);
    return (x - 0x0101010101010101u) & ~x & 0x8080808080808080u;
}

#if QUELBRIX_SSE2
namespace sse {

inline __m128i load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

inline unsigned marks(__m128i bytes) {
    return unsigned(_mm_movemask_epi8(bytes));
}

/** Bit i set where byte i of the sixteen at `p` is one of `Bytes`. */
template <unsigned char... Bytes> unsigned anyEqualMask(const char* p) {
    const __m128i v = load(p);
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(Bytes))))), ...);
    return marks(hits);
}

/**
 * `mask` (a function of sixteen bytes, as anyEqualMask) for the block that begins at `from` in
 * a text of `n` >= 16 bytes, bit 0 standing for `from`. Near the end, the last sixteen bytes
 * are looked at instead and those before `from` left out, so nothing is read past the text.
 */
template <class Mask> unsigned blockMask(const char* p, qsizetype n, qsizetype from, Mask mask) {
    const qsizetype at = std::min(from, n - 16);
    return mask(p + at) >> (from - at);
}

/** The first position from `from` on whose block mask bit is set, for n >= 16; -1: none. */
template <class Mask> qsizetype firstMarked(const char* p, qsizetype n, qsizetype from, Mask mask) {
    for (; from < n; from += 16) {
        const unsigned hits = blockMask(p, n, from, mask);
        if (hits)
            return from + std::countr_zero(hits);
    }
    return -1;
}

} // namespace sse
#endif

/** Where one of `Bytes` is first in `p` (of `n` bytes) from `from` on; -1: nowhere. */
template <unsigned char... Bytes>
inline qsizetype findAnyOf(const char* p, qsizetype n, qsizetype from) {
#if QUELBRIX_SSE2
    if (n >= 16)
        return sse::firstMarked(p, n, from, sse::anyEqualMask<Bytes...>);
#endif
    for (; from < n; ++from) {
        const auto b = static_cast<unsigned char>(p[from]);
        if (((b == Bytes) || ...))
            return from;
    }
    return -1;
}

/** Where a byte beyond ASCII or one of `Bytes` is first in `p` from `from` on; -1: nowhere. */
template <unsigned char... Bytes>
inline qsizetype findHighOrAnyOf(const char* p, qsizetype n, qsizetype from) {
#if QUELBRIX_SSE2
    if (n >= 16) {
        return sse::firstMarked(p, n, from, [](const char* at) {
            return sse::anyEqualMask<Bytes...>(at) | sse::marks(sse::load(at));
        });
    }
#endif
    for (; from < n; ++from) {
        const auto b = static_cast<unsigned char>(p[from]);
        if (b >= 0x80 || ((b == Bytes) || ...))
            return from;
    }
    return -1;
}

/** Where `c` is first in `p` (of `n` bytes) from `from` on; -1: nowhere. */
inline qsizetype find(const char* p, qsizetype n, char c, qsizetype from) {
#if QUELBRIX_SSE2
    if (n >= 16) {
        const __m128i wanted = _mm_set1_epi8(c);
        return sse::firstMarked(p, n, from, [wanted](const char* at) {
            return sse::marks(_mm_cmpeq_epi8(sse::load(at), wanted));
        });
    }
#endif
    for (; from < n; ++from) {
        if (p[from] == c)
            return from;
    }
    return -1;
}

/**
 * The set bits of `bits`, in a few instructions: std::popcount is a library call on a CPU not
 * known to have POPCNT.
 */
inline int bitCount(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return int((bits * 0x0101010101010101u) >> 56);
}

/**
 * Counts `c` in `p` (of `n` bytes), up to `most` of them: sets `count` to how many were counted
 * and returns the position just after the last one counted (0 when none).
 */
inline qsizetype afterNth(const char* p, qsizetype n, char c, qint64 most, qint64& count) {
    count = 0;
    qsizetype after = 0;
    qsizetype from = 0;
    if (most <= 0)
        return 0;
#if QUELBRIX_SSE2
    const __m128i wanted = _mm_set1_epi8(c);
    for (; from + 16 <= n; from += 16) {
        unsigned hits = sse::marks(_mm_cmpeq_epi8(sse::load(p + from), wanted));
        if (!hits)
            continue;
        const int here = bitCount(hits);
        if (count + here < most) {
            count += here;
            after = from + 16 - std::countl_zero(hits << 16);
            continue;
        }
        // The last one wanted is in this block: drop those after it.
        for (qint64 k = count; k + 1 < most; ++k)
            hits &= hits - 1;
        count = most;
        return from + std::countr_zero(hits) + 1;
    }
#endif
    for (; from < n; ++from) {
        if (p[from] != c)
            continue;
        after = from + 1;
        if (++count == most)
            break;
    }
    return after;
}

/** The bytes that equalBits looks at in one go. */
inline constexpr qsizetype BlockBytes = 16;

/**
 * Bit k set where `p[from + k]` is `c`, for the BlockBytes bytes from `from` on (fewer at the
 * end of the `n` bytes); a caller walks a text block by block and takes the bits one by one.
 */
inline unsigned equalBits(const char* p, qsizetype n, qsizetype from, char c) {
#if QUELBRIX_SSE2
    if (n >= 16) {
        return sse::blockMask(p, n, from, [c](const char* at) {
            return sse::marks(_mm_cmpeq_epi8(sse::load(at), _mm_set1_epi8(c)));
        });
    }
#endif
    unsigned bits = 0;
    for (qsizetype k = 0; k < BlockBytes && from + k < n; ++k)
        bits |= unsigned(p[from + k] == c) << k;
    return bits;
}

/**
 * Bit k of `bits[i]` set where `p[from + k]` is `bytes[i]`, for the 64 bytes from `from` on
 * (fewer at the end of the `n` bytes): one look at a window for several bytes.
 */
template <std::size_t N>
[[gnu::always_inline]] inline void equalBits64(const char* p, qsizetype n, qsizetype from,
                                               const char (&bytes)[N], std::uint64_t (&bits)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        bits[i] = 0;
#if QUELBRIX_SSE2
    if (n - from >= 64) {
        const char* at = p + from;
        const __m128i v[4] = {sse::load(at), sse::load(at + 16), sse::load(at + 32),
                              sse::load(at + 48)};
        for (std::size_t i = 0; i < N; ++i) {
            const __m128i wanted = _mm_set1_epi8(bytes[i]);
            for (int j = 0; j < 4; ++j)
                bits[i] |= std::uint64_t(sse::marks(_mm_cmpeq_epi8(v[j], wanted))) << (16 * j);
        }
        return;
    }
#endif
    for (qsizetype k = 0; k < 64 && from + k < n; k += BlockBytes) {
        for (std::size_t i = 0; i < N; ++i)
            bits[i] |= std::uint64_t(equalBits(p, n, from + k, bytes[i])) << k;
    }
}

/**
 * The classes of the 64 bytes from `from` on (fewer at the end of the `n` bytes) that a UTF-8
 * scan looks at, in one look at the window: bit k of `bits[0]` set where `p[from + k]` is beyond
 * ASCII, of `bits[1]` where it is a continuation byte (0x80 to 0xBF), of `bits[2]` where it is
 * `atLeast` (0x80 or more) or above, or one of `Bytes`.
 */
template <unsigned char... Bytes>
inline void utf8Bits64(const char* p, qsizetype n, qsizetype from, unsigned char atLeast,
                       std::uint64_t (&bits)[3]) {
    bits[0] = bits[1] = bits[2] = 0;
#if QUELBRIX_SSE2
    if (n >= 16) {
        const __m128i least = _mm_set1_epi8(static_cast<char>(atLeast));
        const __m128i firstLead = _mm_set1_epi8(static_cast<char>(0xC0));
        const auto look = [&](const char* at, int shift, int k) {
            const __m128i v = sse::load(at);
            // Signed, the continuation bytes are the ones below 0xC0 (-64).
            const __m128i continuation = _mm_cmplt_epi8(v, firstLead);
            __m128i marked = _mm_cmpeq_epi8(_mm_max_epu8(v, least), v);
            ((marked = _mm_or_si128(marked, _mm_cmpeq_epi8(v, _mm_set1_epi8(char(Bytes))))), ...);
            bits[0] |= std::uint64_t(sse::marks(v) >> shift) << k;
            bits[1] |= std::uint64_t(sse::marks(continuation) >> shift) << k;
            bits[2] |= std::uint64_t(sse::marks(marked) >> shift) << k;
        };
        if (n - from >= 64) {
            for (int k = 0; k < 64; k += 16)
                look(p + from + k, 0, k);
            return;
        }
        // Near the end, the last sixteen bytes stand in for a short block, as in blockMask.
        for (qsizetype k = 0; from + k < n; k += 16) {
            const qsizetype at = std::min(from + k, n - 16);
            look(p + at, int(from + k - at), int(k));
        }
        return;
    }
#endif
    for (qsizetype k = 0; k < 64 && from + k < n; ++k) {
        const auto b = static_cast<unsigned char>(p[from + k]);
        bits[0] |= std::uint64_t(b >= 0x80) << k;
        bits[1] |= std::uint64_t(b >= 0x80 && b < 0xC0) << k;
        bits[2] |= std::uint64_t(b >= atLeast || ((b == Bytes) || ...)) << k;
    }
}

/** Where the first byte beyond ASCII (high bit set) is in `p` from `from` on; -1: nowhere. */
inline qsizetype findHigh(const char* p, qsizetype n, qsizetype from) {
#if QUELBRIX_SSE2
    if (n >= 16)
        return sse::firstMarked(p, n, from,
                                [](const char* at) { return sse::marks(sse::load(at)); });
#endif
    // Eight bytes at a time, straight to the first one beyond ASCII in a word that holds one.
    for (; from + 8 <= n; from += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + from, 8);
        const std::uint64_t high = word & 0x8080808080808080u;
        if (high) {
            if constexpr (std::endian::native == std::endian::little)
                return from + std::countr_zero(high) / 8;
            break;
        }
    }
    for (; from < n; ++from) {
        if (p[from] & 0x80)
            return from;
    }
    return -1;
}

/**
 * The first window from `from` on, of the windows [at, at + gap] within `p` (of `n` bytes), in
 * which `p[at] | orFirst` is `first` and `p[at + gap] | orLast` is `last`; -1: none. The or
 * lets a caller take bytes that differ in a bit as equal (letters in either case, say). `check`
 * has the last word: the first window it says yes to is the answer. It may be asked about
 * windows that lack the two bytes too, and must turn them down.
 */
template <class Check>
qsizetype findPair(const char* p, qsizetype n, qsizetype from, qsizetype gap, char first,
                   char orFirst, char last, char orLast, Check check) {
    qsizetype at = from;
    const qsizetype windows = n - gap;
#if QUELBRIX_SSE2
    if (windows >= 16) {
        const __m128i f = _mm_set1_epi8(first), fOr = _mm_set1_epi8(orFirst);
        const __m128i l = _mm_set1_epi8(last), lOr = _mm_set1_epi8(orLast);
        const auto mask = [=](const char* window) {
            const __m128i a = _mm_cmpeq_epi8(_mm_or_si128(sse::load(window), fOr), f);
            const __m128i b = _mm_cmpeq_epi8(_mm_or_si128(sse::load(window + gap), lOr), l);
            return sse::marks(_mm_and_si128(a, b));
        };
        // The last sixteen windows end with the text.
        for (; at < windows; at += 16) {
            for (unsigned marked = sse::blockMask(p, windows, at, mask); marked;
                 marked &= marked - 1) {
                const qsizetype window = at + std::countr_zero(marked);
                if (check(window))
                    return window;
            }
        }
        return -1;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t fOr = 0x0101010101010101u * static_cast<unsigned char>(orFirst);
        const std::uint64_t lOr = 0x0101010101010101u * static_cast<unsigned char>(orLast);
        const std::uint64_t fAll = 0x0101010101010101u * static_cast<unsigned char>(first);
        const std::uint64_t lAll = 0x0101010101010101u * static_cast<unsigned char>(last);
        for (; at + gap + 8 <= n; at += 8) {
            std::uint64_t a, b;
            std::memcpy(&a, p + at, 8);
            std::memcpy(&b, p + at + gap, 8);
            // Every window that passes is marked (a few that do not may be marked too).
            std::uint64_t marked =
                bytesEqual((a | fOr) ^ fAll, 0) & bytesEqual((b | lOr) ^ lAll, 0);
            for (; marked; marked &= marked - 1) {
                const qsizetype window = at + std::countr_zero(marked) / 8;
                if (check(window))
                    return window;
            }
        }
    }
    for (; at < windows; ++at) {
        if (char(p[at] | orFirst) == first && char(p[at + gap] | orLast) == last && check(at))
            return at;
    }
    return -1;
}

/**
 * Copies `size` bytes to `dst` sixteen at a time: `src` may be read and `dst` written up to 15
 * bytes past them. Returns the end of the copy.
 */
inline char* copyPadded(const char* src, qsizetype size, char* dst) {
#if QUELBRIX_SSE2
    for (qsizetype i = 0; i < size; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), sse::load(src + i));
#else
    if (size > 0)
        std::memcpy(dst, src, std::size_t(size));
#endif
    return dst + size;
}

/**
 * A small set of bytes that copies stop at: the controls (below 0x20) when asked, and up to
 * four more (unused places repeat one of them, or 0 with the controls).
 */
struct ByteSet {
    bool controls = false;
    char more[4] = {};

    bool holds(char c) const {
        return (controls && static_cast<unsigned char>(c) < 0x20) || c == more[0] || c == more[1] ||
               c == more[2] || c == more[3];
    }
};

#if QUELBRIX_SSE2
namespace sse {

/** Byte i of the result all ones where byte i of `v` is `c`. */
struct EqualTo {
    __m128i wanted;
    explicit EqualTo(char c) : wanted(_mm_set1_epi8(c)) {}
    __m128i operator()(__m128i v) const { return _mm_cmpeq_epi8(v, wanted); }
};

/** ... where byte i of `v` is in the set. */
struct InSet {
    __m128i more[4];
    __m128i controls;
    explicit InSet(const ByteSet& set)
        : more{_mm_set1_epi8(set.more[0]), _mm_set1_epi8(set.more[1]), _mm_set1_epi8(set.more[2]),
               _mm_set1_epi8(set.more[3])},
          controls(_mm_set1_epi8(set.controls ? 0x1F : 0)) {}
    __m128i operator()(__m128i v) const {
        // v <= controls (unsigned); with no controls asked that still stops at a 0 byte, which
        // a caller takes as it is when it is not in the set.
        const __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(v, controls), controls);
        return _mm_or_si128(
            _mm_or_si128(low, _mm_cmpeq_epi8(v, more[0])),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, more[1]), _mm_cmpeq_epi8(v, more[2])),
                         _mm_cmpeq_epi8(v, more[3])));
    }
};

/** copyShortUpTo for any test of sixteen bytes at a time (EqualTo, InSet). */
template <class Test>
[[gnu::always_inline]] inline qsizetype copyShortUpToMatch(const char* src, qsizetype n, char* dst,
                                                           const Test& test) {
    if (n <= 16) {
        // Two copies that may overlap cover any length from 4 to 16 without a call; the halves
        // are looked at in registers (a load of what was just stored would wait for the store).
        if (n >= 8) {
            std::uint64_t head, tail;
            std::memcpy(&head, src, 8);
            std::memcpy(&tail, src + n - 8, 8);
            std::memcpy(dst, &head, 8);
            std::memcpy(dst + n - 8, &tail, 8);
            // Both halves in one register, one test.
            const unsigned both = marks(test(_mm_set_epi64x(qint64(tail), qint64(head))));
            const unsigned hits = (both & 0xFFu) | (both >> 8) << (n - 8);
            return hits ? std::countr_zero(hits) : -1;
        }
        std::uint32_t head = 0, tail = 0;
        if (n >= 4) {
            std::memcpy(&head, src, 4);
            std::memcpy(&tail, src + n - 4, 4);
            std::memcpy(dst, &head, 4);
            std::memcpy(dst + n - 4, &tail, 4);
        } else {
            for (qsizetype i = 0; i < n; ++i) {
                dst[i] = src[i];
                head |= std::uint32_t(static_cast<unsigned char>(src[i])) << (8 * i);
            }
            tail = head;
        }
        const unsigned both =
            marks(test(_mm_cvtsi64_si128(qint64(std::uint64_t(tail) << 32 | head))));
        const unsigned hits =
            ((both & 0xFu) | ((both >> 4) & 0xFu) << std::max<qsizetype>(n - 4, 0)) &
            ((1u << n) - 1);
        return hits ? std::countr_zero(hits) : -1;
    }
    // Two blocks of sixteen that may overlap.
    const __m128i head = load(src);
    const __m128i tail = load(src + n - 16);
    const std::uint32_t hits = std::uint32_t(marks(test(head))) | std::uint32_t(marks(test(tail)))
                                                                      << (n - 16);
    if (hits) {
        const int at = std::countr_zero(hits);
        std::memcpy(dst, src, std::size_t(at));
        return at;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), head);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 16), tail);
    return -1;
}

} // namespace sse
#endif

/**
 * Copies the `n` <= 32 bytes at `src` to `dst`, which has room for 16 bytes more, up to the
 * first `c` among them: returns where that is (the bytes before it copied), or -1 when there is
 * none (all copied).
 */
inline qsizetype copyShortUpTo(const char* src, qsizetype n, char* dst, char c) {
#if QUELBRIX_SSE2
    return sse::copyShortUpToMatch(src, n, dst, sse::EqualTo(c));
#else
    const void* hit = std::memchr(src, c, std::size_t(n));
    const qsizetype at = hit ? static_cast<const char*>(hit) - src : n;
    if (at > 0)
        std::memcpy(dst, src, std::size_t(at));
    return hit ? at : -1;
#endif
}

/** A ByteSet made ready to be looked for: copyShortUpTo up to its first byte. */
class ByteStops {
public:
    ByteStops() : ByteStops(ByteSet{}) {}
    explicit ByteStops(const ByteSet& set)
#if QUELBRIX_SSE2
        : m_test(set)
#else
        : m_set(set)
#endif
    {
    }
    /** copyShortUpTo, up to the first byte of the set (or, without its controls, a 0 byte). */
    [[gnu::always_inline]] qsizetype copyShortUpTo(const char* src, qsizetype n, char* dst) const {
#if QUELBRIX_SSE2
        return sse::copyShortUpToMatch(src, n, dst, m_test);
#else
        qsizetype at = 0;
        while (at < n && !m_set.holds(src[at]))
            ++at;
        if (at > 0)
            std::memcpy(dst, src, std::size_t(at));
        return at < n ? at : -1;
#endif
    }

private:
#if QUELBRIX_SSE2
    sse::InSet m_test;
#else
    ByteSet m_set;
#endif
};

/** copyShortUpTo, up to the first byte of `set`. */
inline qsizetype copyShortUpToAnyOf(const char* src, qsizetype n, char* dst, const ByteSet& set) {
    return ByteStops(set).copyShortUpTo(src, n, dst);
}

/** Index of the first UTF-16 code unit `c` in `p[from..n)`, or -1. */
inline qsizetype findUnit(const char16_t* p, qsizetype n, char16_t c, qsizetype from = 0) {
    qsizetype i = from;
#if QUELBRIX_SSE2
    // Eight units at a time, and the mask tells where.
    const __m128i wanted = _mm_set1_epi16(short(c));
    for (; i + 8 <= n; i += 8) {
        const unsigned hits = sse::marks(_mm_cmpeq_epi16(sse::load(p + i), wanted));
        if (hits != 0)
            return i + qsizetype(std::countr_zero(hits) / 2);
    }
#endif
    // Four units at a time in a 64-bit word: a lane that equals `c` becomes zero, which flags
    // the word exactly when it has one.
    constexpr std::uint64_t lanes = 0x0001000100010001u;
    const std::uint64_t wanted4 = lanes * c;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        const std::uint64_t x = word ^ wanted4;
        if ((x - lanes) & ~x & 0x8000800080008000u)
            break;
    }
    for (; i < n; ++i)
        if (p[i] == c)
            return i;
    return -1;
}

} // namespace bytescan
