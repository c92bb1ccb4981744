// SPDX-License-Identifier: MIT
#include "codegen/date_filter.h"

#include "codegen/value_bytes.h"
#include "codegen/value_steps.h"

#include <QDate>
#include <QDateTime>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>
#include <type_traits>

namespace {

/** The format letters of Qt's date-time formats that belong to the time of day. */
bool hasTimeLetters(QStringView format) {
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && QStringView(u"hHmszaAt").contains(c))
            return true;
    }
    return false;
}

/** A part of a plain date format: a field's letter and its count, or one literal character. */
struct DatePart {
    char16_t letter = 0; // 'd', 'M' or 'y'; 0 for a literal character
    int width = 0;       // how often the letter is repeated
    char16_t literal = 0;
};
using DateParts = QVarLengthArray<DatePart, 16>;

/**
 * The parts of a format made only of d, dd, M, MM, yy, yyyy and characters that are neither
 * letters, digits nor quotes; false for any other format. Such formats are read and written here
 * without Qt's date-time parser, which costs microseconds a value.
 */
bool plainDateFormat(QStringView format, DateParts& parts) {
    for (qsizetype i = 0; i < format.size();) {
        const char16_t c = format[i].unicode();
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        if (c == u'd' || c == u'M' || c == u'y') {
            if (c == u'y' ? run != 2 && run != 4 : run > 2)
                return false;
            parts.push_back({c, int(run), 0});
            i += run;
        } else if (c == u'\'' || format[i].isLetterOrNumber()) {
            return false;
        } else {
            parts.push_back({0, 0, c});
            ++i;
        }
    }
    return true;
}

struct PlainDate {
    int day = -1;
    int month = -1;
    int year = -1;
};

/**
 * The date `text` holds in the plain format `parts`, read only where Qt's parser is sure to read
 * the same: dd, MM and yyyy as exactly that many digits (a year without a leading zero), d and M
 * as one digit or two without a leading zero before a literal, each of day, month and year once,
 * yy not at all. Nothing otherwise, and for a day that is not in its month: the caller then asks
 * Qt.
 */
template <typename View> std::optional<PlainDate> readPlainDate(View text, const DateParts& parts) {
    PlainDate date;
    qsizetype at = 0;
    for (qsizetype p = 0; p < parts.size(); ++p) {
        const DatePart& part = parts[p];
        if (!part.letter) {
            if (at >= text.size() || unitAt(text, at) != part.literal)
                return std::nullopt;
            ++at;
            continue;
        }
        int& value = part.letter == u'd' ? date.day : part.letter == u'M' ? date.month : date.year;
        if (value >= 0 || (part.letter == u'y' && part.width == 2))
            return std::nullopt;
        qsizetype digits = 0;
        while (at + digits < text.size() && unitAt(text, at + digits) >= u'0' &&
               unitAt(text, at + digits) <= u'9')
            ++digits;
        if (part.width == 1) {
            const bool literalNext = p + 1 == parts.size() || !parts[p + 1].letter;
            if (!literalNext || digits < 1 || digits > 2 ||
                (digits == 2 && unitAt(text, at) == u'0'))
                return std::nullopt;
        } else if (digits < part.width || (part.width == 4 && unitAt(text, at) == u'0')) {
            return std::nullopt;
        } else {
            digits = part.width;
        }
        value = 0;
        for (qsizetype i = 0; i < digits; ++i)
            value = value * 10 + (unitAt(text, at + i) - u'0');
        at += digits;
    }
    if (at != text.size() || date.day < 0 || date.month < 0 || date.year < 1 ||
        !QDate::isValid(date.year, date.month, date.day))
        return std::nullopt;
    return date;
}

/**
 * `date` in the plain format `parts` into `out` (text, or UTF-8 for formats whose literals are
 * ASCII), as QDate::toString writes years 1 to 9999; its size (a UTF-8 buffer may be longer).
 */
template <typename Char, typename Buffer>
qsizetype writePlainDate(const PlainDate& date, const DateParts& parts, Buffer& out) {
    qsizetype size = 0;
    for (const DatePart& part : parts) {
        const int value = part.letter == u'd' ? date.day : date.month;
        size += !part.letter          ? 1
                : part.letter == u'y' ? part.width
                                      : std::max(part.width, value < 10 ? 1 : 2);
    }
    Char* dst;
    if constexpr (std::is_same_v<Buffer, QByteArray>)
        dst = roomFor(out, size);
    else {
        out.resize(size);
        dst = reinterpret_cast<Char*>(out.data());
    }
    const auto number = [&dst](int n, int width) {
        Char digits[4];
        int count = 0;
        do {
            digits[count++] = Char('0' + n % 10);
            n /= 10;
        } while (n && count < 4);
        for (int i = count; i < width; ++i)
            *dst++ = Char('0');
        while (count)
            *dst++ = digits[--count];
    };
    for (const DatePart& part : parts) {
        if (part.letter == u'd')
            number(date.day, part.width);
        else if (part.letter == u'M')
            number(date.month, part.width);
        else if (part.letter == u'y')
            number(part.width == 2 ? date.year % 100 : date.year, part.width);
        else
            *dst++ = Char(part.literal);
    }
    return size;
}

/** The plain parts of a slot's two date formats. */
struct PlainFormats {
    QString in, out;
    bool plain = false;
    bool asciiLiterals = false; // so that they can be read and written on UTF-8
    DateParts inParts, outParts;
};

