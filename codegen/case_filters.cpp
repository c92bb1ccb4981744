// SPDX-License-Identifier: MIT
#include "codegen/case_filters.h"

#include "codegen/value_bytes.h"

#include <algorithm>

namespace {

enum class SimpleCase { NotSimple, Same, Written };

/**
 * The Latin-1 letter `u` in upper or lower case, where the case is a single Latin-1 letter too,
 * as Qt's case rules give it; 0 for ß, µ and ÿ, whose upper case lies beyond (or is two).
 */
char16_t latin1Case(char16_t u, bool upper) {
    if (upper) {
        if ((u >= u'a' && u <= u'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
            return char16_t(u - 0x20);
        return u == 0xB5 || u == 0xDF || u == 0xFF ? 0 : u;
    }
    if ((u >= u'A' && u <= u'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
        return char16_t(u + 0x20);
    return u;
}

/**
 * `value` upper- or lower-cased into `out` when every character is in Latin-1 and its case is
 * one Latin-1 letter; any other value is left to Qt's case rules.
 */
SimpleCase simpleCaseInto(QStringView value, bool upper, QString& out) {
    qsizetype first = -1; // the first character that changes
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t u = value[i].unicode();
        const char16_t put = u < 0x100 ? latin1Case(u, upper) : 0;
        if (!put)
            return SimpleCase::NotSimple;
        if (put != u && first < 0)
            first = i;
    }
    if (first < 0)
        return SimpleCase::Same;
    out.resize(value.size());
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (QChar c : value)
        *dst++ = latin1Case(c.unicode(), upper);
    return SimpleCase::Written;
}

/**
 * `value` upper- or lower-cased by Qt's rules, handed to `take` a piece at a time: Qt takes time
 * that grows with the square of a text whose case is longer (ß as SS), and its rules look at one
 * character at a time, so pieces (never cut between the two halves of a pair) give the same.
 */
template <class Take> void casedInPieces(QStringView value, bool upper, const Take& take) {
    constexpr qsizetype Piece = 1024;
    for (qsizetype at = 0; at < value.size();) {
        qsizetype size = std::min(value.size() - at, Piece);
        if (at + size < value.size() && value[at + size - 1].isHighSurrogate())
            --size;
        const QString piece = value.sliced(at, size).toString();
        take(upper ? piece.toUpper() : piece.toLower());
        at += size;
    }
}

/** `utf8` cased into `out` when each character is a Latin-1 one whose case is one too. */
std::optional<QByteArrayView> casedUtf8(QByteArrayView utf8, bool upper, QByteArray& out) {
    auto* const start = reinterpret_cast<unsigned char*>(roomFor(out, utf8.size()));
    auto* dst = start;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    bool changed = false;
    while (p < end) {
        char16_t u = *p;
        if (u >= 0x80) {
            if ((u != 0xC2 && u != 0xC3) || end - p < 2 || (p[1] & 0xC0) != 0x80)
                return std::nullopt;
            u = char16_t((u & 0x1F) << 6 | (p[1] & 0x3F));
        }
        const char16_t put = latin1Case(u, upper);
        if (!put)
            return std::nullopt;
        changed = changed || put != u;
        if (u < 0x80) {
            *dst++ = static_cast<unsigned char>(put);
            ++p;
        } else {
            *dst++ = static_cast<unsigned char>(0xC0 | put >> 6);
            *dst++ = static_cast<unsigned char>(0x80 | (put & 0x3F));
            p += 2;
        }
    }
    return changed ? QByteArrayView(start, dst - start) : utf8;
}

} // namespace

namespace valuefilters {

QStringView casedText(const ValueStep& step, QStringView value, QString& out) {
    const bool upper = step.kind == StepKind::Upper;
    switch (simpleCaseInto(value, upper, out)) {
    case SimpleCase::Written:
        return out;
    case SimpleCase::Same:
        return value;
    case SimpleCase::NotSimple:
        break;
    }
    QString made;
    casedInPieces(value, upper, [&made](QStringView piece) { made += piece; });
    return madeInto(std::move(made), out);
}

qsizetype casedUnits(const ValueStep& step, QStringView value) {
    qsizetype made = 0;
    casedInPieces(value, step.kind == StepKind::Upper,
                  [&made](QStringView piece) { made += piece.size(); });
    return made;
}

std::optional<QByteArrayView> caseUtf8(const ValueStep& step, QByteArrayView utf8,
                                       QByteArray& out) {
    return casedUtf8(utf8, step.kind == StepKind::Upper, out);
}

} // namespace valuefilters
