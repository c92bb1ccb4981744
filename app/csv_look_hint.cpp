// SPDX-License-Identifier: MIT
#include "app/csv_input_page.h"

#include "app/editor_records.h"
#include "app/message_catalog.h"
#include "csv/csv_look.h"
#include "csv/separators.h"
#include "sheets/record_file.h"
#include "widgets/components.h"

namespace {

/** The separator box's item for `sep`, or -1. */
int separatorItem(QChar sep) {
    for (int item = 0; item < int(Separators.size()); ++item)
        if (QChar(Separators[item].character) == sep)
            return item;
    return -1;
}

} // namespace

void CsvInputPage::lookAtRecords() {
    m_csvLook.reset();
    // A spreadsheet's rows are cut by the program itself: separator and quoting do not apply.
    if (RadioButtonFile->isChecked() && recordFormatFor(EditFileName->text()).cutsOwnRecords()) {
        showCsvLook();
        return;
    }
    try {
        const std::unique_ptr<RecordInput> lines = recordSource(InputReach::Glance);
        m_csvLook = lookAtLines(firstLines(*lines, LookLines, LookChars));
    } catch (const std::exception&) {
        // A file that cannot be read says so when it is used; a hint has nothing to add.
    }
    showCsvLook();
}

void CsvInputPage::showCsvLook() {
    const QChar sep = separatorInUse();
    const bool standard = CheckBoxStandardCsv->isChecked();
    const bool differs = m_csvLook && m_csvLook->separator &&
                         (*m_csvLook->separator != sep || (m_csvLook->quotedFields && !standard));
    if (differs) {
        const int item = separatorItem(*m_csvLook->separator);
        LabelCsvLook->setText(
            m_messages.text(Message::MsgCsvLook, {QString(Separators[size_t(item)].word)}));
        ButtonUseCsvLook->setText(m_messages.text(Message::CaptionUseCsvLook,
                                                  {QString(Separators[size_t(item)].itemText)}));
        ButtonUseCsvLook->show(); // a caption file may have hidden it with its caption
    }
    m_csvLookArea->setVisible(differs);
}

void CsvInputPage::useCsvLookClick() {
    if (!m_csvLook || !m_csvLook->separator)
        return;
    ComboBoxDelimiter->setCurrentIndex(separatorItem(*m_csvLook->separator));
    CheckBoxStandardCsv->setChecked(true);
    showCsvLook();
}
