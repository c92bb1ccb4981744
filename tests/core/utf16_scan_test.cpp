// SPDX-License-Identifier: MIT
// The word-at-a-time searches against plain loops, over every length and position around the
// word sizes, with neighbours that tempt the bit tricks (borrows, carries, high lanes).

#include "core/utf16_scan.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// Many values sit one apart, such as 0x000C to 0x000F and 0x2027 to 0x202A. Others differ only in
// the top bit, as 0x0027 (the apostrophe) and 0x8027, or 0x2028 and 0xA028.
const char16_t Tempting[] = {0x0000, 0x0001, 0x000C, 0x000D, 0x000E, 0x000F, u'\'',
                             u'(',   u'&',   0x2027, 0x2028, 0x2029, 0x202A, 0x7FFF,
                             0x8000, 0x8027, 0xA028, 0xFDD0, 0xFFFE, 0xFFFF};

// The result counts from the start of the vector, not from the starting position.
qsizetype naiveFind(const std::vector<char16_t>& v, char16_t c, qsizetype from) {
    for (qsizetype i = from; i < qsizetype(v.size()); ++i)
        if (v[std::size_t(i)] == c)
            return i;
    return -1;
}

TEST(Utf16ScanTest, FindGivesThePlainLoopsAnswer) {
    std::mt19937 rng(7);
    for (char16_t target : Tempting) {
        // Length 0 is included, where data() may be null and must not be read.
        for (int n = 0; n <= 21; ++n) {
            for (int round = 0; round < 40; ++round) {
                std::vector<char16_t> v(static_cast<std::size_t>(n));
                for (char16_t& u : v)
                    u = Tempting[rng() % std::size(Tempting)];
                // Starting at n itself is allowed and must find nothing.
                for (qsizetype from = 0; from <= n; ++from)
                    ASSERT_EQ(utf16scan::find(v.data(), n, target, from),
                              naiveFind(v, target, from))
                        << "target " << int(target) << " length " << n << " from " << from;
            }
        }
    }
}

TEST(Utf16ScanTest, AnyOutsideGivesThePlainLoopsAnswer) {
    std::mt19937 rng(11);
    // The third pair is reversed, so no unit lies inside it and each one counts as outside.
    const std::pair<char16_t, char16_t> ranges[] = {
        {0x000E, 0x2028}, {1, 0x7FFE}, {0x8000, 0x7FFF}, {u'a', u'z'}};
    for (const auto& [low, high] : ranges) {
        for (int n = 0; n <= 21; ++n) {
            for (int round = 0; round < 200; ++round) {
                std::vector<char16_t> v(static_cast<std::size_t>(n));
                // Two draws in three fall into the range, so that long stretches without a hit
                // occur. For the reversed pair high - low + 1 is 0, which cannot be a divisor, so
                // the draw is simply low.
                for (char16_t& u : v)
                    u = rng() % 3 ? char16_t(low + rng() % (high >= low ? high - low + 1 : 1))
                                  : Tempting[rng() % std::size(Tempting)];
                // Every unit outside counts, or only the even ones.
                for (const bool evenOnly : {false, true}) {
                    // A unit must be outside and also pass the predicate. With a to z, a lone
                    // apostrophe (39) counts in the first pass but not in the even one, so the
                    // search must go on past it.
                    const auto pred = [&](char16_t c) { return !evenOnly || c % 2 == 0; };
                    bool want = false;
                    for (char16_t c : v)
                        want = want || ((c < low || c > high) && pred(c));
                    ASSERT_EQ(utf16scan::anyOutside(v.data(), n, low, high, pred), want)
                        << "range " << int(low) << ".." << int(high) << " length " << n;
                }
            }
        }
    }
}

} // namespace
