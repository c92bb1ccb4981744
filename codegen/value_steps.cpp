// SPDX-License-Identifier: MIT
#include "codegen/value_steps.h"

#include "codegen/date_filter.h"
#include "codegen/expansion_options.h"
#include "codegen/messages.h"
#include "codegen/value_bytes.h"
#include "core/message_format.h"
#include "core/utf16_scan.h"

#include <QDateTime>
#include <QVarLengthArray>

#include <type_traits>

namespace {

/** `value` with each single quote doubled, into `out` (which keeps its capacity). */
void doubleQuotesInto(QStringView value, QString& out) {
    out.resize(value.size() + value.count(QLatin1Char('\'')));
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (QChar c : value) {
        *dst++ = c.unicode();
        if (c == QLatin1Char('\''))
            *dst++ = u'\'';
    }
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

/**
 * A number as people write it, with a dot: of "." and ",", the one that comes last is the decimal
 * mark when both occur; one alone is the decimal mark when it occurs once, else it marks
 * thousands. Blanks and apostrophes between digits mark thousands too.
 */
QString normalDecimal(QStringView value) {
    const QStringView text = value.trimmed();
    const qsizetype lastDot = text.lastIndexOf(u'.');
    const qsizetype lastComma = text.lastIndexOf(u',');
    QChar decimal;
    if (lastDot >= 0 && lastComma >= 0)
        decimal = lastDot > lastComma ? u'.' : u',';
    else if (lastDot >= 0 && text.count(u'.') == 1)
        decimal = u'.';
    else if (lastComma >= 0 && text.count(u',') == 1)
        decimal = u',';
    QString out;
    bool digits = false;
    bool point = false;
    bool fraction = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isDigit(c)) {
            out += c;
            digits = true;
            fraction = fraction || point;
        } else if ((c == u'-' || c == u'+') && i == 0) {
            if (c == u'-')
                out += c;
        } else if (c == decimal && !point && digits) {
            out += u'.';
            point = true;
        } else if ((c == u'.' || c == u',' || c == u' ' || c == u'\'' || c == QChar(0xA0) ||
                    c == QChar(0x202F)) &&
                   c != decimal && digits && !point && i + 1 < text.size() &&
                   isDigit(text[i + 1])) {
            // a thousands mark
        } else {
            throw ValueFilterError(ValueFilterError::Kind::Number, value.toString(), QString());
        }
    }
    if (!digits || (point && !fraction))
        throw ValueFilterError(ValueFilterError::Kind::Number, value.toString(), QString());
    return out;
}

/**
 * A number SQL reads as one: a sign, digits without a leading zero, a decimal point. On text or
 * on UTF-8, where every character it looks for is the same one byte.
 */
template <typename View> bool isSqlNumberIn(View v) {
    const auto at = [&v](qsizetype i) { return unitAt(v, i); };
    qsizetype i = 0;
    if (i < v.size() && (at(i) == u'-' || at(i) == u'+'))
        ++i;
    const qsizetype start = i;
    while (i < v.size() && at(i) >= u'0' && at(i) <= u'9')
        ++i;
    const qsizetype intDigits = i - start;
    if (intDigits == 0 || (intDigits > 1 && at(start) == u'0'))
        return false;
    if (i == v.size())
        return true;
    if (at(i) != u'.')
        return false;
    const qsizetype fracStart = ++i;
    while (i < v.size() && at(i) >= u'0' && at(i) <= u'9')
        ++i;
    return i == v.size() && i > fracStart;
}

bool isSqlNumber(QStringView v) {
    return isSqlNumberIn(v);
}

/** `value` between `open` and `close`, each `close` in it doubled, into `out`. */
void quotedInto(QStringView value, QChar open, QChar close, QString& out) {
    out.resize(value.size() + value.count(close) + 2);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    *dst++ = open.unicode();
    for (QChar c : value) {
        *dst++ = c.unicode();
        if (c == close)
            *dst++ = c.unicode();
    }
    *dst = close.unicode();
}

QString quoted(QStringView value, QChar open, QChar close) {
    QString out;
    quotedInto(value, open, close, out);
    return out;
}

/**
 * Finds are compared in place up to this length (so at most this many passes); longer ones with
 * a prefix table, so that no search costs more than a pass over the text and one over the find.
 */
