// SPDX-License-Identifier: MIT
#include "codegen/sql_dialect.h"

#include <array>

namespace {

// One row per accepted spelling, read in both directions: sqlDialectOf() searches by name,
// sqlDialectName() by dialect. A new alias therefore goes below its dialect's main name.
struct DialectName {
    SqlDialect dialect;
    const char* name;
};

// The first name of each dialect is the one it is written with.
constexpr std::array<DialectName, 7> DialectNames = {{
    {SqlDialect::PostgreSql, "postgresql"},
    {SqlDialect::MySql, "mysql"},
    {SqlDialect::MySql, "mariadb"},
    {SqlDialect::Sqlite, "sqlite"},
    {SqlDialect::SqlServer, "sqlserver"},
    {SqlDialect::SqlServer, "mssql"},
    {SqlDialect::Oracle, "oracle"},
}};

/** A text column's type: the longest value, at least 1, rounded up to a power of two's worth. */
QString sizedText(const char* name, qint64 longest, qint64 most, const char* unbounded) {
    // A length of 0 is unknown and one above `most` does not fit, so both take the unbounded type.
    // With a `most` of 2000, 2000 gives varchar(2000) and 2001 gives text.
    if (longest <= 0 || longest > most)
        return QString::fromLatin1(unbounded);
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(longest);
}

} // namespace

std::optional<SqlDialect> sqlDialectOf(QStringView name) {
    const QStringView trimmed = name.trimmed();
    // Standard has no row in the table, so the empty name is settled before the search.
    if (trimmed.isEmpty())
        return SqlDialect::Standard;
    for (const DialectName& d : DialectNames) {
        if (trimmed.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0)
            return d.dialect;
    }
    // Kept apart from Standard so that sqlAccepts() and identAccepts() can refuse a misspelled
    // dialect.
    return std::nullopt;
}

QString sqlDialectName(SqlDialect dialect) {
    for (const DialectName& d : DialectNames) {
        if (d.dialect == dialect)
            return QString::fromLatin1(d.name);
    }
    // Reached for Standard; sqlDialectOf() reads the empty name back as Standard.
    return QString();
}

QChar identOpen(SqlDialect dialect) {
    return dialect == SqlDialect::MySql ? u'`' : dialect == SqlDialect::SqlServer ? u'[' : u'"';
}

// The filter ident doubles this character inside a name, not the opening one: for SQL Server a]b
// becomes [a]]b].
QChar identClose(SqlDialect dialect) {
    return dialect == SqlDialect::MySql ? u'`' : dialect == SqlDialect::SqlServer ? u']' : u'"';
}

bool backslashEscapes(SqlDialect dialect) {
    return dialect == SqlDialect::MySql;
}

