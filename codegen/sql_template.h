// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/column_profile.h"
#include "codegen/record_groups.h"
#include "codegen/run_settings.h"
#include "codegen/sql_dialect.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct RunMessages;

/** The statements a template can be made for. */
enum class SqlStatement { CreateTable, Insert, InsertMulti, Upsert, Update, Delete };

/** create-table, insert, insert-multi, upsert, update, delete; nothing for another name. */
std::optional<SqlStatement> sqlStatementOf(QStringView name);
/** The names sqlStatementOf reads, for messages. */
QStringList sqlStatementNames();

/** What a template is made of: the table, its columns as profiled or set, the keys. */
struct SqlTemplateRequest {
    SqlStatement statement = SqlStatement::Insert;
    SqlDialect dialect = SqlDialect::PostgreSql;
    QString table;
    /** The header's fields, in order, with their types. */
    std::vector<ColumnProfile> columns;
    /** The key columns by name, in the order given. */
    QStringList keys;
    QString prefixSuffix = QStringLiteral("@@");
};

/**
 * An ordinary template (lines joined by LF) and the settings it needs: each column with its
 * type and dialect in its filter (@@PRICE|sql(decimal,mysql)@@), so that the template alone says
 * what runs. An INSERT of many rows needs records in groups of the dialect's most rows (`rows`);
 * the other statements run in one transaction, the records one group between the dialect's
 * BEGIN and COMMIT lines.
 */
struct SqlTemplate {
    QString text;
    bool grouped = false;
    bool rows = false; // the groups are an INSERT's rows, not a transaction
    RecordGroupSettings groups;
};

/**
 * Makes the template. Throws AppError when a key is not a column, when the statement needs
 * keys and has none, or when the table has no columns.
 */
SqlTemplate makeSqlTemplate(const SqlTemplateRequest& request, const RunMessages& messages);

/**
 * `settings` as the template `made` needs them, for the window and for a job alike: what would
 * touch the typed literals off (the template comment, quote doubling, empty values as NULL,
 * escaping, the find-and-replace rows), every record taken and no groups by value, and its groups.
 */
void useSqlTemplateSettings(RunSettings& settings, const SqlTemplate& made);
