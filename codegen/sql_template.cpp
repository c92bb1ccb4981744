// SPDX-License-Identifier: MIT
#include "codegen/sql_template.h"

#include "codegen/messages.h"
#include "codegen/placeholders.h"
#include "core/app_error.h"
#include "core/message_format.h"

#include <array>

namespace {

// Builds the text of an SQL template for one statement and dialect, together with the record
// grouping it has to run with. makeSqlTemplate refuses a request without columns, then creates a
// Writer, which resolves the key names to column indexes once; the statement methods share those
// names and indexes. Table and column names go into the text already quoted, while values stay
// placeholders to be filled per record. useSqlTemplateSettings comes after, because it takes the
// finished template's groups and switches off settings that would alter the literals. One table of
// names serves both parsing and listing.
struct StatementName {
    SqlStatement statement;
    const char* name;
};

constexpr std::array<StatementName, 6> StatementNames = {{
    {SqlStatement::CreateTable, "create-table"},
    {SqlStatement::Insert, "insert"},
    {SqlStatement::InsertMulti, "insert-multi"},
    {SqlStatement::Upsert, "upsert"},
    {SqlStatement::Update, "update"},
    {SqlStatement::Delete, "delete"},
}};

/** The rows of one INSERT where the dialect sets no cap: small enough for any server's packet. */
constexpr int DefaultInsertRows = 1000;

// Keeps references to the request and the messages, so both must outlive it. Columns are handled
// as zero-based indexes into m_names, which runs parallel to the request's columns; an index from
// one is valid in the other.
class Writer {
public:
    Writer(const SqlTemplateRequest& r, const RunMessages& messages)
        : m_r(r), m_messages(messages) {
        for (const ColumnProfile& c : r.columns)
            m_names << c.name;
        for (const QString& key : r.keys) {
            // As a template names a field: exactly, else with ASCII letter case ignored.
            qsizetype at = m_names.indexOf(key);
            // The exact match goes first so that, with columns id and ID, a key spelled ID gets
            // its own column and not one that merely matches with case ignored.
            if (at < 0)
                at = fieldIndexOf(key, m_names);
            if (at < 0)
                throw AppError(formatMessage(messages.sqlKeyNotColumn,
                                             {key, m_names.join(QStringLiteral(", "))}));
            // Keys keep the order of the request, not of the header, and PRIMARY KEY, ON CONFLICT
            // and the WHERE conditions list them in that order.
            m_keys.push_back(at);
        }
    }

    /** A name in the dialect's quotes, as ident(DIALECT) writes it. */
    QString ident(const QString& name) const {
        const QChar close = identClose(m_r.dialect);
        QString quoted = identOpen(m_r.dialect);
        for (const QChar c : name) {
            quoted += c;
            // Doubling the closing quote keeps the name from ending early. With [ and ] as the
            // quotes, a]b becomes [a]]b]; an opening bracket inside the name needs no doubling.
            if (c == close)
                quoted += c;
        }
        return quoted + close;
    }

    QString table() const { return ident(m_r.table); }

    /** The placeholder of column `i`'s value as a literal of its type. */
    QString value(qsizetype i) const {
        const ColumnProfile& c = m_r.columns[std::size_t(i)];
        const QString filter =
            QStringLiteral("|sql(%1,%2)").arg(columnTypeName(c.type), sqlDialectName(m_r.dialect));
        const QString& ps = m_r.prefixSuffix;
        // The name when it reads back as this column, else its position.
        QString field = c.name;
        // The candidate is parsed together with its filter, just as it will stand in the template.
        // A name that contains the delimiter would cut the placeholder short, so it isn't even
        // tried.
        const std::optional<PlaceholderForm> form =
            field.contains(ps)
                ? std::nullopt
                : readPlaceholder(field + filter, FieldLookup(m_names), m_names.size());
        // A name that fails to parse, reads as something other than a value or leads to another
        // column is replaced by its position, which counts from 1: index 2 gives #3.
        if (!form || form->kind != PlaceholderForm::Kind::Value || form->column != i)
            field = QStringLiteral("#%1").arg(i + 1);
        return ps + field + filter + ps;
    }

