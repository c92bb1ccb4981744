// SPDX-License-Identifier: MIT
#include "codegen/text_filters.h"

#include <algorithm>

namespace {

/** Characters, not code units: a pair of surrogates is one. */
qsizetype characters(QStringView value) {
    // Starts from the code units and takes one off per complete pair. Pairs can't overlap, since
    // no unit is both a high and a low surrogate; an unpaired one counts as a character.
    qsizetype n = value.size();
    for (qsizetype i = 0; i + 1 < value.size(); ++i)
        if (value[i].isHighSurrogate() && value[i + 1].isLowSurrogate())
            --n;
    return n;
}

/** The code units of the first (or, `fromEnd`, last) `count` characters of `value`. */
qsizetype unitsOf(QStringView value, qsizetype count, bool fromEnd) {
    qsizetype units = 0;
    const qsizetype n = value.size();
    // Stops at the end of the value, so a count beyond its length yields the whole value and a
    // count of 0 yields nothing. A pair is taken whole from either end, so a cut never splits it.
    for (qsizetype taken = 0; taken < count && units < n; ++taken) {
        const qsizetype at = fromEnd ? n - 1 - units : units;
        const bool pair =
            fromEnd ? at > 0 && value[at].isLowSurrogate() && value[at - 1].isHighSurrogate()
                    : at + 1 < n && value[at].isHighSurrogate() && value[at + 1].isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return units;
}

bool isAsciiSpace(unsigned char b) {
    return b == ' ' || (b >= 0x09 && b <= 0x0D); // QChar::isSpace below U+0080
}

/** Whether a character that starts with `lead` may be a blank beyond ASCII (U+0085 to U+3000). */
bool mayBeWideBlank(unsigned char lead) {
    return lead == 0xC2 || lead == 0xE1 || lead == 0xE2 || lead == 0xE3;
}

/** `utf8` without the blanks around it; nothing when a blank beyond ASCII may end it. */
std::optional<QByteArrayView> trimmedUtf8(QByteArrayView utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    // The front is trimmed first; if the value is all ASCII blanks, p meets end and the result is
    // an empty view.
    while (p < end && isAsciiSpace(*p))
        ++p;
    while (end > p && isAsciiSpace(end[-1]))
        --end;
    if (p < end) {
        const unsigned char* last = end - 1;
        while (last > p && (*last & 0xC0) == 0x80)
            --last; // to the start of the last character
        // Only lead bytes are looked at, so a plain character such as £ (C2 A3) also gives
        // nothing. That is why the result means "may be a blank" and not "is one".
        if (mayBeWideBlank(*p) || mayBeWideBlank(*last))
            return std::nullopt;
    }
    return QByteArrayView(reinterpret_cast<const char*>(p), end - p);
}

} // namespace

namespace valuefilters {

QStringView trimText(const ValueStep&, QStringView value, QString&) {
    return value.trimmed();
}

std::optional<QByteArrayView> trimUtf8(const ValueStep&, QByteArrayView utf8, QByteArray&) {
    return trimmedUtf8(utf8);
}

QStringView defaultText(const ValueStep& step, QStringView value, QString& out) {
    // Only an empty value is replaced; one made of blanks stays unless it was trimmed before.
    return value.isEmpty() ? madeInto(step.args.value(0), out) : value;
}

qsizetype defaultUnits(const ValueStep& step, QStringView value) {
    return value.isEmpty() ? step.args.value(0).size() : value.size();
}

QStringView leftText(const ValueStep& step, QStringView value, QString& out) {
    return madeInto(value.left(unitsOf(value, step.count, false)).toString(), out);
}

QStringView rightText(const ValueStep& step, QStringView value, QString& out) {
    return madeInto(value.right(unitsOf(value, step.count, true)).toString(), out);
}

QStringView padText(const ValueStep& step, QStringView value, QString& out) {
    const qsizetype size = characters(value);
    if (size >= step.count)
        return value;
    // Spaces go after the value, which is never shortened: a count of 5 turns abc into abc and two
    // spaces.
    return madeInto(value.toString() + QString(step.count - size, u' '), out);
}

QStringView zfillText(const ValueStep& step, QStringView value, QString& out) {
    const qsizetype size = characters(value);
    if (size >= step.count)
        return value;
    // A leading sign stays in front of the zeros and counts towards the width: -5 filled to 4
    // becomes -005.
    const qsizetype sign = !value.isEmpty() && (value[0] == u'-' || value[0] == u'+') ? 1 : 0;
    return madeInto(value.left(sign).toString() + QString(step.count - size, u'0') +
                        value.mid(sign).toString(),
                    out);
}

qsizetype filledUnits(const ValueStep& step, QStringView value) {
    // Serves pad and zfill alike, as both add one code unit per missing character. A single
    // surrogate pair filled to 3 takes 2 + 2 = 4 units.
    return value.size() + std::max<qsizetype>(0, step.count - characters(value));
}

std::pair<qsizetype, qsizetype> defaultGrowth(const ValueStep& step) {
    // Measured in UTF-8 bytes, unlike defaultUnits, which counts UTF-16 units: a default of é is 2
    // here and 1 there.
    return {1, step.args.value(0).toUtf8().size()};
}

std::pair<qsizetype, qsizetype> filledGrowth(const ValueStep& step) {
    // An empty value needs the most filling, step.count characters, and a space or a zero is one
    // byte in UTF-8.
    return {1, step.count};
}

} // namespace valuefilters