constexpr qsizetype ShortFind = 24;

/**
 * Calls `take(at)` for each occurrence of `find` (not empty) in `text`, left to right, never
 * overlapping, as QString::replace finds them.
 */
template <class Take> void forEachMatch(QStringView text, QStringView find, const Take& take) {
    const char16_t* t = text.utf16();
    const char16_t* f = find.utf16();
    const qsizetype n = text.size();
    const qsizetype m = find.size();
    if (m > n)
        return;
    if (m <= ShortFind) {
        for (qsizetype at = 0; (at = utf16scan::find(t, n - m + 1, f[0], at)) >= 0;) {
            if (std::equal(f + 1, f + m, t + at + 1)) {
                take(at);
                at += m;
            } else {
                ++at;
            }
        }
        return;
    }
    std::vector<qsizetype> border(std::size_t(m), 0); // longest proper border of each prefix
    for (qsizetype i = 1, k = 0; i < m; ++i) {
        while (k > 0 && f[i] != f[k])
            k = border[std::size_t(k - 1)];
        if (f[i] == f[k])
            ++k;
        border[std::size_t(i)] = k;
    }
    for (qsizetype i = 0, k = 0; i < n; ++i) {
        while (k > 0 && t[i] != f[k])
            k = border[std::size_t(k - 1)];
        if (t[i] == f[k] && ++k == m) {
            take(i - m + 1);
            k = 0; // matches never overlap
        }
    }
}

qsizetype matchCount(QStringView text, QStringView find) {
    qsizetype count = 0;
    forEachMatch(text, find, [&count](qsizetype) { ++count; });
    return count;
}

/** `text` with its `count` occurrences of `find` (not empty) replaced by `with`, into `out`. */
void replacedInto(QStringView text, QStringView find, QStringView with, qsizetype count,
                  QString& out) {
    out.resize(text.size() + count * (with.size() - find.size()));
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const char16_t* src = text.utf16();
    qsizetype from = 0;
    forEachMatch(text, find, [&](qsizetype at) {
        dst = std::copy(src + from, src + at, dst);
        dst = std::copy(with.utf16(), with.utf16() + with.size(), dst);
        from = at + find.size();
    });
    std::copy(src + from, src + text.size(), dst);
}

} // namespace

QString replaced(QStringView text, QStringView find, QStringView with) {
    if (find.isEmpty())
        return text.toString();
    QString out;
    replacedInto(text, find, with, matchCount(text, find), out);
    return out;
}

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

QString urlEncoded(QStringView value) {
    const QByteArray utf8 = value.toUtf8();
    QString out;
    out.reserve(utf8.size());
    for (char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '_' || b == '.' || b == '~') {
            out += QLatin1Char(char(b));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char("0123456789ABCDEF"[b >> 4]);
            out += QLatin1Char("0123456789ABCDEF"[b & 15]);
        }
    }
    return out;
}

