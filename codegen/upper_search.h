// SPDX-License-Identifier: MIT
#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

/*
 * Case-insensitive search as replace-all defines it: every character is upper-cased on its own,
 * one character to one, so positions in the upper-cased copy are positions in the original.
 * The rule is upperChar and matchesUpperAt; UTF-16 text and UTF-8 bytes are its two kernels.
 */

/** An ASCII character upper-cased (the part of upperChar that ASCII text needs). */
inline char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

/** Upper-cases one UTF-16 code unit (a surrogate stays as it is). */
inline char16_t upperChar(char16_t c) {
    if (c < 0x80)
        return char16_t(upperAscii(char(c)));
    return QChar::toUpper(c);
}

/** Whether the `m` code units at `text` are those of `upper` once upper-cased. */
inline bool matchesUpperAt(const char16_t* text, const char16_t* upper, qsizetype m) {
    for (qsizetype k = 0; k < m; ++k) {
        if (upperChar(text[k]) != upper[k])
            return false;
    }
    return true;
}

/** matchesUpperAt for UTF-8 from the first character of `upper` beyond ASCII on. */
bool matchesUpperBeyondAscii(const char* text, const char* upper, qsizetype m);

/**
 * As matchesUpperAt for UTF-8: the `m` bytes at `text` hold the characters of `upper` (the
 * UTF-8 of upper-cased text) once upper-cased, each with the UTF-8 width of its match. ASCII is
 * compared byte by byte; any other character is decoded and upper-cased as UTF-16 is, but one
 * beyond U+FFFF, which stays as it is.
 */
inline bool matchesUpperAt(const char* text, const char* upper, qsizetype m) {
    for (qsizetype k = 0; k < m; ++k) {
        if (static_cast<unsigned char>(upper[k]) >= 0x80)
            return matchesUpperBeyondAscii(text + k, upper + k, m - k);
        if (upperAscii(text[k]) != upper[k])
            return false;
    }
    return true;
}

/** A hash of UTF-16 text for unordered containers keyed by views. */
struct TextHash {
    std::size_t operator()(QStringView text) const noexcept {
        std::uint64_t h = 1469598103934665603u; // FNV-1a
        for (QChar c : text)
            h = (h ^ c.unicode()) * 1099511628211u;
        return std::size_t(h ^ (h >> 29));
    }
};

/** `text` with each character upper-cased, into `out`. */
void upperInto(QStringView text, QString& out);
QString upperCopy(QStringView text);

/**
 * Whether `c` is the only code unit that upper-cases to `c`: then a plain comparison finds
 * exactly the places where the upper-cased text has it (true for most signs, e.g. ' and @).
 */
bool onlyItselfUpperCasesTo(char16_t c);

/**
 * Finds an upper-cased pattern in text that is upper-cased while it is compared, without a copy.
 * Short patterns are compared in place behind a fast scan for their first character; long ones
 * with a prefix table, so no search costs more than a pass over the text, whatever the lengths.
 */
class UpperFinder {
public:
    UpperFinder() = default;
    explicit UpperFinder(QString upperPattern);

    const QString& pattern() const { return m_pattern; }
    qsizetype size() const { return m_pattern.size(); }

    /** Where the pattern first occurs in `text` at or after `from`; -1 when nowhere. */
    qsizetype find(QStringView text, qsizetype from) const;

private:
    qsizetype findShort(const char16_t* t, qsizetype n, qsizetype from) const;
    qsizetype findLong(const char16_t* t, qsizetype n, qsizetype from) const;

    QString m_pattern;
    bool m_exactFirst = false;
    std::vector<qsizetype> m_border; // long patterns: longest proper border of each prefix
};

enum class ReplaceOutcome { None, Replaced, TooLarge };

/**
 * Replaces every occurrence of the finder's pattern in `text` (left to right, never overlapping,
 * an inserted replacement never searched again) by `replacement`, which must not point into
 * `text`. TooLarge, with `text` left in some state between, when the result would be longer than
 * `maxSize`.
 */
ReplaceOutcome replaceAllUpper(QString& text, const UpperFinder& finder, QStringView replacement,
                               qsizetype maxSize);
