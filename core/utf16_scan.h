// SPDX-License-Identifier: MIT
#pragma once

#include "core/byte_scan.h"

#include <QtGlobal>
#include <cstdint>
#include <cstring>

/*
 * Searches in UTF-16 text that look at four code units at a time in a 64-bit word. The texts of
 * a run are short (a line, a value, a block of code), where a library call per search costs more
 * than the search.
 */
namespace utf16scan {

inline constexpr std::uint64_t Lanes = 0x0001000100010001u;
inline constexpr std::uint64_t LaneHighBits = 0x8000800080008000u;

inline std::uint64_t load4(const char16_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

/** Index of the first `c` in `p[from..n)`, or -1. */
inline qsizetype find(const char16_t* p, qsizetype n, char16_t c, qsizetype from = 0) {
    return bytescan::findUnit(p, n, c, from);
}

/**
 * Whether some code unit of `p[0..n)` outside [low, high] (low <= 0x8000, high < 0x8000)
 * satisfies `pred`. Words with no unit outside are passed over; the others are checked unit by
 * unit, so the answer is exact.
 */
template <class Pred>
bool anyOutside(const char16_t* p, qsizetype n, char16_t low, char16_t high, Pred pred) {
    const std::uint64_t below = Lanes * low;
    const std::uint64_t above = Lanes * char16_t(0x7FFF - high);
    const auto check = [&](char16_t c) { return (c < low || c > high) && pred(c); };
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        const std::uint64_t x = load4(p + i);
        // Flags every lane below `low` and every lane above `high` (and now and then a lane
        // next to one, which the check sorts out).
        if ((((x - below) & ~x) | ((x + above) | x)) & LaneHighBits) {
            if (check(p[i]) || check(p[i + 1]) || check(p[i + 2]) || check(p[i + 3]))
                return true;
        }
    }
    for (; i < n; ++i)
        if (check(p[i]))
            return true;
    return false;
}

} // namespace utf16scan