/** Characters, not code units: a pair of surrogates is one. */
qsizetype characters(QStringView value) {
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
    for (qsizetype taken = 0; taken < count && units < n; ++taken) {
        const qsizetype at = fromEnd ? n - 1 - units : units;
        const bool pair =
            fromEnd ? at > 0 && value[at].isLowSurrogate() && value[at - 1].isHighSurrogate()
                    : at + 1 < n && value[at].isHighSurrogate() && value[at + 1].isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return units;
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

} // namespace

namespace {
QString valueFilterMessage(ValueFilterError::Kind kind, const QString& text, qint64 line,
                           const QString& field, const QString& value, const QString& format) {
    if (kind == ValueFilterError::Kind::Date)
        return formatMessage(text.isEmpty() ? QString::fromUtf8(MessageText::DateNotInFormat)
                                            : text,
                             {line, field, value, format});
    return formatMessage(text.isEmpty() ? QString::fromUtf8(MessageText::NotANumber) : text,
                         {line, field, value});
}
} // namespace

ValueFilterError::ValueFilterError(Kind kind, QString value, QString format, QString field,
                                   qint64 line, const QString& text)
    : AppError(valueFilterMessage(kind, text, line, field, value, format)), kind(kind),
      value(std::move(value)), format(std::move(format)), field(std::move(field)), line(line) {}

ValueFilterError ValueFilterError::at(const QString& atField, qint64 atLine) const {
    return ValueFilterError(kind, value, format, atField, atLine);
}

ValueFilterError ValueFilterError::worded(const QString& dateText,
                                          const QString& numberText) const {
    return ValueFilterError(kind, value, format, field, line,
                            kind == Kind::Date ? dateText : numberText);
}

std::optional<ValueChain> parseFilters(QStringView spec, bool& raw, QString& fault) {
    ValueChain chain;
    raw = false;
    qsizetype i = 0;
    const qsizetype n = spec.size();
    for (;;) {
        const qsizetype nameFrom = i;
        while (i < n && spec[i] != u'|' && spec[i] != u'(')
            ++i;
        const QString name = spec.mid(nameFrom, i - nameFrom).toString();
        QStringList args;
        bool hasArgs = false;
        if (i < n && spec[i] == u'(') {
            hasArgs = true;
            ++i;
            QString arg;
            bool closed = false;
            while (i < n) {
                const QChar c = spec[i++];
                if (c == u'\\' && i < n) {
                    arg += spec[i++];
                } else if (c == u',') {
                    args.append(arg);
                    arg.clear();
                } else if (c == u')') {
                    args.append(arg);
                    closed = true;
                    break;
                } else {
                    arg += c;
                }
            }
            if (!closed || (i < n && spec[i] != u'|')) {
                fault = name;
                return std::nullopt;
            }
        }
        fault = name;
        const auto rows = filterRows();
        const auto found = std::find_if(rows.begin(), rows.end(), [&name](const FilterRow& row) {
            return name == QLatin1String(row.name);
        });
        if (found == rows.end())
            return std::nullopt;
        ValueStep step{found->kind.value_or(StepKind::DoubleQuotes)}; // raw's is not kept
        if (found->number) {
            bool ok = false;
            step.count = args.size() == 1 ? args[0].trimmed().toLongLong(&ok) : 0;
            if (!ok || step.count < 0 || step.count > (1 << 20))
                return std::nullopt;
        } else if (found->optionalText && !hasArgs) {
            step.args = QStringList{QString()};
        } else if (found->texts == 0 ? hasArgs : args.size() != found->texts) {
            return std::nullopt;
        } else {
            step.args = args;
        }
        if (found->accepts && !found->accepts(step))
            return std::nullopt;
        if (found->kind)
            chain.push_back(step);
        else
            raw = true; // raw puts no step in: it takes the run's steps out
        if (i >= n)
            break;
        ++i; // the "|"
    }
    fault.clear();
    return chain;
}

namespace {

/** The most UTF-8 bytes `step` makes of a value of n bytes: times * n + plus, as {times, plus}. */
std::pair<qsizetype, qsizetype> stepGrowth(const ValueStep& step) {
    switch (step.kind) {
    case StepKind::DoubleQuotes:
        return {2, 0};
    case StepKind::Escape:
        return {6, 0};
    case StepKind::EmptyAsNull:
        return {1, 4};
    default:
        return filterRowOf(step.kind)->growth(step);
    }
}

} // namespace

std::pair<qsizetype, qsizetype> chainGrowth(const ValueChain& chain) {
    // Generous: only ever used to size and batch, never to cut.
    qsizetype a = 1;
    qsizetype b = 0;
    for (const ValueStep& step : chain) {
        const auto [times, plus] = stepGrowth(step);
        a = std::min<qsizetype>(a * times, qsizetype(1) << 20);
        b = std::min<qsizetype>(b * times + plus, qsizetype(1) << 30);
    }
    return {a, b};
}

ByteRule byteRuleOf(StepKind kind) {
    switch (kind) {
    case StepKind::DoubleQuotes:
    case StepKind::Escape:
        return ByteRule::EachAscii;
    case StepKind::EmptyAsNull:
        return ByteRule::EmptyValue;
    default:
        return ByteRule::WholeValue;
    }
}

QStringView applyStep(const ValueStep& step, QStringView value, QString& out) {
    switch (step.kind) {
    case StepKind::DoubleQuotes:
        if (utf16scan::find(value.utf16(), value.size(), u'\'') < 0)
            return value;
        doubleQuotesInto(value, out);
        return out;
    case StepKind::Escape:
        if (!needsEscape(value, step.escape))
            return value;
        out = escapeValue(value, step.escape);
        return out;
    case StepKind::EmptyAsNull:
        return value.isEmpty() ? QStringView(NullValueText) : value;
    default:
        return filterRowOf(step.kind)->text(step, value, out);
    }
}

namespace {

/**
 * The most code units `step` can make of a value of `size` units, told without looking at it:
 * no more than its UTF-8 bytes, and a code unit is at most three bytes.
 */
qsizetype unitsBound(const ValueStep& step, qsizetype size) {
    const auto [times, plus] = stepGrowth(step);
    return times * 3 * size + plus;
}

/**
 * Exactly how many code units `step` makes of `value`, counted without making it; -1 for a step
 * that is measured once it is done.
 */
qsizetype unitsMade(const ValueStep& step, QStringView value) {
    const qsizetype size = value.size();
    switch (step.kind) {
    case StepKind::DoubleQuotes:
        return size + value.count(u'\'');
    case StepKind::Escape:
        return escapedSize(value, step.escape);
    case StepKind::EmptyAsNull:
        return value.isEmpty() ? NullValueText.size() : size;
    default: {
        const FilterRow* row = filterRowOf(step.kind);
        return row && row->units ? row->units(step, value) : -1;
    }
    }
}

} // namespace

QStringView applyChain(const ValueChain& chain, QStringView value, std::array<QString, 2>& buffers,
                       qsizetype limit) {
    std::size_t next = 0; // the buffer that does not hold `value`
    for (const ValueStep& step : chain) {
        // Past the limit the record is refused anyway: a chain that multiplies its value is
        // stopped before the step that would make it too long, not after.
        if (unitsBound(step, value.size()) > limit && unitsMade(step, value) > limit)
            throw RecordTooLargeError(RecordTooLargeError::Cause::Filters, 0, limit);
        const QStringView put = applyStep(step, value, buffers[next]);
        if (put.size() > limit)
            throw RecordTooLargeError(RecordTooLargeError::Cause::Filters, 0, limit);
        if (put.data() == buffers[next].constData() && !put.isEmpty())
            next ^= 1;
        value = put;
    }
    return value;
}

namespace {

/** What the filter sql makes of the UTF-8 value `utf8`: a view of it, of a constant or of `out`. */
QByteArrayView sqlLiteralUtf8(QByteArrayView utf8, QByteArray& out) {
    if (utf8.isEmpty())
        return NullUtf8;
    if (isSqlNumberIn(utf8))
        return utf8;
    // A quote is one byte in UTF-8 and never part of another character's bytes.
    char* const start = roomFor(out, 2 * utf8.size() + 2);
    char* dst = start;
    *dst++ = '\'';
    dst = copyDoubled(utf8, dst);
    *dst++ = '\'';
    return QByteArrayView(start, dst - start);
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
    while (p < end && isAsciiSpace(*p))
        ++p;
    while (end > p && isAsciiSpace(end[-1]))
        --end;
    if (p < end) {
        const unsigned char* last = end - 1;
        while (last > p && (*last & 0xC0) == 0x80)
            --last; // to the start of the last character
        if (mayBeWideBlank(*p) || mayBeWideBlank(*last))
            return std::nullopt;
    }
    return QByteArrayView(reinterpret_cast<const char*>(p), end - p);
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

namespace {

// The filters: their text, units, growth and UTF-8 forms, then their table.

/** `made` as the step's text, in `out` (whose room it takes over). */
QStringView madeInto(QString made, QString& out) {
    out = std::move(made);
    return out;
}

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

QStringView trimText(const ValueStep&, QStringView value, QString&) {
    return value.trimmed();
}

std::optional<QByteArrayView> trimUtf8(const ValueStep&, QByteArrayView utf8, QByteArray&) {
    return trimmedUtf8(utf8);
}

QStringView defaultText(const ValueStep& step, QStringView value, QString& out) {
    return value.isEmpty() ? madeInto(step.args.value(0), out) : value;
}

qsizetype defaultUnits(const ValueStep& step, QStringView value) {
    return value.isEmpty() ? step.args.value(0).size() : value.size();
}

QStringView replaceText(const ValueStep& step, QStringView value, QString& out) {
    const QString& find = step.args.value(0);
    const qsizetype count = find.isEmpty() ? 0 : matchCount(value, find);
    if (count == 0)
        return value;
    replacedInto(value, find, step.args.value(1), count, out);
    return out;
}

qsizetype replaceUnits(const ValueStep& step, QStringView value) {
    const QString& find = step.args.value(0);
    if (find.isEmpty())
        return value.size();
    return value.size() + matchCount(value, find) * (step.args.value(1).size() - find.size());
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
    return madeInto(value.toString() + QString(step.count - size, u' '), out);
}

QStringView zfillText(const ValueStep& step, QStringView value, QString& out) {
    const qsizetype size = characters(value);
    if (size >= step.count)
        return value;
    const qsizetype sign = !value.isEmpty() && (value[0] == u'-' || value[0] == u'+') ? 1 : 0;
    return madeInto(value.left(sign).toString() + QString(step.count - size, u'0') +
                        value.mid(sign).toString(),
                    out);
}

qsizetype filledUnits(const ValueStep& step, QStringView value) {
    return value.size() + std::max<qsizetype>(0, step.count - characters(value));
}

QStringView dateText(const ValueStep& step, QStringView value, QString& out) {
    if (value.isEmpty())
        return value;
    if (step.args.size() == 2 && plainDateInto(value, step.args.at(0), step.args.at(1), out))
        return out;
    return madeInto(convertDate(value, step.args.value(0), step.args.value(1)), out);
}

std::optional<QByteArrayView> dateUtf8(const ValueStep& step, QByteArrayView utf8,
                                       QByteArray& out) {
    if (utf8.isEmpty())
        return utf8;
    if (step.args.size() == 2) {
        const qsizetype size = plainDateInto(utf8, step.args.at(0), step.args.at(1), out);
        if (size >= 0)
            return QByteArrayView(out.constData(), size);
    }
    return std::nullopt;
}

QStringView decimalText(const ValueStep&, QStringView value, QString& out) {
    return value.isEmpty() ? value : madeInto(normalDecimal(value), out);
}

QStringView sqlLiteralText(const ValueStep&, QStringView value, QString& out) {
    if (value.isEmpty())
        return NullValueText;
    if (isSqlNumber(value))
        return value;
    quotedInto(value, u'\'', u'\'', out);
    return out;
}

qsizetype sqlUnits(const ValueStep&, QStringView value) {
    if (value.isEmpty())
        return NullValueText.size();
    return isSqlNumber(value) ? value.size() : value.size() + value.count(u'\'') + 2;
}

std::optional<QByteArrayView> sqlUtf8(const ValueStep&, QByteArrayView utf8, QByteArray& out) {
    return sqlLiteralUtf8(utf8, out);
}

/** The closing quote of an identifier in `dialect` (its opening one but for mssql's [). */
QChar identClose(const QString& dialect) {
    return dialect == QLatin1String("mysql")   ? u'`'
           : dialect == QLatin1String("mssql") ? u']'
                                               : u'"';
}

bool identAccepts(const ValueStep& step) {
    const QString& dialect = step.args.at(0);
    return dialect.isEmpty() || dialect == QLatin1String("mysql") ||
           dialect == QLatin1String("mssql");
}

QStringView identText(const ValueStep& step, QStringView value, QString& out) {
    const QChar close = identClose(step.args.value(0));
    return madeInto(quoted(value, close == u']' ? u'[' : close, close), out);
}

qsizetype identUnits(const ValueStep& step, QStringView value) {
    return value.size() + value.count(identClose(step.args.value(0))) + 2;
}

QStringView htmlText(const ValueStep&, QStringView value, QString& out) {
    return madeInto(escapeValue(value, ValueEscape::Html), out);
}

qsizetype htmlUnits(const ValueStep&, QStringView value) {
    return escapedSize(value, ValueEscape::Html);
}

QStringView xmlText(const ValueStep&, QStringView value, QString& out) {
    return madeInto(replaced(escapeValue(value, ValueEscape::Html), u"&#39;", u"&apos;"), out);
}

qsizetype xmlUnits(const ValueStep&, QStringView value) {
    return escapedSize(value, ValueEscape::Html, true);
}

QStringView jsonText(const ValueStep&, QStringView value, QString& out) {
    return madeInto(escapeValue(value, ValueEscape::Json), out);
}

qsizetype jsonUnits(const ValueStep&, QStringView value) {
    return escapedSize(value, ValueEscape::Json);
}

QStringView cText(const ValueStep&, QStringView value, QString& out) {
    return madeInto(escapeValue(value, ValueEscape::C), out);
}

qsizetype cUnits(const ValueStep&, QStringView value) {
    return escapedSize(value, ValueEscape::C);
}

QStringView urlText(const ValueStep&, QStringView value, QString& out) {
    return madeInto(urlEncoded(value), out);
}

qsizetype urlUnits(const ValueStep&, QStringView value) {
    const qsizetype size = value.size();
    qsizetype made = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = value[i].unicode();
        const bool pair =
            QChar::isHighSurrogate(u) && i + 1 < size && value[i + 1].isLowSurrogate();
        if (pair)
            ++i;
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                           (u >= '0' && u <= '9') || u == '-' || u == '_' || u == '.' || u == '~';
        made += plain ? 1 : 3 * (pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3);
    }
    return made;
}

// Growth: generous bounds, in UTF-8 bytes.
template <qsizetype Times, qsizetype Plus> std::pair<qsizetype, qsizetype> grows(const ValueStep&) {
    return {Times, Plus};
}

std::pair<qsizetype, qsizetype> defaultGrowth(const ValueStep& step) {
    return {1, step.args.value(0).toUtf8().size()};
}

std::pair<qsizetype, qsizetype> replaceGrowth(const ValueStep& step) {
    return {std::max<qsizetype>(1, step.args.value(1).toUtf8().size()), 0};
}

std::pair<qsizetype, qsizetype> filledGrowth(const ValueStep& step) {
    return {1, step.count};
}

std::pair<qsizetype, qsizetype> dateGrowth(const ValueStep& step) {
    return {1, 64 * (step.args.value(1).size() + 1)};
}

constexpr auto Kept = RunSteps::Kept;
constexpr auto Quoting = RunSteps::QuotingReplaced;

// clang-format off
constexpr FilterRow Filters[] = {
    {.name = "upper", .kind = StepKind::Upper, .text = casedText, .units = casedUnits,
     .growth = grows<3, 0>, .utf8 = caseUtf8,
     .caption = "upper — capital letters", .captionKey = "LabelCaptionFilterUpper"},
    {.name = "lower", .kind = StepKind::Lower, .text = casedText, .units = casedUnits,
     .growth = grows<3, 0>, .utf8 = caseUtf8,
     .caption = "lower — small letters", .captionKey = "LabelCaptionFilterLower"},
    {.name = "trim", .kind = StepKind::Trim, .text = trimText, .growth = grows<1, 0>,
     .utf8 = trimUtf8,
     .caption = "trim — drop blanks at both ends", .captionKey = "LabelCaptionFilterTrim"},
    {.name = "default", .kind = StepKind::Default, .texts = 1, .text = defaultText,
     .units = defaultUnits, .growth = defaultGrowth, .menuArgs = "(«»)",
     .caption = "default(TEXT) — TEXT when the value is empty",
     .captionKey = "LabelCaptionFilterDefault"},
    {.name = "replace", .kind = StepKind::Replace, .texts = 2, .text = replaceText,
     .units = replaceUnits, .growth = replaceGrowth, .menuArgs = "(«»,)",
     .caption = "replace(FIND,REPLACE) — every FIND as REPLACE",
     .captionKey = "LabelCaptionFilterReplace"},
    {.name = "left", .kind = StepKind::Left, .number = true, .text = leftText,
     .growth = grows<1, 0>, .menuArgs = "(«3»)",
     .caption = "left(N) — the first N characters", .captionKey = "LabelCaptionFilterLeft"},
    {.name = "right", .kind = StepKind::Right, .number = true, .text = rightText,
     .growth = grows<1, 0>, .menuArgs = "(«3»)",
     .caption = "right(N) — the last N characters", .captionKey = "LabelCaptionFilterRight"},
    {.name = "pad", .kind = StepKind::Pad, .number = true, .text = padText, .units = filledUnits,
     .growth = filledGrowth, .menuArgs = "(«10»)",
     .caption = "pad(N) — blanks after it up to N characters",
     .captionKey = "LabelCaptionFilterPad"},
    {.name = "zfill", .kind = StepKind::Zfill, .number = true, .text = zfillText,
     .units = filledUnits, .growth = filledGrowth, .menuArgs = "(«5»)",
     .caption = "zfill(N) — zeros before the digits up to N characters",
     .captionKey = "LabelCaptionFilterZfill"},
    {.name = "date", .kind = StepKind::Date, .texts = 2, .text = dateText, .growth = dateGrowth,
     .utf8 = dateUtf8, .menuArgs = "(«dd.MM.yyyy,yyyy-MM-dd»)",
     .caption = "date(IN,OUT) — a date read in format IN, written in format OUT",
     .captionKey = "LabelCaptionFilterDate"},
    {.name = "decimal", .kind = StepKind::Decimal, .text = decimalText, .growth = grows<1, 0>,
     .caption = "decimal — a number with a decimal point, no thousands marks",
     .captionKey = "LabelCaptionFilterDecimal"},
    {.name = "sql", .kind = StepKind::Sql, .runSteps = Quoting, .text = sqlLiteralText,
     .units = sqlUnits, .growth = grows<2, 4>, .utf8 = sqlUtf8,
     .caption = "sql — an SQL literal: text quoted, a number as it is, NULL when empty",
     .captionKey = "LabelCaptionFilterSql"},
    {.name = "ident", .kind = StepKind::Ident, .texts = 1, .optionalText = true,
     .runSteps = Quoting, .accepts = identAccepts, .text = identText, .units = identUnits,
     .growth = grows<2, 4>,
     .caption = "ident — an SQL name in quotes (ident(mysql), ident(mssql))",
     .captionKey = "LabelCaptionFilterIdent"},
    {.name = "html", .kind = StepKind::Html, .runSteps = Quoting, .text = htmlText,
     .units = htmlUnits, .growth = grows<6, 0>,
     .caption = "html — escaped for HTML", .captionKey = "LabelCaptionFilterHtml"},
    {.name = "xml", .kind = StepKind::Xml, .runSteps = Quoting, .text = xmlText,
     .units = xmlUnits, .growth = grows<6, 0>,
     .caption = "xml — escaped for XML", .captionKey = "LabelCaptionFilterXml"},
    {.name = "json", .kind = StepKind::Json, .runSteps = Quoting, .text = jsonText,
     .units = jsonUnits, .growth = grows<6, 0>,
     .caption = "json — the inside of a JSON string", .captionKey = "LabelCaptionFilterJson"},
    {.name = "c", .kind = StepKind::C, .runSteps = Quoting, .text = cText, .units = cUnits,
     .growth = grows<6, 0>,
     .caption = "c — the inside of a C string", .captionKey = "LabelCaptionFilterC"},
    {.name = "url", .kind = StepKind::Url, .runSteps = Quoting, .text = urlText,
     .units = urlUnits, .growth = grows<3, 0>,
     .caption = "url — encoded for a URL", .captionKey = "LabelCaptionFilterUrl"},
    {.name = "raw", .runSteps = RunSteps::AllReplaced,
     .caption = "raw — the value as it is, none of the run's steps",
     .captionKey = "LabelCaptionFilterRaw"},
};
// clang-format on

// Only the order is checked here: a sanitizer's build cannot compare function pointers while it
// compiles. That each row has its functions the tests check.
constexpr bool inKindOrder() {
    for (std::size_t i = 0; i + 1 < std::size(Filters); ++i)
        if (Filters[i].kind != StepKind(std::size_t(StepKind::Upper) + i))
            return false;
    return !Filters[std::size(Filters) - 1].kind;
}
static_assert(inKindOrder(), "a filter's row stands at its kind's place; raw comes last");

} // namespace

std::span<const FilterRow> filterRows() {
    return Filters;
}

const FilterRow* filterRowOf(StepKind kind) {
    const auto at = std::size_t(kind) - std::size_t(StepKind::Upper);
    return kind >= StepKind::Upper && at + 1 < std::size(Filters) ? &Filters[at] : nullptr;
}
