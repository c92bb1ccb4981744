// SPDX-License-Identifier: MIT
#include "codegen/sql_filters.h"

#include "codegen/column_profile.h"
#include "codegen/sql_dialect.h"
#include "codegen/value_bytes.h"
#include "codegen/value_shapes.h"

#include <QAnyStringView>

#include <cstring>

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

/**
 * `utf8` between single quotes, each one in it doubled, and each backslash too where the dialect
 * reads it as an escape; in `out`. `prefix`: an N before the quote (Unicode text).
 */
QByteArrayView quotedUtf8(QByteArrayView utf8, QByteArray& out, SqlDialect dialect,
                          bool prefix = false) {
    const bool backslashes = backslashEscapes(dialect);
    char* const start = roomFor(out, 2 * utf8.size() + 3);
    char* dst = start;
    if (prefix)
        *dst++ = 'N';
    *dst++ = '\'';
    if (backslashes) {
        for (const char c : utf8) {
            *dst++ = c;
            if (c == '\'' || c == '\\')
                *dst++ = c;
        }
    } else {
        dst = copyDoubled(utf8, dst);
    }
    *dst++ = '\'';
    return QByteArrayView(start, dst - start);
}

/** A date or time literal: quoted, or with its keyword (Oracle reads no bare text as one). */
QByteArrayView whenUtf8(const char* keyword, QByteArrayView utf8, QByteArray& out,
                        SqlDialect dialect) {
    if (dialect != SqlDialect::Oracle || !keyword)
        return quotedUtf8(utf8, out, dialect);
    QByteArray when(utf8.data(), utf8.size());
    if (qstrcmp(keyword, "TIMESTAMP") == 0) {
        if (when.size() == 10)
            when += " 00:00:00";
        when[10] = ' ';
        if (when.size() == 16)
            when += ":00"; // Oracle's literal has its seconds
    }
    const QByteArray literal = QByteArray(keyword) + " '" + when + '\'';
    char* const start = roomFor(out, literal.size());
    std::memcpy(start, literal.constData(), std::size_t(literal.size()));
    return QByteArrayView(start, literal.size());
}

/**
 * The literal of `utf8` as a value of `type`: NULL when empty, text quoted, a number as it is,
 * a boolean TRUE or FALSE (1 or 0 where the dialect has no such type), a date or time quoted;
 * nothing when the value is not of the type.
 */
std::optional<QByteArrayView> typedLiteralUtf8(ColumnType type, SqlDialect dialect,
                                               QByteArrayView utf8, QByteArray& out) {
    if (utf8.isEmpty())
        return NullUtf8;
    const bool bitTruth = dialect == SqlDialect::SqlServer || dialect == SqlDialect::Oracle;
    switch (type) {
    case ColumnType::Text:
        // Unicode text in SQL Server's and Oracle's national character columns.
        return quotedUtf8(utf8, out, dialect, bitTruth);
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
        if (bitTruth)
            return *truth ? QByteArrayView("1") : QByteArrayView("0");
        return *truth ? QByteArrayView("TRUE") : QByteArrayView("FALSE");
    }
    case ColumnType::Date:
        return isIsoDate(utf8) ? std::optional(whenUtf8("DATE", utf8, out, dialect)) : std::nullopt;
    case ColumnType::Timestamp:
        return isIsoDate(utf8) || isIsoTimestamp(utf8)
                   ? std::optional(whenUtf8("TIMESTAMP", utf8, out, dialect))
                   : std::nullopt;
    case ColumnType::Time:
        return isIsoTime(utf8) ? std::optional(whenUtf8(nullptr, utf8, out, dialect))
                               : std::nullopt;
    }
    return std::nullopt;
}

/**
 * sql(TYPE,DIALECT) read once (sqlPrepare): the step's count holds 1 + the type (0: none) and,
 * from bit 8 on, the dialect. Every value reads it, so it is not parsed again.
 */
constexpr qsizetype SqlPrepared = qsizetype(1) << 20;

qsizetype sqlCode(const ValueStep& step) {
    if (step.count & SqlPrepared)
        return step.count;
    const QString type = step.args.value(0);
    const std::optional<ColumnType> t = type.isEmpty() ? std::nullopt : columnTypeOf(type);
    const SqlDialect d = sqlDialectOf(step.args.value(1)).value_or(SqlDialect::Standard);
    return SqlPrepared | (qsizetype(d) << 8) | (t ? qsizetype(*t) + 1 : 0);
}

