// SPDX-License-Identifier: MIT
#include "codegen/sql_filters.h"

#include "codegen/column_profile.h"
#include "codegen/value_bytes.h"
#include "codegen/value_shapes.h"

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

/** `utf8` between single quotes, each one in it doubled, in `out`. */
QByteArrayView quotedUtf8(QByteArrayView utf8, QByteArray& out) {
    char* const start = roomFor(out, 2 * utf8.size() + 2);
    char* dst = start;
    *dst++ = '\'';
    dst = copyDoubled(utf8, dst);
    *dst++ = '\'';
    return QByteArrayView(start, dst - start);
}

/**
 * The literal of `utf8` as a value of `type`: NULL when empty, text quoted, a number as it is,
 * a boolean TRUE or FALSE, a date or time quoted; nothing when the value is not of the type.
 */
std::optional<QByteArrayView> typedLiteralUtf8(ColumnType type, QByteArrayView utf8,
                                               QByteArray& out) {
    if (utf8.isEmpty())
        return NullUtf8;
    switch (type) {
    case ColumnType::Text:
        return quotedUtf8(utf8, out);
    case ColumnType::Integer:
    case ColumnType::BigInteger:
        return isWholeNumber(utf8) ? std::optional(utf8) : std::nullopt;
    case ColumnType::Decimal:
        return isDecimalNumber(utf8) ? std::optional(utf8) : std::nullopt;
    case ColumnType::Float:
        return isFloatNumber(utf8) ? std::optional(utf8) : std::nullopt;
    case ColumnType::Boolean: {
        const std::optional<bool> truth = booleanOf(utf8);
        if (!truth)
            return std::nullopt;
        return *truth ? QByteArrayView("TRUE") : QByteArrayView("FALSE");
    }
    case ColumnType::Date:
        return isIsoDate(utf8) ? std::optional(quotedUtf8(utf8, out)) : std::nullopt;
    case ColumnType::Timestamp:
        return isIsoDate(utf8) || isIsoTimestamp(utf8) ? std::optional(quotedUtf8(utf8, out))
                                                       : std::nullopt;
    case ColumnType::Time:
        return isIsoTime(utf8) ? std::optional(quotedUtf8(utf8, out)) : std::nullopt;
    }
    return std::nullopt;
}

/** The type sql(TYPE) names; nothing for a plain sql. */
std::optional<ColumnType> typeOf(const ValueStep& step) {
    const QString name = step.args.value(0);
    return name.isEmpty() ? std::nullopt : columnTypeOf(name);
}

/** The closing quote of an identifier in `dialect` (its opening one but for mssql's [). */
QChar identClose(const QString& dialect) {
    return dialect == QLatin1String("mysql")   ? u'`'
           : dialect == QLatin1String("mssql") ? u']'
                                               : u'"';
}

} // namespace

namespace valuefilters {

bool sqlAccepts(const ValueStep& step) {
    return step.args.value(0).isEmpty() || columnTypeOf(step.args.value(0)).has_value();
}

QStringView sqlLiteralText(const ValueStep& step, QStringView value, QString& out) {
    if (const std::optional<ColumnType> type = typeOf(step)) {
        const QByteArray utf8 = value.toUtf8();
        QByteArray made;
        const std::optional<QByteArrayView> literal = typedLiteralUtf8(*type, utf8, made);
        if (!literal)
            throw ValueFilterError(ValueFilterError::Kind::Type, value.toString(),
                                   columnTypeName(*type));
        return madeInto(QString::fromUtf8(*literal), out);
    }
    if (value.isEmpty())
        return NullValueText;
    if (isSqlNumber(value))
        return value;
    quotedInto(value, u'\'', u'\'', out);
    return out;
}

qsizetype sqlUnits(const ValueStep& step, QStringView value) {
    if (typeOf(step)) {
        QString made;
        return sqlLiteralText(step, value, made).size();
    }
    if (value.isEmpty())
        return NullValueText.size();
    return isSqlNumber(value) ? value.size() : value.size() + value.count(u'\'') + 2;
}

std::optional<QByteArrayView> sqlUtf8(const ValueStep& step, QByteArrayView utf8, QByteArray& out) {
    // A value not of the type takes the text form, which says so.
    if (const std::optional<ColumnType> type = typeOf(step))
        return typedLiteralUtf8(*type, utf8, out);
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
