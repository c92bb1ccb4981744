// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/sql_dialect.h"
#include "codegen/value_escape.h"
#include "core/app_error.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <vector>

/** One find-and-replace row of the Generate Code page. */
struct ReplaceRow {
    bool enabled = false;
    QString find;
    QString replace;
};

/** The options that every record's expansion reads. */
struct ExpansionOptions {
    bool doubleQuotes = true;
    std::array<ReplaceRow, 3> rows{
        ReplaceRow{true, QStringLiteral("'NULL'"), QStringLiteral("NULL")}, ReplaceRow{},
        ReplaceRow{}};
    bool emptyLineAfter = false;
    /** Applied to each value after the quote doubling, before it is put in place. */
    ValueEscape escape = ValueEscape::None;
    /** An empty value is put in as NullValueText. */
    bool emptyAsNull = false;
    /** The folder a lookup file's relative name is taken in; empty: the working folder. */
    QString lookupFolder;
    /**
     * A record's code may grow to this many characters, or to four times its template and line
     * when that is more; past it the record is refused (RecordTooLargeError). Far beyond any real
     * record, it stops values that hold placeholders from multiplying the code without end.
     */
    qsizetype codeLimit = qsizetype(1) << 27;
    /**
     * The templates made from one with conditional pieces (one for each way its tested fields
     * are empty or filled) are kept for the records to come up to this many bytes, for all
     * workers together; past it they are made for a record and dropped.
     */
    qint64 variantBytes = qint64(64) << 20;
    /**
     * By column: the type set for it (ColumnType's value), -1 for none. A plain sql of a column
     * with a type writes that type's literal, as sql(TYPE) does. Filled by the run from its
     * column settings and the header.
     */
    std::vector<int> columnTypes;
    /**
     * The text that means NULL in the data (NULL, \N...); empty: none. The filter sql, empty
     * values as NULL and the profile take it for NULL; other filters see it as it is.
     */
    QString nullText;
    /** The SQL a plain sql and ident write (their dialect left out); Standard: as always. */
    SqlDialect sqlDialect = SqlDialect::Standard;
};

/**
 * A record whose code would grow past ExpansionOptions::codeLimit. The run that knows the
 * record's line gives it with atLine, so the message says where.
 */
class RecordTooLargeError : public AppError {
public:
    /**
     * Values: the values put in for placeholders; Row: find-and-replace row `row` (1 to 3);
     * Filters: the filters of field `field`, which make its value grow.
     */
    enum class Cause { Values, Row, Filters };
    RecordTooLargeError(Cause cause, int row, qsizetype limit, qint64 line = 0,
                        QString field = QString());
    /** The same error for the record that begins on `line` (1-based, the header is line 1). */
    RecordTooLargeError atLine(qint64 line) const;
    /** The same error for field `field` of the record that begins on `line`. */
    RecordTooLargeError at(const QString& field, qint64 line) const;

    Cause cause;
    int row;
    qsizetype limit;
    qint64 line;
    QString field;
};