    // Must be given the same indexes in the same order as valueList, since an INSERT pairs names
    // and values by position alone.
    QString columnList(const std::vector<qsizetype>& columns) const {
        QStringList names;
        for (const qsizetype i : columns)
            names << ident(m_names[i]);
        return names.join(QStringLiteral(", "));
    }
    QString valueList(const std::vector<qsizetype>& columns) const {
        QStringList values;
        for (const qsizetype i : columns)
            values << value(i);
        return values.join(QStringLiteral(", "));
    }
    /** "A = @@A…@@, B = …" for `columns`, joined by `glue`. */
    QString assignments(const std::vector<qsizetype>& columns, const QString& glue) const {
        // The glue decides the use: a comma makes a SET list, AND makes a WHERE condition. With no
        // columns the result is empty, so callers check for keys or other columns first.
        QStringList parts;
        for (const qsizetype i : columns)
            parts << ident(m_names[i]) + QStringLiteral(" = ") + value(i);
        return parts.join(glue);
    }

    std::vector<qsizetype> all() const {
        std::vector<qsizetype> columns;
        for (qsizetype i = 0; i < m_names.size(); ++i)
            columns.push_back(i);
        return columns;
    }
    // The result follows the header's order, whatever the order of the keys, and is empty when the
    // keys cover all columns; upsert and update treat that case separately.
    std::vector<qsizetype> nonKeys() const {
        std::vector<qsizetype> columns;
        for (qsizetype i = 0; i < m_names.size(); ++i)
            if (std::find(m_keys.begin(), m_keys.end(), i) == m_keys.end())
                columns.push_back(i);
        return columns;
    }
    const std::vector<qsizetype>& keys() const { return m_keys; }
    bool isKey(qsizetype i) const {
        return std::find(m_keys.begin(), m_keys.end(), i) != m_keys.end();
    }

    // Called before any text is built, since a condition made from no keys would leave UPDATE or
    // DELETE with an empty WHERE.
    void needKeys(const char* statement) const {
        if (m_keys.empty())
            throw AppError(formatMessage(m_messages.sqlNeedsKeys, {QLatin1String(statement)}));
    }

    QString createTable() const {
        QStringList lines;
        for (qsizetype i = 0; i < m_names.size(); ++i) {
            const ColumnProfile& c = m_r.columns[std::size_t(i)];
            // A copy of the profile's figures, so that the length can be changed for a key without
            // touching the request. A MySQL text key of length 2000 keeps it, while 0 becomes 255.
            SqlColumnType type{c.type, c.precision, c.scale, c.longest};
            // MySQL's keys need a length: text of no known length gets one.
            if (m_r.dialect == SqlDialect::MySql && isKey(i) && c.type == ColumnType::Text &&
                (c.longest <= 0 || c.longest > 2000))
                type.longest = 255;
            QString line =
                QStringLiteral("  ") + ident(c.name) + u' ' + sqlTypeName(m_r.dialect, type);
            // Key columns are NOT NULL even if the profile saw empty values in them, because a
            // primary key does not admit NULL.
            if (!c.hasEmpty || isKey(i))
                line += QStringLiteral(" NOT NULL");
            lines << line;
        }
        // Keys are optional here, unlike in upsert, update and delete: without them the table
        // simply gets no PRIMARY KEY line.
        if (!m_keys.empty())
            lines << QStringLiteral("  PRIMARY KEY (%1)").arg(columnList(m_keys));
        // Written once, before the first record's statements.
        return QStringLiteral("%1?#record=1%1CREATE TABLE %2 (\n%3\n);%1/#record%1")
            .arg(m_r.prefixSuffix, table(), lines.join(QStringLiteral(",\n")));
    }