/** The type sql(TYPE) names; nothing for a plain sql. */
std::optional<ColumnType> typeOf(const ValueStep& step) {
    const qsizetype type = sqlCode(step) & 0xFF;
    return type == 0 ? std::nullopt : std::optional(ColumnType(type - 1));
}

SqlDialect sqlDialectOfStep(const ValueStep& step) {
    return SqlDialect((sqlCode(step) >> 8) & 0xFF);
}

/** The dialect sql(TYPE,DIALECT) or ident(DIALECT) names; Standard when none. */
SqlDialect dialectOf(const QString& name) {
    return sqlDialectOf(name).value_or(SqlDialect::Standard);
}

} // namespace

namespace valuefilters {

void sqlPrepare(ValueStep& step) {
    step.count = sqlCode(step);
}

bool sqlAccepts(const ValueStep& step) {
    const QString type = step.args.value(0);
    return (type.isEmpty() || columnTypeOf(type).has_value()) &&
           sqlDialectOf(step.args.value(1)).has_value();
}

std::pair<qsizetype, qsizetype> sqlGrowth(const ValueStep& step) {
    // Each quote (and backslash) doubled, two quotes; a typed one may add N, DATE or TIMESTAMP
    // and, to a day alone, its midnight.
    return {2, typeOf(step) ? 24 : 4};
}

QStringView sqlLiteralText(const ValueStep& step, QStringView value, QString& out) {
    if (step.args.size() > 2 && value == step.args[2])
        return NullValueText;
    const SqlDialect dialect = sqlDialectOfStep(step);
    if (const std::optional<ColumnType> type = typeOf(step)) {
        const QByteArray utf8 = value.toUtf8();
        QByteArray made;
        const std::optional<QByteArrayView> literal = typedLiteralUtf8(*type, dialect, utf8, made);
        if (!literal)
            throw ValueFilterError(ValueFilterError::Kind::Type, value.toString(),
                                   columnTypeName(*type));
        return madeInto(QString::fromUtf8(*literal), out);
    }
    if (value.isEmpty())
        return NullValueText;
    if (isSqlNumber(value))
        return value;
    if (backslashEscapes(dialect)) {
        QByteArray made;
        return madeInto(QString::fromUtf8(quotedUtf8(value.toUtf8(), made, dialect)), out);
    }
    quotedInto(value, u'\'', u'\'', out);
    return out;
}

qsizetype sqlUnits(const ValueStep& step, QStringView value) {
    if (typeOf(step) || backslashEscapes(sqlDialectOfStep(step)) || step.args.size() > 2) {
        QString made;
        return sqlLiteralText(step, value, made).size();
    }
    if (value.isEmpty())
        return NullValueText.size();
    return isSqlNumber(value) ? value.size() : value.size() + value.count(u'\'') + 2;
}

std::optional<QByteArrayView> sqlUtf8(const ValueStep& step, QByteArrayView utf8, QByteArray& out) {
    if (step.args.size() > 2 && QAnyStringView::equal(QUtf8StringView(utf8), step.args[2]))
        return NullUtf8;
    const SqlDialect dialect = sqlDialectOfStep(step);
    // A value not of the type takes the text form, which says so.
    if (const std::optional<ColumnType> type = typeOf(step))
        return typedLiteralUtf8(*type, dialect, utf8, out);
    if (backslashEscapes(dialect) && !utf8.isEmpty() && !isSqlNumberIn(utf8))
        return quotedUtf8(utf8, out, dialect);
    return sqlLiteralUtf8(utf8, out);
}

bool identAccepts(const ValueStep& step) {
    return sqlDialectOf(step.args.at(0)).has_value();
}

QStringView identText(const ValueStep& step, QStringView value, QString& out) {
    const SqlDialect dialect = dialectOf(step.args.value(0));
    return madeInto(quoted(value, identOpen(dialect), identClose(dialect)), out);
}

qsizetype identUnits(const ValueStep& step, QStringView value) {
    return value.size() + value.count(identClose(dialectOf(step.args.value(0)))) + 2;
}

} // namespace valuefilters
