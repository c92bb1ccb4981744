// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include "core/app_error.h"
#include "core/message_format.h"
#include "core/text_file.h"
#include "core/text_rules.h"
#include "csv/csv_record.h"
#include "csv/csv_split.h"
#include "csv/record_source.h"
#include "csv/separators.h"
#include "widgets/editor_text.h"

#include <QCollator>
#include <algorithm>

void TForm1::sortFieldNames(QStringList& names) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), collator);
}

QStringList TForm1::positionNames(qsizetype count) {
    QStringList names;
    names.reserve(count);
    for (qsizetype n = 1; n <= count; ++n)
        names.append(QLatin1Char('#') + QString::number(n));
    return names;
}

void TForm1::buttonExtractFieldNamesClick() {
    resetFieldNameMenu();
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
        FieldNames = header.names;
        // A spreadsheet's one column is one column: no separator setting changes that.
        if (FieldNames.size() == 1 && !ownSeparator) {
            if (trimmedControls(FieldNames.first()).isEmpty()) {
                showMessage(messageText(LabelErrNoFld));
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
                showMessage(
                    messageText(LabelMsgCSVcorrected,
                                {separatorDisplayName(separator), lineBreak(),
                                 QString(Separators[item].word), lineBreak(), lineBreak()}));
                return;
            }
        }
        if (CheckBoxNoHeader->isChecked()) {
            // The first line is a record: its fields go by position, in their order.
            FieldNames = positionNames(header.names.size());
            buildFieldNameMenu(FieldNames);
            m_extractedHeader = FieldNames;
        } else {
            if (CheckBoxSortFieldNames->isChecked())
                sortFieldNames(FieldNames);
            buildFieldNameMenu();
            m_extractedHeader = header.names;
        }
    } catch (const CsvError& error) {
        // The header's quote is never closed: say where, which helps more than the general note.
        resetFieldNameMenu();
        showMessage(error.message());
        return;
    } catch (const std::exception&) {
        // Whatever went wrong, the user learns only that the names could not be analysed.
        resetFieldNameMenu();
        showMessage(messageText(LabelErrAnalyzeFldNames));
        return;
    }
    showMessage(messageText(LabelMsgExtractSuccess, {lineBreak(), int(FieldNames.size())}));
}
