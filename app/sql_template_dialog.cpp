// SPDX-License-Identifier: MIT
#include "app/sql_template_dialog.h"

#include "app/message_catalog.h"
#include "widgets/dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <iterator>

namespace {

// Builds a form for the statement, the dialect and the table, has the caller's Dialogs ask it, and
// turns the fields back into a SqlTemplateChoice. The dialect table serves both ways: its rows
// fill the combo box in order, so the chosen index is also the row to read back. Statements go by
// name instead, through sqlStatementNames and sqlStatementOf.
struct DialectRow {
    SqlDialect dialect;
    const char* shown;
};
// As their makers write them; the names are the same in every language.
constexpr DialectRow Dialects[] = {
    {SqlDialect::PostgreSql, "PostgreSQL"}, {SqlDialect::MySql, "MySQL/MariaDB"},
    {SqlDialect::Sqlite, "SQLite"},         {SqlDialect::SqlServer, "SQL Server"},
    {SqlDialect::Oracle, "Oracle"},
};

} // namespace

std::optional<SqlTemplateChoice> askSqlTemplate(Dialogs& dialogs, const MessageCatalog& messages,
                                                QWidget* parent, const SqlTemplateChoice& initial,
                                                const QString& cancel) {
    // Lives on the stack and owns the widgets made with new below, as their parent, so every
    // return frees them.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SqlTemplateDialog"));
    dialog.setWindowTitle(messages.text(Message::CaptionSqlTemplate));
    auto* statement = new QComboBox(&dialog);
    statement->setObjectName(QStringLiteral("ComboBoxSqlStatement"));
    // The names the command line takes, so that the two say the same.
    const QStringList statements = sqlStatementNames();
    statement->addItems(statements);
    // If no name matches the initial statement, the combo box stays on its first entry.
    for (int i = 0; i < statements.size(); ++i)
        if (sqlStatementOf(statements[i]) == initial.statement)
            statement->setCurrentIndex(i);
    auto* dialect = new QComboBox(&dialog);
    dialect->setObjectName(QStringLiteral("ComboBoxSqlDialect"));
    for (const DialectRow& row : Dialects) {
        dialect->addItem(QString::fromUtf8(row.shown));
        // The row just added is the last one, hence count() - 1: for the third row that is index
        // 2.
        if (row.dialect == initial.dialect)
            dialect->setCurrentIndex(dialect->count() - 1);
    }
    auto* table = new QLineEdit(initial.table, &dialog);
    table->setObjectName(QStringLiteral("EditSqlTable"));
    table->setMinimumWidth(200);

    auto* layout = new QFormLayout(&dialog);
    const auto row = [&](Message caption, QWidget* field) {
        auto* label = new QLabel(messages.text(caption), &dialog);
        // With a buddy, a mnemonic in the caption moves the focus to the field.
        label->setBuddy(field);
        layout->addRow(label, field);
    };
    row(Message::CaptionSqlStatement, statement);
    row(Message::CaptionSqlDialect, dialect);
    row(Message::CaptionSqlTable, table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // The window's own captions, which caption files translate.
    buttons->button(QDialogButtonBox::Ok)->setText(messages.text(Message::CaptionMakeTemplate));
    buttons->button(QDialogButtonBox::Cancel)->setText(cancel);
    layout->addRow(buttons);
    // The button box only emits signals; these connections are what end the dialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A statement needs a table to name.
    const auto tableGiven = [buttons, table] {
        // Blanks alone count as no table.
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!table->text().trimmed().isEmpty());
    };
    QObject::connect(table, &QLineEdit::textChanged, &dialog, tableGiven);
    // textChanged reports later edits only, so the button's first state is set here: an empty
    // initial table opens with it disabled.
    tableGiven();

    // The table is tested again, so that an acceptance reached without the button still gives
    // nothing when the table is blank.
    if (!dialogs.ask(dialog) || table->text().trimmed().isEmpty())
        return std::nullopt;
    SqlTemplateChoice choice;
    choice.statement = sqlStatementOf(statement->currentText()).value_or(initial.statement);
    const int chosen = dialect->currentIndex();
    // currentIndex is -1 when nothing is selected, which must not index the table; the initial
    // dialect stands in.
    choice.dialect = chosen >= 0 && chosen < int(std::size(Dialects)) ? Dialects[chosen].dialect
                                                                      : initial.dialect;
    choice.table = table->text().trimmed();
    return choice;
}
