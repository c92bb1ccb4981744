// SPDX-License-Identifier: MIT
#include "codegen/decimal_filter.h"

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

/**
 * A number as people write it, with a dot: of "." and ",", the one that comes last is the decimal
 * mark when both occur; one alone is the decimal mark when it occurs once, else it marks
 * thousands. Blanks and apostrophes between digits mark thousands too.
 */
std::optional<QString> readDecimal(QStringView value) {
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
            return std::nullopt;
        }
    }
    if (!digits || (point && !fraction))
        return std::nullopt;
    return out;
}

QString normalDecimal(QStringView value) {
    std::optional<QString> number = readDecimal(value);
    if (!number)
        throw ValueFilterError(ValueFilterError::Kind::Number, value.toString(), QString());
    return std::move(*number);
}

} // namespace

std::optional<QString> decimalOf(QStringView value) {
    return readDecimal(value);
}

namespace valuefilters {

QStringView decimalText(const ValueStep&, QStringView value, QString& out) {
    return value.isEmpty() ? value : madeInto(normalDecimal(value), out);
}

} // namespace valuefilters
