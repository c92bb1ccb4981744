// SPDX-License-Identifier: MIT
#include "codegen/sql_filters.h"

#include "codegen/value_bytes.h"

namespace {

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

/** The closing quote of an identifier in `dialect` (its opening one but for mssql's [). */
QChar identClose(const QString& dialect) {
    return dialect == QLatin1String("mysql")   ? u'`'
           : dialect == QLatin1String("mssql") ? u']'
                                               : u'"';
}

} // namespace

namespace valuefilters {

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

} // namespace valuefilters
