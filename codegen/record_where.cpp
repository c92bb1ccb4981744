// SPDX-License-Identifier: MIT
#include "codegen/record_where.h"

#include "codegen/expansion_options.h"
#include "codegen/messages.h"
#include "codegen/placeholders.h"
#include "core/app_error.h"
#include "core/message_format.h"

#include <type_traits>

RecordWhere::RecordWhere(const QString& condition, const QStringList& fieldNames,
                         const RunMessages& messages) {
    if (condition.isEmpty())
        return;
    // The condition reads as the name of a piece's opening mark; its "!" as that of @@!...@@.
    const bool negated = condition.startsWith(u'!');
    const QString mark = negated ? condition : QLatin1Char('?') + condition;
    const FieldLookup fields(fieldNames);
    TemplateError::Kind why = TemplateError::Kind::NotAvailable;
    std::optional<PlaceholderForm> form = readPlaceholder(mark, fields, fieldNames.size(), &why);
    QString wrong;
    if (form && form->kind != PlaceholderForm::Kind::IfFilled &&
        form->kind != PlaceholderForm::Kind::IfEmpty) {
        // A header field named like the whole mark ("?X", or "!X" as given): its value is tested.
        form->kind = PlaceholderForm::Kind::IfFilled;
        form->condition = PieceCondition{};
    }
    if (form) {
        wrong = PieceTest(form->condition).fault();
        if (!wrong.isEmpty())
            why = TemplateError::Kind::BadExpression;
    }
    if (!form || !wrong.isEmpty()) {
        // The condition stands for the placeholder in the template's messages: no marks around.
        TemplateError error(why, QString(), wrong, condition);
        addNameHints(error, fieldNames);
        throw WhereError(
            formatMessage(messages.whereFault, {condition, templateErrorMessage(error, messages)}));
    }
    // The record's and group's numbers are known only once a record is taken.
    if (form->column >= ComputedColumn)
        throw WhereError(
            formatMessage(messages.whereFault,
                          {condition, formatMessage(messages.whereComputed, {form->field})}));
    m_negated = form->kind == PlaceholderForm::Kind::IfEmpty;
    m_column = form->column;
    m_field = form->field;
    m_test.emplace(form->condition);
}

RecordWhere RecordWhere::separateCopy() const {
    RecordWhere copy;
    copy.m_column = m_column;
    copy.m_negated = m_negated;
    copy.m_field = m_field;
    if (m_test)
        copy.m_test.emplace(m_test->separateCopy());
    return copy;
}

template <class Value> bool RecordWhere::takesValue(Value value, qint64 line) {
    // A filter in the condition grows a value no further than a slot's may.
    const qsizetype limit = ExpansionOptions().codeLimit;
    try {
        bool holds = false;
        if constexpr (std::is_same_v<Value, QByteArrayView>)
            holds = m_test->holdsUtf8(value, limit, m_scratch);
        else
            holds = m_test->holds(value, limit, m_scratch);
        return holds != m_negated;
    } catch (const ValueFilterError& e) {
        throw e.at(m_field, line);
    } catch (const RecordTooLargeError& e) {
        throw e.at(m_field, line);
    }
}

bool RecordWhere::takes(const std::vector<QByteArrayView>& values, qint64 line) {
    if (!m_test)
        return true;
    // A record shorter than the header has empty values at its end, as in the template.
    const auto at = std::size_t(m_column);
    return takesValue(at < values.size() ? values[at] : QByteArrayView(), line);
}

bool RecordWhere::takes(const std::vector<QStringView>& values, qint64 line) {
    if (!m_test)
        return true;
    const auto at = std::size_t(m_column);
    return takesValue(at < values.size() ? values[at] : QStringView(), line);
}
