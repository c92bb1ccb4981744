// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/column_profile.h"

#include <QString>
#include <QStringView>

#include <optional>

/** The SQL a database reads: how it quotes names and text, its type names, its limits. */
enum class SqlDialect { Standard, PostgreSql, MySql, Sqlite, SqlServer, Oracle };

/**
 * The dialect of a name as filters, options and jobs write it: postgresql, mysql (also
 * mariadb), sqlite, sqlserver (also mssql), oracle; empty: Standard (double-quoted names, text
 * with its quotes doubled). Letter case ignored. Nothing for another name.
 */
std::optional<SqlDialect> sqlDialectOf(QStringView name);
/** Its name as sqlDialectOf reads it; empty for Standard. */
QString sqlDialectName(SqlDialect dialect);

/** The quotes around a name: "…", `…` or […]. */
QChar identOpen(SqlDialect dialect);
QChar identClose(SqlDialect dialect);
/** Whether a backslash in a text literal is an escape, so that it must be doubled (MySQL). */
bool backslashEscapes(SqlDialect dialect);

/** A column's type for CREATE TABLE: the dialect's name for it. */
struct SqlColumnType {
    ColumnType type = ColumnType::Text;
    int precision = 0; // decimal
    int scale = 0;
    qint64 longest = 0; // text: the longest value in characters (0: unknown)
};
QString sqlTypeName(SqlDialect dialect, const SqlColumnType& column);

/** The most rows one INSERT may carry; 0: no limit but the statement's size. */
int maxInsertRows(SqlDialect dialect);
/** The statement that begins and the one that ends a transaction, each a line of its own. */
QString beginTransaction(SqlDialect dialect);
QString commitTransaction(SqlDialect dialect);
