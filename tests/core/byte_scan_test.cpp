// SPDX-License-Identifier: MIT
// The byte scans against plain loops, over every length and start around the block sizes, so
// that the block tails (the last sixteen bytes looked at again) are crossed from every side.
// The same tests run in the scalar build.

#include "core/byte_scan.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// The tests look for bytes of this table, so a draw hits one of them often, and the table also
// holds neighbours of the ranges they split: 0x7F and 0x80, 0xBF and 0xC0, 0xE1 and 0xE2. The
// values from 0x80 up need the cast, since a signed char cannot hold them and braces refuse the
// narrowing.
const char Tempting[] = {
    ',',        ';',  '\'',   '"',  '\r', '\n',       'a',        'A',        'z',
    'Z',        '@',  '`',    '{',  0x7F, char(0x80), char(0xC4), char(0xE2), char(0xEF),
    char(0xFF), '\0', '\x1F', '\\', '<',  '&',        char(0xBF), char(0xC0), char(0xE1)};

// Each byte takes one draw from the caller's generator. The tests seed it with a fixed number, so
// a failing length comes up again with the same bytes on the next run.
std::string randomBytes(std::mt19937& rng, int n) {
    std::string s(std::size_t(n), '\0');
    for (char& c : s)
        c = Tempting[rng() % std::size(Tempting)];
    return s;
}

TEST(ByteScanTest, ScansGiveThePlainLoopsAnswers) {
    std::mt19937 rng(11);
    for (int n = 0; n <= 40; ++n) {
        for (int round = 0; round < 30; ++round) {
            const std::string s = randomBytes(rng, n);
            const char* p = s.data();
            // The start may equal the length: nothing is left to look at then, and the scans must
            // answer -1 or an empty mask.
            for (qsizetype from = 0; from <= n; ++from) {
                SCOPED_TRACE(testing::Message() << "length " << n << " from " << from);
                qsizetype comma = -1, anyOf = -1, high = -1;
                // Walking backwards lets each match overwrite the one behind it, so the lowest
                // index from the start on is what remains. For "a,b," from 1, index 3 is noted
                // first and then replaced by 1.
                for (qsizetype i = n - 1; i >= from; --i) {
                    // A plain char may be signed, and then no byte would compare as 0x80 or more.
                    const auto b = static_cast<unsigned char>(p[i]);
                    comma = b == ',' ? i : comma;
                    anyOf = (b == '\r' || b == '\n' || b == 0xC4 || b == 0xEF) ? i : anyOf;
                    high = b >= 0x80 ? i : high;
                }
                ASSERT_EQ(bytescan::find(p, n, ',', from), comma);
                ASSERT_EQ((bytescan::findAnyOf<'\r', '\n', 0xC4, 0xEF>(p, n, from)), anyOf);
                ASSERT_EQ(bytescan::findHigh(p, n, from), high);
                // Bit k stands for the byte at from + k. Near the end the window is shorter than a
                // block, and the bits past the last byte must be 0.
                unsigned bits = 0;
                for (qsizetype k = 0; k < bytescan::BlockBytes && from + k < n; ++k)
                    bits |= unsigned(p[from + k] == '\'') << k;
                ASSERT_EQ(bytescan::equalBits(p, n, from, '\''), bits);
            }
            // Counting up to a number of line ends: where the last one counted ends.
            for (qint64 most = 0; most <= 6; ++most) {
                // With "a\nb\n" and a limit of 1 the loop stops with want 1 and after 2; with a
                // limit of 5 it runs out of text with want 2 and after 4. A limit of 0, or no line
                // end at all, leaves both at 0.
                qint64 want = 0;
                qsizetype after = 0;
                for (qsizetype i = 0; i < n && want < most; ++i) {
                    if (p[i] == '\n') {
                        ++want;
                        after = i + 1;
                    }
                }
                // No right answer is negative, so a call that left the count untouched would be
                // noticed.
                qint64 count = -1;
                ASSERT_EQ(bytescan::afterNth(p, n, '\n', most, count), after)
                    << "length " << n << " most " << most;
                ASSERT_EQ(count, want);
            }
        }
    }
}

TEST(ByteScanTest, WindowsOfSixtyFourBytesMarkWhatThePlainLoopMarks) {
    std::mt19937 rng(13);
    // Lengths up to 140 go past two whole windows of 64 bytes, so full windows, cut ones and empty
    // ones all occur.
    for (int n = 0; n <= 140; ++n) {
        const std::string s = randomBytes(rng, n);
        const char* p = s.data();
        for (qsizetype from = 0; from <= n; ++from) {
            std::uint64_t want[2] = {0, 0};
            for (qsizetype k = 0; k < 64 && from + k < n; ++k) {
                // The comparison is widened before the shift because k reaches 63, which is beyond
                // the width of an int.
                want[0] |= std::uint64_t(p[from + k] == '"') << k;
                want[1] |= std::uint64_t(p[from + k] == '\0') << k;
            }
            std::uint64_t got[2];
            // The masks come back in the order of the bytes asked for: the quote in got[0], the 0
            // byte in got[1].
            bytescan::equalBits64(p, n, from, {'"', '\0'}, got);
            ASSERT_EQ(got[0], want[0]) << "length " << n << " from " << from;
            ASSERT_EQ(got[1], want[1]) << "length " << n << " from " << from;
            std::uint64_t classes[3] = {0, 0, 0};
            for (qsizetype k = 0; k < 64 && from + k < n; ++k) {
                const auto b = static_cast<unsigned char>(p[from + k]);
                // The three classes overlap. 0xBF sets the first two, 0xC4 the first and the
                // third, 0xE1 the first alone, and a line feed only the third.
                classes[0] |= std::uint64_t(b >= 0x80) << k;
                classes[1] |= std::uint64_t(b >= 0x80 && b < 0xC0) << k;
                classes[2] |= std::uint64_t(b >= 0xE2 || b == '\n' || b == 0xC4) << k;
            }
            std::uint64_t utf8[3];
            bytescan::utf8Bits64<'\n', 0xC4>(p, n, from, 0xE2, utf8);
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(utf8[i], classes[i]) << i << " length " << n << " from " << from;
        }
    }
}

