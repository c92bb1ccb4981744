// SPDX-License-Identifier: MIT
#include "codegen/upper_search.h"

#include "core/utf16_scan.h"

#include <algorithm>
#include <cstring>

namespace {

/** Patterns up to this length are compared in place; their worst case is this many passes. */
constexpr qsizetype ShortPattern = 24;

/** For each code unit: whether another code unit upper-cases to it. */
const std::vector<bool>& upperCaseTargets() {
    // Built once, on the first call, by running all 65536 code units through upperChar; later
    // calls only read it.
    static const std::vector<bool> targets = [] {
        std::vector<bool> t(0x10000, false);
        for (char32_t c = 0; c < 0x10000; ++c) {
            const char16_t u = upperChar(char16_t(c));
            // Units that map to themselves are not counted: 'a' marks 'A', but 'A' does not mark
            // itself.
            if (u != c)
                t[u] = true;
        }
        return t;
    }();
    return targets;
}

/** The UTF-8 width of a sequence by its first byte; 0 for a byte that begins none. */
int utf8WidthAt(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

char32_t decodeUtf8(const unsigned char* at, int width) {
    // The mask drops the length bits of the lead byte, so width must be 2 to 4. For C3 A9: C3 & 1F
    // = 3, then (3 << 6) | 29 gives E9.
    char32_t u = at[0] & (0xFF >> (width + 1));
    for (int k = 1; k < width; ++k)
        u = (u << 6) | (at[k] & 0x3F);
    return u;
}

} // namespace

// Only the text is upper-cased here; the pattern must be in upper case already and hold whole
// UTF-8 sequences within its m bytes. One index walks both sides, so characters match only when
// their encodings are equally wide.
bool matchesUpperBeyondAscii(const char* text, const char* upper, qsizetype m) {
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const auto* p = reinterpret_cast<const unsigned char*>(upper);
    for (qsizetype k = 0; k < m;) {
        if (p[k] < 0x80) {
            if (upperAscii(char(t[k])) != char(p[k]))
                return false;
            ++k;
            continue;
        }
        const int width = utf8WidthAt(p[k]);
        if (utf8WidthAt(t[k]) != width)
            return false;
        const char32_t c = decodeUtf8(p + k, width);
        const char32_t u = decodeUtf8(t + k, width);
        // Four-byte characters do not fit a char16_t and are compared exactly, without case.
        if (width == 4 ? u != c : upperChar(char16_t(u)) != c)
            return false;
        k += width;
    }
    return true;
}

void upperInto(QStringView text, QString& out) {
    out.resize(text.size());
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const char16_t* src = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i)
        dst[i] = upperChar(src[i]);
}

QString upperCopy(QStringView text) {
    QString out;
    upperInto(text, out);
    return out;
}

bool onlyItselfUpperCasesTo(char16_t c) {
    // Both tests are needed: 'A' is its own upper case, yet 'a' maps to it too, so a plain scan
    // for 'A' would miss matches.
    return upperChar(c) == c && !upperCaseTargets()[c];
}

UpperFinder::UpperFinder(QString upperPattern) : m_pattern(std::move(upperPattern)) {
    m_exactFirst = !m_pattern.isEmpty() && onlyItselfUpperCasesTo(m_pattern.front().unicode());
    const qsizetype m = m_pattern.size();
    if (m <= ShortPattern)
        return;
    const char16_t* p = reinterpret_cast<const char16_t*>(m_pattern.utf16());
    // m_border[i] is the length of the longest proper prefix that also ends at i; "ABAB" gives 0,
    // 0, 1, 2. Short patterns leave it empty, which is how find picks findShort.
    m_border.assign(std::size_t(m), 0);
    for (qsizetype i = 1, k = 0; i < m; ++i) {
        while (k > 0 && p[i] != p[k])
            k = m_border[std::size_t(k - 1)];
        if (p[i] == p[k])
            ++k;
        m_border[std::size_t(i)] = k;
    }
}

qsizetype UpperFinder::find(QStringView text, qsizetype from) const {
    const qsizetype m = m_pattern.size();
    if (m == 0 || text.size() - from < m)
        return -1;
    return m_border.empty() ? findShort(text.utf16(), text.size(), from)
                            : findLong(text.utf16(), text.size(), from);
}