/** The formats `in` and `out`, read once per thread for the slot last seen, not value by value. */
const PlainFormats& plainFormats(const QString& in, const QString& out) {
    thread_local PlainFormats last;
    if (last.in != in || last.out != out || last.in.isNull()) {
        last.in = in;
        last.out = out;
        last.inParts.clear();
        last.outParts.clear();
        last.plain = plainDateFormat(in, last.inParts) && plainDateFormat(out, last.outParts);
        last.asciiLiterals = true;
        for (const DateParts* parts : {&last.inParts, &last.outParts})
            for (const DatePart& part : *parts)
                last.asciiLiterals = last.asciiLiterals && part.literal < 0x80;
    }
    return last;
}

/** Whether `format` has an a or A outside quotes: then h and hh are hours on a 12-hour clock. */
bool hasAmPm(QStringView format) {
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && (c == u'a' || c == u'A'))
            return true;
    }
    return false;
}

bool isFormatLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

/**
 * `format` cut into pieces of about `pieceSize` characters that give, written one by one, what
 * the whole gives: cut outside quotes, never next to a quote, never inside a field (between two
 * letters only within a run of one letter, at a multiple of twelve from its start, so that
 * every field's length divides it), never between the two letters of AP.
 */
std::vector<QStringView> formatPieces(QStringView format, qsizetype pieceSize) {
    std::vector<QStringView> pieces;
    qsizetype from = 0;
    qsizetype runStart = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (i > 0 && c != format[i - 1])
            runStart = i;
        if (i - from >= pieceSize && !quoted && c != u'\'' && format[i - 1] != u'\'') {
            const QChar before = format[i - 1];
            const bool inField = isFormatLetter(before) && isFormatLetter(c) &&
                                 (c != before || (i - runStart) % 12 != 0);
            const bool amPm = (before == u'a' || before == u'A') && (c == u'p' || c == u'P');
            if (!inField && !amPm) {
                pieces.push_back(format.sliced(from, i - from));
                from = i;
            }
        }
        if (c == u'\'')
            quoted = !quoted;
    }
    pieces.push_back(format.sliced(from));
    return pieces;
}

} // namespace

/** Whether `value` was a date in the plain format `in`, then written into `out` in `outFormat`. */
bool plainDateInto(QStringView value, const QString& in, const QString& outFormat, QString& out) {
    const PlainFormats& formats = plainFormats(in, outFormat);
    if (!formats.plain)
        return false;
    const std::optional<PlainDate> date = readPlainDate(value, formats.inParts);
    if (!date)
        return false;
    writePlainDate<char16_t>(*date, formats.outParts, out);
    return true;
}

/** plainDateInto on UTF-8: the bytes written at the start of `out`, or -1. */
qsizetype plainDateInto(QByteArrayView value, const QString& in, const QString& outFormat,
                        QByteArray& out) {
    const PlainFormats& formats = plainFormats(in, outFormat);
    if (!formats.plain || !formats.asciiLiterals)
        return -1;
    const std::optional<PlainDate> date = readPlainDate(value, formats.inParts);
    if (!date)
        return -1;
    return writePlainDate<char>(*date, formats.outParts, out);
}

template <class When>
QString formatPiecewise(const When& when, QStringView format, qsizetype pieceSize) {
    if (format.size() <= pieceSize)
        return when.toString(format);
    // Alone, a piece would count h on a 24-hour clock: a piece without an AM/PM of its own is
    // written after one, which is then cut off. (A date has no hours.)
    const bool amPm = std::is_same_v<When, QDateTime> && hasAmPm(format);
    const QString amPmFirst = QStringLiteral("a ");
    const qsizetype amPmSize = amPm ? when.toString(amPmFirst).size() : 0;
    QString out;
    for (QStringView piece : formatPieces(format, pieceSize)) {
        if (amPm && !hasAmPm(piece))
            out += QStringView(when.toString(amPmFirst + piece.toString())).sliced(amPmSize);
        else
            out += when.toString(piece);
    }
    return out;
}

QString formatDateTime(const QDateTime& when, QStringView format, qsizetype pieceSize) {
    return formatPiecewise(when, format, pieceSize);
}

QString formatDate(const QDate& when, QStringView format, qsizetype pieceSize) {
    return formatPiecewise(when, format, pieceSize);
}

/** An empty value stays empty: there is no date in it to read. */
QString convertDate(QStringView value, const QString& in, const QString& out) {
    const QString text = value.toString();
    if (hasTimeLetters(in)) {
        // UTC: a time that a local clock skips is still a time.
        QDateTime read = QDateTime::fromString(text, in);
        if (!read.isValid())
            throw ValueFilterError(ValueFilterError::Kind::Date, text, in);
        read = QDateTime(read.date(), read.time(), Qt::UTC);
        return formatDateTime(read, out);
    }
    const QDate date = QDate::fromString(text, in);
    if (!date.isValid())
        throw ValueFilterError(ValueFilterError::Kind::Date, text, in);
    if (hasTimeLetters(out))
        return formatDateTime(QDateTime(date, QTime(0, 0), Qt::UTC), out);
    return formatDate(date, out);
}

namespace valuefilters {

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

std::pair<qsizetype, qsizetype> dateGrowth(const ValueStep& step) {
    return {1, 64 * (step.args.value(1).size() + 1)};
}

} // namespace valuefilters