TEST(ByteScanTest, FindPairTakesOnlyWindowsWithBothBytesAndTheChecksYes) {
    std::mt19937 rng(12);
    for (int n = 0; n <= 40; ++n) {
        // With a gap of 0 one byte would have to be both the letter and the quote, so no window
        // passes and -1 is expected. A gap of 17 puts the two bytes more than sixteen apart.
        for (qsizetype gap : {0, 1, 3, 17}) {
            const std::string s = randomBytes(rng, n);
            const char* p = s.data();
            // 'A' in either case first, '\'' exactly last; the check, which has the last word
            // (the scan may ask it about windows that lack them), takes every third window.
            const auto passes = [&](qsizetype at) {
                // This reads the byte at + gap, so it may only be asked about windows that end
                // before n.
                return (p[at] == 'a' || p[at] == 'A') && p[at + gap] == '\'';
            };
            const auto check = [&](qsizetype at) { return passes(at) && at % 3 == 0; };
            for (qsizetype from = 0; from <= n; ++from) {
                SCOPED_TRACE(testing::Message()
                             << "length " << n << " gap " << gap << " from " << from);
                // The 0x20 beside 'a' is the bit in which the cases differ: 'A' is 0x41, and 0x41
                // | 0x20 is 0x61, which is 'a'. The 0 beside the quote leaves no bit open.
                const qsizetype got =
                    bytescan::findPair(p, n, from, gap, 'a', 0x20, '\'', 0, check);
                qsizetype expected = -1;
                for (qsizetype at = from; at + gap < n && expected < 0; ++at)
                    expected = check(at) ? at : -1;
                ASSERT_EQ(got, expected);
            }
        }
    }
}

TEST(ByteScanTest, CopiesStopAtTheByteAndWriteOnlyTheirRoom) {
    std::mt19937 rng(13);
    for (int n = 0; n <= 32; ++n) {
        for (int round = 0; round < 30; ++round) {
            // Source and destination both have sixteen bytes beyond n, as room for a copy that
            // moves whole blocks. The 'x' filling is no stop byte in this test.
            const std::string s = randomBytes(rng, n) + std::string(16, 'x');
            std::string dst(std::size_t(n) + 16, '#');
            const qsizetype got = bytescan::copyShortUpTo(s.data(), n, dst.data(), '\'');
            const qsizetype quote = qsizetype(s.substr(0, std::size_t(n)).find('\''));
            const qsizetype expected = quote == qsizetype(std::string::npos) ? -1 : quote;
            ASSERT_EQ(got, expected) << "length " << n;
            // Only the bytes before the stop are compared. For "ab'cd" the quote is at 2, so two
            // bytes must match and what follows in the destination is left open.
            const std::size_t copied = std::size_t(expected < 0 ? n : expected);
            ASSERT_EQ(dst.substr(0, copied), s.substr(0, copied)) << "length " << n;

            // A set with the controls, as JSON's escapes have, and one without.
            for (const bytescan::ByteSet& set : {bytescan::ByteSet{true, {'"', '\\', '"', '"'}},
                                                 bytescan::ByteSet{false, {'<', '>', '&', '\''}}}) {
                std::string into(std::size_t(n) + 16, '#');
                const qsizetype stop = bytescan::copyShortUpToAnyOf(s.data(), n, into.data(), set);
                qsizetype first = 0;
                // The set's own holds() is the measure here; first ends at n when no byte belongs
                // to the set, which the copy reports as -1.
                while (first < n && !set.holds(s[std::size_t(first)]))
                    ++first;
                // A 0 byte may stop a set without the controls too; the caller copies it.
                ASSERT_TRUE(
                    stop == (first < n ? first : -1) ||
                    (!set.controls && stop >= 0 && stop < first && s[std::size_t(stop)] == 0))
                    << "length " << n;
                const std::size_t done = std::size_t(stop < 0 ? n : stop);
                ASSERT_EQ(into.substr(0, done), s.substr(0, done)) << "length " << n;
            }

            std::string padded(std::size_t(n) + 16, '#');
            // The returned pointer is the end of the n bytes copied, not the end of the padding,
            // so a caller can go on writing there.
            ASSERT_EQ(bytescan::copyPadded(s.data(), n, padded.data()), padded.data() + n);
            ASSERT_EQ(padded.substr(0, std::size_t(n)), s.substr(0, std::size_t(n)));
        }
    }
}

} // namespace
