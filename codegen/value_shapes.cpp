// SPDX-License-Identifier: MIT
#include "codegen/value_shapes.h"

#include <QDate>

namespace {

// Tells whether UTF-8 bytes have the shape of a date, a time, a boolean or a number. The number
// tests step through the value with an offset, past the sign, the digits and the exponent, and
// accept it only if that offset ends at the value's size, so a trailing blank or letter refuses
// it. The date and time tests check size and separators at fixed places before they compute with
// the digits.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Checks neither bounds nor bytes: callers first make sure with digitsAt() that digits stand
// there.
int twoDigits(QByteArrayView v, qsizetype at) {
    return (v[at] - '0') * 10 + (v[at + 1] - '0');
}

/** `v` in ASCII lower case into `lower` when it is at most `most` bytes long. */
bool lowered(QByteArrayView v, char* lower, qsizetype most) {
    // Tested before any write, as `lower` has room for only `most` bytes.
    if (v.size() > most)
        return false;
    for (qsizetype i = 0; i < v.size(); ++i)
        lower[i] = char(v[i] >= 'A' && v[i] <= 'Z' ? v[i] + 32 : v[i]);
    return true;
}

/** Where the digits and a point of a decimal number end from `at` on; -1: none there. */
qsizetype decimalEnd(QByteArrayView v, qsizetype at) {
    const qsizetype whole = digitsAt(v, at);
    at += whole;
    qsizetype fraction = 0;
    if (at < v.size() && v[at] == '.') {
        fraction = digitsAt(v, at + 1);
        at += 1 + fraction;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." alone gives -1.
    return whole + fraction > 0 ? at : -1;
}

qsizetype afterSign(QByteArrayView v) {
    return !v.isEmpty() && (v[0] == '-' || v[0] == '+') ? 1 : 0;
}

} // namespace

qsizetype digitsAt(QByteArrayView v, qsizetype at) {
    qsizetype end = at;
    while (end < v.size() && isDigit(v[end]))
        ++end;
    return end - at;
}

bool isIsoDate(QByteArrayView v) {
    // The size comes first, so that the fixed positions after it exist.
    if (v.size() != 10 || v[4] != '-' || v[7] != '-' || digitsAt(v, 0) != 4 ||
        digitsAt(v, 5) != 2 || digitsAt(v, 8) != 2)
        return false;
    const int year = twoDigits(v, 0) * 100 + twoDigits(v, 2);
    // Refuses days the calendar lacks, such as 2023-02-29.
    return QDate::isValid(year, twoDigits(v, 5), twoDigits(v, 8));
}

bool isIsoTime(QByteArrayView v) {
    if (v.size() < 5 || digitsAt(v, 0) != 2 || v[2] != ':' || digitsAt(v, 3) != 2)
        return false;
    if (twoDigits(v, 0) > 23 || twoDigits(v, 3) > 59)
        return false;
    if (v.size() == 5)
        return true;
    if (v.size() < 8 || v[5] != ':' || digitsAt(v, 6) != 2 || twoDigits(v, 6) > 59)
        return false;
    if (v.size() == 8)
        return true;
    // Nine bytes are HH:mm:ss and the point: "12:30:45.123" has 12 bytes, so 3 digits must follow.
    // A point with nothing after it is refused.
    const qsizetype fraction = v.size() - 9;
    return v[8] == '.' && fraction >= 1 && fraction <= 9 && digitsAt(v, 9) == fraction;
}

bool isIsoTimestamp(QByteArrayView v) {
    // 16 is ten bytes of date, the separator and the shortest time, HH:mm. A zone suffix such as Z
    // fails in isIsoTime().
    return v.size() >= 16 && (v[10] == ' ' || v[10] == 'T') && isIsoDate(v.first(10)) &&
           isIsoTime(v.sliced(11));
}

bool isBooleanWord(QByteArrayView v) {
    // Holds the longest word, "false"; a longer value is refused before it is copied.
    char lower[5];
    if (!lowered(v, lower, 5))
        return false;
    const QByteArrayView word(lower, v.size());
    return word == "true" || word == "false" || word == "t" || word == "f" || word == "yes" ||
           word == "no";
}

std::optional<bool> booleanOf(QByteArrayView v) {
    char lower[5];
    if (!lowered(v, lower, 5))
        return std::nullopt;
    const QByteArrayView word(lower, v.size());
    if (word == "true" || word == "t" || word == "yes" || word == "y" || word == "on" ||
        word == "1")
        return true;
    if (word == "false" || word == "f" || word == "no" || word == "n" || word == "off" ||
        word == "0")
        return false;
    return std::nullopt;
}

bool isWholeNumber(QByteArrayView v) {
    const qsizetype at = afterSign(v);
    const qsizetype digits = digitsAt(v, at);
    return digits > 0 && at + digits == v.size();
}

bool isDecimalNumber(QByteArrayView v) {
    // A failed decimalEnd() gives -1, which equals no size. Digits without a point pass too.
    return decimalEnd(v, afterSign(v)) == v.size();
}

bool isFloatNumber(QByteArrayView v) {
    qsizetype at = decimalEnd(v, afterSign(v));
    if (at < 0)
        return false;
    if (at == v.size())
        return true;
    if (v[at] != 'e' && v[at] != 'E')
        return false;
    ++at;
    // In "1.5e-3" the number ends at 3, `at` is 4 after the e and 5 after the sign, and one digit
    // reaches the size, 6. For "1e" the slice is empty and no exponent digit is found.
    at += afterSign(v.sliced(at));
    const qsizetype exponent = digitsAt(v, at);
    return exponent > 0 && at + exponent == v.size();
}
