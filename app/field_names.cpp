// SPDX-License-Identifier: MIT
#include "app/csv_input_page.h"

#include "app/field_name_lists.h"
#include "app/message_catalog.h"
#include "core/app_error.h"
#include "core/message_format.h"
#include "core/text_file.h"
#include "core/text_rules.h"
#include "csv/csv_record.h"
#include "csv/csv_split.h"
#include "csv/record_source.h"
#include "csv/separators.h"
#include "widgets/components.h"
#include "widgets/editor_text.h"
#include "widgets/form.h"

#include <algorithm>

void CsvInputPage::extractFieldNamesClick() {
    m_window.resetFieldNameMenu();
    const QChar separator = separatorInUse();
    try {
        const bool standard = CheckBoxStandardCsv->isChecked();
        CsvHeader header;
        bool ownSeparator = false;
        {
            // The file is closed again right here.
            const std::unique_ptr<RecordInput> input = recordSource(InputReach::Start);
            ownSeparator = input->cutsOwnRecords();
            header = input->records(separator, standard)->readHeader();
        }
        m_lists.fieldNames = header.names;
        // A spreadsheet's one column is one column: no separator setting changes that.
        if (m_lists.fieldNames.size() == 1 && !ownSeparator) {
            if (trimmedControls(m_lists.fieldNames.first()).isEmpty()) {
                m_form.showMessage(m_messages.text(Message::ErrNoFld));
                return;
            }
            // The box's items are also the corrections, tried in item order.
            for (int item = 0; item < int(Separators.size()); ++item) {
                const QChar candidate(Separators[item].character);
                // A separator inside a quoted name says nothing about the separator in use.
                if (separator == candidate ||
                    !(standard ? occursOutsideQuotes(header.text, candidate, separator)
                               : header.text.contains(candidate)))
                    continue;
                ComboBoxDelimiter->setCurrentIndex(item);
                m_form.showMessage(
                    m_messages.text(Message::MsgCSVcorrected,
                                    {separatorDisplayName(separator), lineBreak(),
                                     QString(Separators[item].word), lineBreak(), lineBreak()}));
                return;
            }
        }
        if (CheckBoxNoHeader->isChecked()) {
            // The first line is a record: its fields go by position, in their order.
            m_lists.fieldNames = positionNames(header.names.size());
            m_window.buildFieldNameMenu(m_lists.fieldNames);
            m_window.setExtractedHeader(m_lists.fieldNames);
        } else {
            if (CheckBoxSortFieldNames->isChecked())
                sortFieldNames(m_lists.fieldNames);
            m_window.buildFieldNameMenu(std::nullopt);
            m_window.setExtractedHeader(header.names);
        }
    } catch (const CsvError& error) {
        // The header's quote is never closed: say where, which helps more than the general note.
        m_window.resetFieldNameMenu();
        m_form.showMessage(error.message());
        return;
    } catch (const std::exception&) {
        // Whatever went wrong, the user learns only that the names could not be analysed.
        m_window.resetFieldNameMenu();
        m_form.showMessage(m_messages.text(Message::ErrAnalyzeFldNames));
        return;
    }
    m_form.showMessage(
        m_messages.text(Message::MsgExtractSuccess, {lineBreak(), int(m_lists.fieldNames.size())}));
}