// Precision and scale count only for decimals, and the longest value only for text. The inner
// switches have no default, so a compiler can warn when a new ColumnType lacks a case.
QString sqlTypeName(SqlDialect dialect, const SqlColumnType& column) {
    const auto decimal = [&](const char* name) {
        // A decimal needs a digit before its point; the most digits a database takes.
        const int scale = std::min(column.scale, 30);
        // Precision 2 with scale 2 becomes (3,2); precision 40 with scale 35 becomes (38,30). An
        // unset pair, 0 and 0, gives (1,0).
        const int precision = std::min(std::max(column.precision, scale + 1), 38);
        return QStringLiteral("%1(%2,%3)").arg(QLatin1String(name)).arg(precision).arg(scale);
    };
    switch (dialect) {
    case SqlDialect::Standard:
    case SqlDialect::PostgreSql:
        switch (column.type) {
        case ColumnType::Boolean:
            return QStringLiteral("boolean");
        case ColumnType::Integer:
            return QStringLiteral("integer");
        case ColumnType::BigInteger:
            return QStringLiteral("bigint");
        case ColumnType::Decimal:
            return decimal("numeric");
        case ColumnType::Float:
            return QStringLiteral("double precision");
        case ColumnType::Date:
            return QStringLiteral("date");
        case ColumnType::Timestamp:
            return QStringLiteral("timestamp");
        case ColumnType::Time:
            return QStringLiteral("time");
        case ColumnType::Text:
            return sizedText("varchar", column.longest, 10485760, "text");
        }
        break;
    case SqlDialect::MySql:
        switch (column.type) {
        case ColumnType::Boolean:
            // MySQL reads the TRUE and FALSE that the filter sql writes as 1 and 0, which fit
            // here.
            return QStringLiteral("tinyint(1)");
        case ColumnType::Integer:
            return QStringLiteral("int");
        case ColumnType::BigInteger:
            return QStringLiteral("bigint");
        case ColumnType::Decimal:
            return decimal("decimal");
        case ColumnType::Float:
            return QStringLiteral("double");
        case ColumnType::Date:
            return QStringLiteral("date");
        case ColumnType::Timestamp:
            // Without the (6) MySQL keeps no fractions of a second.
            return QStringLiteral("datetime(6)");
        case ColumnType::Time:
            return QStringLiteral("time(6)");
        // A row holds at most 64 KiB of varchar: longer text is text.
        case ColumnType::Text:
            // At up to 4 bytes a character, 2000 characters take 8000 bytes, so eight such columns
            // still fit in a row.
            return sizedText("varchar", column.longest, 2000, "text");
        }
        break;
    case SqlDialect::Sqlite:
        switch (column.type) {
        case ColumnType::Boolean:
        case ColumnType::Integer:
        case ColumnType::BigInteger:
            // An SQLite INTEGER holds up to 64 bits, so both integer sizes share it, and truth
            // values are stored as 0 and 1.
            return QStringLiteral("INTEGER");
        case ColumnType::Decimal:
            return QStringLiteral("NUMERIC");
        case ColumnType::Float:
            return QStringLiteral("REAL");
        case ColumnType::Date:
        case ColumnType::Timestamp:
        case ColumnType::Time:
        case ColumnType::Text:
            // SQLite has no date or time types; ISO dates kept as text still sort in order of
            // time.
            return QStringLiteral("TEXT");
        }
        break;
    case SqlDialect::SqlServer:
        switch (column.type) {
        case ColumnType::Boolean:
            // The filter sql writes booleans as 1 and 0 for SQL Server and Oracle, to match bit
            // here and number(1) below.
            return QStringLiteral("bit");
        case ColumnType::Integer:
            return QStringLiteral("int");
        case ColumnType::BigInteger:
            return QStringLiteral("bigint");
        case ColumnType::Decimal:
            return decimal("decimal");
        case ColumnType::Float:
            return QStringLiteral("float");
        case ColumnType::Date:
            return QStringLiteral("date");
        case ColumnType::Timestamp:
            return QStringLiteral("datetime2");
        case ColumnType::Time:
            return QStringLiteral("time");
        case ColumnType::Text:
            // nvarchar takes a length of at most 4000, so 4001 characters need nvarchar(max).
            return sizedText("nvarchar", column.longest, 4000, "nvarchar(max)");
        }
        break;
    case SqlDialect::Oracle:
        switch (column.type) {
        case ColumnType::Boolean:
            return QStringLiteral("number(1)");
        case ColumnType::Integer:
            // Ten digits hold the largest 32-bit integer, 2147483647; the 19 below hold the
            // largest 64-bit one.
            return QStringLiteral("number(10)");
        case ColumnType::BigInteger:
            return QStringLiteral("number(19)");
        case ColumnType::Decimal:
            return decimal("number");
        case ColumnType::Float:
            return QStringLiteral("binary_double");
        case ColumnType::Date:
            return QStringLiteral("date");
        case ColumnType::Timestamp:
            return QStringLiteral("timestamp");
        case ColumnType::Time:
            // Oracle has no type for a time of day alone, so it is kept as text, and the filter
            // sql writes it as a plain quoted literal.
            return QStringLiteral("varchar2(18)");
        case ColumnType::Text:
            return sizedText("nvarchar2", column.longest, 2000, "nclob");
        }
        break;
    }
    // Reached only by a dialect or type value outside the cases above.
    return QStringLiteral("text");
}

int maxInsertRows(SqlDialect dialect) {
    // SQL Server refuses more than 1000 rows in one VALUES list. Since 0 means no limit, a caller
    // must test for it before using the result as a batch size.
    return dialect == SqlDialect::SqlServer ? 1000 : dialect == SqlDialect::Oracle ? 1 : 0;
}

QString beginTransaction(SqlDialect dialect) {
    switch (dialect) {
    case SqlDialect::SqlServer:
        return QStringLiteral("BEGIN TRANSACTION;");
    case SqlDialect::MySql:
        return QStringLiteral("START TRANSACTION;");
    case SqlDialect::Oracle:
        // An empty result means there is no statement to write.
        return QString(); // a transaction begins with the first statement
    default:
        return QStringLiteral("BEGIN;");
    }
}

QString commitTransaction(SqlDialect dialect) {
    // GO is no SQL statement but a mark that client tools read as the end of a batch. It must
    // stand on a line of its own, so this result spans two lines.
    return dialect == SqlDialect::SqlServer ? QStringLiteral("COMMIT TRANSACTION;\nGO")
                                            : QStringLiteral("COMMIT;");
}
