// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/sql_dialect.h"
#include "codegen/sql_template.h"

#include <QString>
#include <optional>

class Dialogs;
class MessageCatalog;
class QWidget;

/** What "New SQL template..." asks for. */
struct SqlTemplateChoice {
    SqlStatement statement = SqlStatement::Insert;
    SqlDialect dialect = SqlDialect::PostgreSql;
    QString table;
};

/**
 * Asks through `dialogs` for the statement, the dialect and the table, starting at `initial`;
 * nothing when the user cancels (the button captioned `cancel`). The form's fields are named
 * ComboBoxSqlStatement, ComboBoxSqlDialect and EditSqlTable.
 */
std::optional<SqlTemplateChoice> askSqlTemplate(Dialogs& dialogs, const MessageCatalog& messages,
                                                QWidget* parent, const SqlTemplateChoice& initial,
                                                const QString& cancel);
