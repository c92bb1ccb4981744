// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include "app/editor_records.h"
#include "csv/csv_look.h"
#include "csv/separators.h"
#include "sheets/record_file.h"

namespace {

/** The separator box's item for `sep`, or -1. */
int separatorItem(QChar sep) {
    for (int item = 0; item < int(Separators.size()); ++item)
        if (QChar(Separators[item].character) == sep)
            return item;
    return -1;
}

} // namespace

void TForm1::connectCsvLook() {
    // Pasted records are looked at once the paste is in; typing is not a reason to.
    connect(RichEditRecords, &TRichEdit::pasted, this, [this] {
        if (RadioButtonMemo->isChecked())
            lookAtRecords();
    });
    connect(ComboBoxDelimiter, &QComboBox::currentIndexChanged, this, [this] { showCsvLook(); });
    connect(CheckBoxStandardCsv, &QCheckBox::toggled, this, [this] { showCsvLook(); });
    connect(RadioButtonMemo, &QRadioButton::toggled, this, [this](bool memo) {
        // The editor starts empty: nothing is known about records still to come.
        if (memo) {
            m_csvLook.reset();
            showCsvLook();
        }
    });
}

void TForm1::lookAtRecords() {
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

void TForm1::showCsvLook() {
    const QChar sep = separatorInUse();
    const bool standard = CheckBoxStandardCsv->isChecked();
    const bool differs = m_csvLook && m_csvLook->separator &&
                         (*m_csvLook->separator != sep || (m_csvLook->quotedFields && !standard));
    if (differs) {
        const int item = separatorItem(*m_csvLook->separator);
        LabelCsvLook->setText(
            messageText(LabelMsgCsvLook, {QString(Separators[size_t(item)].word)}));
        ButtonUseCsvLook->setText(
            messageText(LabelCaptionUseCsvLook, {QString(Separators[size_t(item)].itemText)}));
        ButtonUseCsvLook->show(); // a caption file may have hidden it with its caption
    }
    m_csvLookArea->setVisible(differs);
}

void TForm1::buttonUseCsvLookClick() {
    if (!m_csvLook || !m_csvLook->separator)
        return;
    ComboBoxDelimiter->setCurrentIndex(separatorItem(*m_csvLook->separator));
    CheckBoxStandardCsv->setChecked(true);
    showCsvLook();
}