    QString insert() const {
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);")
            .arg(table(), columnList(all()), valueList(all()));
    }

    QString upsert() const {
        // The check comes first because the dialects' forms below build their match or conflict
        // target from the keys; MySQL's form names no target and relies on the table's own unique
        // keys.
        needKeys("upsert");
        const std::vector<qsizetype> rest = nonKeys();
        const QString columns = columnList(all());
        const QString values = valueList(all());
        switch (m_r.dialect) {
        case SqlDialect::MySql: {
            QStringList sets;
            // ON DUPLICATE KEY UPDATE needs at least one assignment. When all columns are keys,
            // they are set to the values they already matched on, which leaves the row's content
            // as it was.
            for (const qsizetype i : rest.empty() ? m_keys : rest)
                sets << ident(m_names[i]) + QStringLiteral(" = VALUES(") + ident(m_names[i]) + u')';
            return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)\n  ON DUPLICATE KEY UPDATE %4;")
                .arg(table(), columns, values, sets.join(QStringLiteral(", ")));
        }
        case SqlDialect::SqlServer:
        case SqlDialect::Oracle: {
            const bool oracle = m_r.dialect == SqlDialect::Oracle;
            QStringList on;
            // The target table is t and the incoming row s in both dialects, so the ON, UPDATE and
            // INSERT parts can be shared; only the source and the table alias differ.
            for (const qsizetype i : m_keys)
                on << QStringLiteral("t.%1 = s.%1").arg(ident(m_names[i]));
            QStringList sets;
            for (const qsizetype i : rest)
                sets << QStringLiteral("t.%1 = s.%1").arg(ident(m_names[i]));
            QStringList sourceValues;
            for (const qsizetype i : all())
                sourceValues << QStringLiteral("s.") + ident(m_names[i]);
            QString source;
            // Oracle takes the row from a SELECT on dual, naming the columns one by one, and
            // accepts no AS before a table alias. SQL Server takes a VALUES list with the column
            // names after the alias.
            if (oracle) {
                QStringList selected;
                for (const qsizetype i : all())
                    selected << value(i) + QStringLiteral(" AS ") + ident(m_names[i]);
                source = QStringLiteral("(SELECT %1 FROM dual) s").arg(selected.join(", "));
            } else {
                source = QStringLiteral("(VALUES (%1)) AS s (%2)").arg(values, columns);
            }
            QString merge = QStringLiteral("MERGE INTO %1 %2\n  USING %3\n  ON (%4)\n")
                                .arg(table(), oracle ? QStringLiteral("t") : QStringLiteral("AS t"),
                                     source, on.join(QStringLiteral(" AND ")));
            // Without columns beyond the keys there is nothing to update, and an empty SET would
            // be a syntax error, so a matching row is left alone.
            if (!sets.isEmpty())
                merge += QStringLiteral("  WHEN MATCHED THEN UPDATE SET %1\n")
                             .arg(sets.join(QStringLiteral(", ")));
            merge += QStringLiteral("  WHEN NOT MATCHED THEN INSERT (%1) VALUES (%2);")
                         .arg(columns, sourceValues.join(QStringLiteral(", ")));
            return merge;
        }
        default: {
            // PostgreSQL and SQLite: the row that would have been inserted is EXCLUDED.
            QString upsert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)\n  ON CONFLICT (%4) ")
                                 .arg(table(), columns, values, columnList(m_keys));
            // DO UPDATE SET can't be empty either; a row of keys alone that already exists is
            // skipped.
            if (rest.empty())
                return upsert + QStringLiteral("DO NOTHING;");
            QStringList sets;
            for (const qsizetype i : rest)
                sets << QStringLiteral("%1 = EXCLUDED.%1").arg(ident(m_names[i]));
            return upsert +
                   QStringLiteral("DO UPDATE SET %1;").arg(sets.join(QStringLiteral(", ")));
        }
        }
    }

    QString update() const {
        needKeys("update");
        const std::vector<qsizetype> rest = nonKeys();
        // UPDATE has no counterpart to DO NOTHING, so a request in which all columns are keys is
        // refused.
        if (rest.empty())
            throw AppError(formatMessage(m_messages.sqlNeedsNonKey, {QStringLiteral("update")}));
        return QStringLiteral("UPDATE %1 SET %2\n  WHERE %3;")
            .arg(table(), assignments(rest, QStringLiteral(", ")),
                 assignments(m_keys, QStringLiteral(" AND ")));
    }

    QString remove() const {
        needKeys("delete");
        return QStringLiteral("DELETE FROM %1 WHERE %2;")
            .arg(table(), assignments(m_keys, QStringLiteral(" AND ")));
    }

