// SPDX-License-Identifier: MIT
#include "sheets/cell_text.h"

#include <QDate>
#include <charconv>
#include <cmath>
#include <cstring>

// Turns stored cell values into display text. A number format, given as a code or a built-in id,
// is first reduced to a NumberLook, which then tells the append functions how to write a serial
// day number or an ISO date. They add to the end of the caller's buffer without clearing it, and
// serial and ISO dates share appendDate and appendClock, so both come out alike. Text that does
// not parse is copied as it stands, except by appendIsoDuration, which returns false and writes
// nothing.
NumberLook formatCodeLook(QStringView code) {
    bool date = false;
    bool time = false;
    bool month = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = code[i].toLower().unicode();
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            if (end < 0)
                break;
            i = end;
        } else if (c == u'[') {
            // [h] and [mm] count elapsed time; [Red] and [$-409] say nothing about dates.
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0)
                break;
            const QStringView inner = code.sliced(i + 1, end - i - 1);
            if (!inner.isEmpty() && (inner[0].toLower() == u'h' || inner[0].toLower() == u's'))
                time = true;
            i = end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is shown as it is
        } else if (c == u';') {
            break; // the format for positive numbers decides
        } else if (c == u'd' || c == u'y') {
            date = true;
        } else if (c == u'h' || c == u's') {
            time = true;
        } else if (c == u'm') {
            month = true;
        } else if (c == u'e' && i + 1 < code.size() &&
                   (code[i + 1] == u'+' || code[i + 1] == u'-')) {
            return NumberLook::Number; // 0.00E+00
        }
    }
    // "m" alone is a month; beside hours or seconds it is minutes.
    if (month && !time)
        date = true;
    // So "mm:ss" has only time set and is Time, "mmm yy" is Date, and "d.m. hh:mm" has both and is
    // DateTime.
    if (date && time)
        return NumberLook::DateTime;
    if (date)
        return NumberLook::Date;
    return time ? NumberLook::Time : NumberLook::Number;
}

NumberLook builtInFormatLook(int id) {
    if (id >= 14 && id <= 17)
        return NumberLook::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return NumberLook::Time;
    if (id == 22)
        return NumberLook::DateTime;
    return NumberLook::Number;
}

namespace {

// True for text that already is its own shortest form, which appendNumber then copies unparsed.
// Fifteen digits stay below 1e15 and are exact in a double; "007" and "-0" are refused and take
// the way through appendDouble.
bool plainInteger(QByteArrayView text) {
    qsizetype i = text.startsWith('-') ? 1 : 0;
    const qsizetype digits = text.size() - i;
    if (digits < 1 || digits > 15 || (text[i] == '0' && digits > 1))
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return text != "-0";
}

void appendDouble(QByteArray& out, double value) {
    if (value == 0)
        value = 0; // no "-0"
    // The longest fixed forms belong to tiny values: 5e-324 takes 326 characters, so 400 are
    // enough for any double.
    char buffer[400];
    const auto result =
        std::abs(value) < 1e15
            ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
            : std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

// Needs n from 0 to 99: 7 gives "07", but 100 would give a character that is no digit.
void appendTwo(QByteArray& out, int n) {
    out.append(char('0' + n / 10)).append(char('0' + n % 10));
}

void appendDate(QByteArray& out, int year, int month, int day) {
    // Two digits per half need a year of at most four digits. 9999-12-31T24:00:00 moves on to the
    // year 10000, which is written in full.
    if (year < 0 || year > 9999) {
        out.append(QByteArray::number(year));
    } else {
        appendTwo(out, year / 100);
        appendTwo(out, year % 100);
    }
    out.append('-');
    appendTwo(out, month);
    out.append('-');
    appendTwo(out, day);
}

void appendClock(QByteArray& out, qint64 seconds) {
    appendTwo(out, int(seconds / 3600 % 100));
    out.append(':');
    appendTwo(out, int(seconds / 60 % 60));
    out.append(':');
    appendTwo(out, int(seconds % 60));
}

} // namespace

void appendNumber(QByteArray& out, QByteArrayView number) {
    if (plainInteger(number)) {
        out.append(number);
        return;
    }
    double value = 0;
    const char* end = number.data() + number.size();
    // Parsing must use up the whole text, so "12abc" stays as it is, and so does 1e999, which is
    // out of range. "inf" and "nan" do parse and are turned away by isfinite.
    const auto result = std::from_chars(number.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        out.append(number);
        return;
    }
    appendDouble(out, value);
}

void appendSerialDate(QByteArray& out, double serial, NumberLook look, bool date1904) {
    // Beyond year 9999 no spreadsheet shows a date either.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) {
        appendDouble(out, serial);
        return;
    }
    // Rounded to seconds before the day is split off, so that the rounding carries: 1.999999
    // becomes 172800 seconds, day 2 at 00:00:00, and not day 1 at 24:00:00.
    qint64 seconds = std::llround(serial * 86400.0);
    qint64 days = seconds / 86400;
    seconds %= 86400;
    if (look == NumberLook::Time) {
        appendClock(out, seconds);
        return;
    }
    // Day 60 is written by hand, since QDate has no such date. It also shifts the base: 59 counts
    // from 1899-12-31 and gives 1900-02-28, 61 counts from 1899-12-30 and gives 1900-03-01.
    if (!date1904 && days == 60) {
        appendDate(out, 1900, 2, 29); // the leap day the 1900 system counts though it never was
    } else {
        QDate date;
        if (date1904)
            date = QDate(1904, 1, 1).addDays(days);
        else
            date = QDate(1899, 12, days < 60 ? 31 : 30).addDays(days);
        appendDate(out, date.year(), date.month(), date.day());
    }
    if (look == NumberLook::DateTime) {
        out.append(' ');
        appendClock(out, seconds);
    }
}

