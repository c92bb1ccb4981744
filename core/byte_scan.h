// SPDX-License-Identifier: MIT
#pragma once

#include "core/simd.h"

#include <QtGlobal>
#include <algorithm>
#include <bit>

/*
 * Byte scans shared by the CSV cuts, the UTF-8 check and the byte path: sixteen bytes at a time
 * with SSE2, a byte at a time otherwise (QUELBRIX_NO_SIMD). Each answers as the plain loop does.
 */
namespace bytescan {

#if QUELBRIX_SSE2
/** Bit i set where byte i of the sixteen at `p` is `c`. */
inline unsigned equalMask(const char* p, char c) {
    return unsigned(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(c))));
}

/** Bit i set where byte i of the sixteen at `p` has its high bit (lies beyond ASCII). */
inline unsigned highMask(const char* p) {
    return unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

/**
 * `mask` (a function of sixteen bytes, as equalMask) for the block that begins at `from` in a
 * text of `n` >= 16 bytes, bit 0 standing for `from`. Near the end, the last sixteen bytes are
 * looked at instead and those before `from` left out, so nothing is read past the text.
 */
template <class Mask> unsigned blockMask(const char* p, qsizetype n, qsizetype from, Mask mask) {
    const qsizetype at = std::min(from, n - 16);
    return mask(p + at) >> (from - at);
}
#endif

/** Where `c` is first in `p` (of `n` bytes) from `from` on; -1: nowhere. */
inline qsizetype find(const char* p, qsizetype n, char c, qsizetype from) {
#if QUELBRIX_SSE2
    if (n >= 16) {
        for (; from < n; from += 16) {
            const unsigned hits =
                blockMask(p, n, from, [c](const char* at) { return equalMask(at, c); });
            if (hits)
                return from + std::countr_zero(hits);
        }
        return -1;
    }
#endif
    for (; from < n; ++from) {
        if (p[from] == c)
            return from;
    }
    return -1;
}

} // namespace bytescan