private:
    const SqlTemplateRequest& m_r;
    const RunMessages& m_messages;
    QStringList m_names;
    std::vector<qsizetype> m_keys;
};

} // namespace

std::optional<SqlStatement> sqlStatementOf(QStringView name) {
    for (const StatementName& s : StatementNames) {
        // Blanks around the name and letter case don't matter: " Insert-Multi " is read as
        // insert-multi.
        if (name.trimmed().compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return s.statement;
    }
    return std::nullopt;
}

QStringList sqlStatementNames() {
    QStringList names;
    for (const StatementName& s : StatementNames)
        names << QString::fromLatin1(s.name);
    return names;
}

void useSqlTemplateSettings(RunSettings& settings, const SqlTemplate& made) {
    settings.templateComment = false;
    settings.expansion.doubleQuotes = false;
    settings.expansion.emptyAsNull = false;
    settings.expansion.escape = ValueEscape::None;
    // The rows are disabled, not removed, so their contents stay in the settings.
    for (ReplaceRow& row : settings.expansion.rows)
        row.enabled = false;
    settings.groupBy.clear();
    settings.where.clear();
    // A template without groups resets the grouping to its defaults, so that groups from earlier
    // settings don't linger.
    settings.groups = made.grouped ? made.groups : RecordGroupSettings{};
}

SqlTemplate makeSqlTemplate(const SqlTemplateRequest& request, const RunMessages& messages) {
    if (request.columns.empty())
        throw AppError(messages.sqlNoColumns);
    const Writer w(request, messages);
    SqlTemplate made;
    switch (request.statement) {
    case SqlStatement::CreateTable:
        made.text = w.createTable();
        break;
    case SqlStatement::Insert:
        made.text = w.insert();
        break;
    case SqlStatement::InsertMulti: {
        // One statement a group of records: the first line heads each, a comma between rows.
        const int most = maxInsertRows(request.dialect);
        // The text is one row only; the group settings supply the rest. Two records give the
        // INSERT line, a row, a comma, the second row and a semicolon.
        made.text = QStringLiteral("(%1)").arg(w.valueList(w.all()));
        made.grouped = true;
        made.rows = true;
        made.groups.header =
            QStringLiteral("INSERT INTO %1 (%2) VALUES").arg(w.table(), w.columnList(w.all()));
        made.groups.between = QStringLiteral(",");
        made.groups.afterLast = QStringLiteral(";");
        // A dialect's cap is used when it is above 0; otherwise a group holds 1000 rows, so 2500
        // records make three statements of 1000, 1000 and 500 rows.
        made.groups.size = QString::number(most > 0 ? most : DefaultInsertRows);
        break;
    }
    case SqlStatement::Upsert:
        made.text = w.upsert();
        break;
    case SqlStatement::Update:
        made.text = w.update();
        break;
    case SqlStatement::Delete:
        made.text = w.remove();
        break;
    }
    if (!made.rows) {
        // All records one group: the transaction's lines around it, escaped as typed.
        made.grouped = true;
        made.groups.header = beginTransaction(request.dialect);
        made.groups.footer =
            commitTransaction(request.dialect).replace(QLatin1Char('\n'), QLatin1String("\\n"));
        made.groups.size = QStringLiteral("0");
    }
    return made;
}