namespace {

int digitsAt(QByteArrayView text, qsizetype at, int count) {
    if (at + count > text.size())
        return -1;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

void appendIsoDateTime(QByteArray& out, QByteArrayView iso, NumberLook look) {
    const int year = digitsAt(iso, 0, 4);
    const int month = digitsAt(iso, 5, 2);
    const int day = digitsAt(iso, 8, 2);
    // The digits are tested first: a day that was read proves ten characters, so iso[4] and iso[7]
    // exist.
    if (year < 0 || month < 0 || day < 0 || iso[4] != '-' || iso[7] != '-') {
        out.append(iso);
        return;
    }
    qint64 seconds = 0;
    const bool hasTime = iso.size() >= 19 && iso[10] == 'T';
    if (hasTime) {
        const int h = digitsAt(iso, 11, 2), m = digitsAt(iso, 14, 2), s = digitsAt(iso, 17, 2);
        if (h < 0 || m < 0 || s < 0) {
            out.append(iso);
            return;
        }
        seconds = h * 3600 + m * 60 + s;
        // Fractions of a second round as a serial number's do.
        if (iso.size() > 20 && iso[19] == '.' && iso[20] >= '5' && iso[20] <= '9')
            ++seconds;
    }
    QDate date(year, month, day);
    // 23:59:59.5 rounds up to 86400 seconds and 24:00:00 starts there, so both become 00:00:00 of
    // the next day.
    if (seconds >= 86400) {
        date = date.addDays(1);
        seconds -= 86400;
    }
    if (look == NumberLook::Time) {
        appendClock(out, seconds);
        return;
    }
    if (date.isValid())
        appendDate(out, date.year(), date.month(), date.day());
    else
        out.append(iso.first(10));
    // DateTime shows the clock even at midnight, Date leaves it out, and other looks show it only
    // when it is not midnight.
    if (look == NumberLook::DateTime || (look != NumberLook::Date && seconds != 0)) {
        out.append(' ');
        appendClock(out, seconds);
    }
}

bool appendIsoDuration(QByteArray& out, QByteArrayView duration) {
    // -?P[nD][T[nH][nM][n[.n]S]]: years and months have no length in seconds, and a sign
    // stands only in front. Counts are read as digits, never as floating point, so that
    // no value (1e300, NaN) gets near an overflow.
    constexpr qint64 MostSeconds = qint64(1) << 40;
    qsizetype i = 0;
    const bool negative = duration.startsWith('-');
    if (negative)
        ++i;
    if (i >= duration.size() || duration[i] != 'P')
        return false;
    ++i;
    qint64 seconds = 0;
    bool inTime = false;
    bool any = false;
    // A tail of the string is what may still come: after H it is "MS", so "PT5M3H" is refused, as
    // is a repeated unit.
    const char* order = "DHMS"; // the units still allowed, in order
    while (i < duration.size()) {
        if (duration[i] == 'T' && !inTime) {
            inTime = true;
            order = "HMS";
            ++i;
            if (i == duration.size())
                return false;
            continue;
        }
        qint64 n = 0;
        const qsizetype from = i;
        for (; i < duration.size() && duration[i] >= '0' && duration[i] <= '9'; ++i) {
            n = n * 10 + (duration[i] - '0');
            if (n > MostSeconds)
                return false;
        }
        if (i == from || i == duration.size())
            return false;
        bool roundUp = false;
        if (duration[i] == '.') {
            if (++i == duration.size() || duration[i] < '0' || duration[i] > '9')
                return false;
            roundUp = duration[i] >= '5';
            while (i < duration.size() && duration[i] >= '0' && duration[i] <= '9')
                ++i;
            if (i == duration.size() || duration[i] != 'S')
                return false; // only seconds have fractions
        }
        const char unit = duration[i++];
        const char* at = std::strchr(order, unit);
        // strchr also finds the closing zero of order, hence the test of unit. The last test ties
        // D to the part before T and the others to the part after it, so "P5H" fails.
        if (unit == 0 || !at || (unit == 'D') == inTime)
            return false;
        order = at + 1;
        const qint64 scale = unit == 'D' ? 86400 : unit == 'H' ? 3600 : unit == 'M' ? 60 : 1;
        // n is at most 2^40 and scale at most 86400, so the product is below 10^17 and fits.
        seconds += n * scale + (roundUp ? 1 : 0);
        if (seconds > MostSeconds)
            return false;
        any = true;
    }
    if (!any)
        return false;
    // Nothing is written before this point, so that each refusal above leaves out untouched.
    // "-PT0S" gives 00:00:00 without a sign.
    if (negative && seconds != 0)
        out.append('-');
    // Hours in full: a duration of 30 hours is 30:00:00, not a time of the next day.
    const qint64 hours = seconds / 3600;
    if (hours < 10)
        out.append('0');
    out.append(QByteArray::number(hours));
    out.append(':');
    appendTwo(out, int(seconds / 60 % 60));
    out.append(':');
    appendTwo(out, int(seconds % 60));
    return true;
}