qsizetype UpperFinder::findShort(const char16_t* t, qsizetype n, qsizetype from) const {
    const qsizetype m = m_pattern.size();
    const qsizetype last = n - m;
    const char16_t* p = reinterpret_cast<const char16_t*>(m_pattern.utf16());
    for (qsizetype i = from; i <= last; ++i) {
        if (m_exactFirst) {
            // The scan stops after `last`, the final start with room for m units, so the
            // comparison stays inside the text.
            i = utf16scan::find(t, last + 1, p[0], i);
            if (i < 0)
                return -1;
        }
        if (matchesUpperAt(t + i, p, m))
            return i;
    }
    return -1;
}

// Knuth-Morris-Pratt: i never moves back, so the time stays linear even for repetitive patterns.
qsizetype UpperFinder::findLong(const char16_t* t, qsizetype n, qsizetype from) const {
    const qsizetype m = m_pattern.size();
    const char16_t* p = reinterpret_cast<const char16_t*>(m_pattern.utf16());
    qsizetype k = 0; // pattern characters matched so far
    for (qsizetype i = from; i < n; ++i) {
        if (k == 0 && m_exactFirst) {
            // Skipping ahead is allowed only at k == 0, when no partial match would be lost.
            i = utf16scan::find(t, n, p[0], i);
            if (i < 0 || n - i < m)
                return -1;
        }
        const char16_t c = upperChar(t[i]);
        // On a mismatch, falls back to the next shorter prefix that still ends here, instead of
        // rereading text.
        while (k > 0 && c != p[k])
            k = m_border[std::size_t(k - 1)];
        if (c == p[k] && ++k == m)
            return i + 1 - m;
    }
    return -1;
}

// Matches are taken left to right without overlap, and inserted text is not searched again. The
// replacement must not point into the text's own buffer, which the in-place branch overwrites. On
// TooLarge that branch has already changed the text, while the growing branch leaves it as it was.
ReplaceOutcome replaceAllUpper(QString& text, const UpperFinder& finder, QStringView replacement,
                               qsizetype maxSize) {
    const qsizetype m = finder.size();
    if (m == 0 || text.size() < m)
        return ReplaceOutcome::None;
    qsizetype hit = finder.find(text, 0);
    if (hit < 0)
        return ReplaceOutcome::None;
    const qsizetype r = replacement.size();
    if (r <= m) {
        // Not longer: moved together in place, and the text keeps its buffer. What is still to
        // be searched lies behind everything written so far.
        const qsizetype n = text.size();
        char16_t* d = reinterpret_cast<char16_t*>(text.data());
        qsizetype to = hit;
        qsizetype from = hit;
        for (;;) {
            // Closes the gap before each hit; `to` never passes `from` because r <= m. Replacing
            // "AB" by "C" in "ABxABy" writes C, x, C, y and ends with to = 3, from = 5, so the
            // size becomes 3 + 6 - 5 = 4.
            std::memmove(d + to, d + from, std::size_t(hit - from) * sizeof(char16_t));
            to += hit - from;
            if (r > 0)
                std::memcpy(d + to, replacement.utf16(), std::size_t(r) * sizeof(char16_t));
            to += r;
            from = hit + m;
            hit = finder.find(QStringView(d, n), from);
            if (hit < 0)
                break;
        }
        std::memmove(d + to, d + from, std::size_t(n - from) * sizeof(char16_t));
        text.truncate(to + n - from);
        return text.size() > maxSize ? ReplaceOutcome::TooLarge : ReplaceOutcome::Replaced;
    }
    QString result;
    // Grown by hand, so that the text never takes more room than the limit allows.
    const auto makeRoom = [&](qsizetype more) {
        const qsizetype need = result.size() + more;
        if (need > maxSize)
            return false;
        // Doubles the capacity up to the limit: need 120, capacity 100 and maxSize 150 reserve
        // 150.
        if (need > result.capacity())
            result.reserve(std::min(maxSize, std::max(need, 2 * result.capacity())));
        return true;
    };
    // With one hit certain and r > m, this is the least possible final size, so a hopeless case
    // ends before any copying.
    if (!makeRoom(text.size() + r - m))
        return ReplaceOutcome::TooLarge;
    qsizetype from = 0;
    while (hit >= 0) {
        if (!makeRoom(hit - from + r))
            return ReplaceOutcome::TooLarge;
        result.append(QStringView(text).mid(from, hit - from));
        result.append(replacement);
        from = hit + m;
        hit = finder.find(text, from);
    }
    if (!makeRoom(text.size() - from))
        return ReplaceOutcome::TooLarge;
    result.append(QStringView(text).mid(from));
    text = std::move(result);
    return ReplaceOutcome::Replaced;
}
