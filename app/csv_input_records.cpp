// SPDX-License-Identifier: MIT
#include "app/csv_input_page.h"

#include "app/editor_records.h"
#include "core/editor_lines.h"
#include "csv/record_source.h"
#include "csv/separators.h"
#include "sheets/record_file.h"
#include "widgets/components.h"
#include "widgets/editor_text.h"

#include <QFileInfo>
#include <QTextDocument>
#include <algorithm>
#include <memory>

namespace {

/** A header this long is no header the user is still writing: the names stay unknown. */
constexpr qint64 LiveHeaderChars = qint64(1) << 16;

} // namespace

QChar CsvInputPage::separatorInUse() const {
    return selectedSeparator(
        ComboBoxDelimiter->currentIndex() < 0 ? QString() : ComboBoxDelimiter->currentText());
}

bool CsvInputPage::standardCsv() const {
    return CheckBoxStandardCsv->isChecked();
}

bool CsvInputPage::noHeader() const {
    return CheckBoxNoHeader->isChecked();
}

bool CsvInputPage::sortsFieldNames() const {
    return CheckBoxSortFieldNames->isChecked();
}

bool CsvInputPage::fromFile() const {
    return RadioButtonFile->isChecked();
}

QString CsvInputPage::fileName() const {
    return EditFileName->text();
}

std::unique_ptr<RecordInput> CsvInputPage::recordSource(InputReach reach) const {
    if (reach == InputReach::Glance)
        return glanceInput(recordSource(InputReach::Start), GlanceLineBytes,
                           CheckBoxStandardCsv->isChecked());
    // A file is read line by line as the run goes, so its start costs what a small file costs.
    if (RadioButtonFile->isChecked())
        return openRecordFile(EditFileName->text(), sheetInUse());
    // The whole text is split fastest in one pass; the start is taken line by line.
    if (reach == InputReach::Start)
        return std::make_unique<DocumentLines>(m_records);
    return std::make_unique<EditorLines>(splitEditorLines(m_records->toRawText()));
}

void CsvInputPage::showSheets() {
    QStringList names;
    const QString file = EditFileName->text();
    try {
        names = recordFormatFor(file).tables(file);
    } catch (const FileError&) {
        // The run says what is wrong with the file; the box just has nothing to offer.
    }
    const QString before = ComboBoxSheet->currentText();
    {
        const QSignalBlocker quiet(ComboBoxSheet);
        ComboBoxSheet->clear();
        ComboBoxSheet->addItems(names);
        ComboBoxSheet->setCurrentIndex(std::max<int>(0, int(names.indexOf(before))));
    }
    const bool choice = names.size() > 1;
    LabelSheet->setVisible(choice);
    ComboBoxSheet->setVisible(choice);
}

QString CsvInputPage::sheetInUse() const {
    return ComboBoxSheet->count() > 0 ? ComboBoxSheet->currentText() : QString();
}

QString CsvInputPage::chosenSheet() const {
    // The first sheet goes without saying.
    return ComboBoxSheet->currentIndex() > 0 ? sheetInUse() : QString();
}

void CsvInputPage::chooseSheet(const QString& sheet) {
    int item = ComboBoxSheet->findText(sheet, Qt::MatchExactly);
    bool number = false;
    if (item < 0)
        item = sheet.toInt(&number) - 1;
    if (item >= 0 && item < ComboBoxSheet->count())
        ComboBoxSheet->setCurrentIndex(item);
}

QStringList CsvInputPage::liveHeaderFieldNames() const {
    // The first line is a record: no line names fields.
    if (CheckBoxNoHeader->isChecked())
        return {};
    return liveFirstRecord();
}

QStringList CsvInputPage::liveFirstRecord() const {
    try {
        // Only the header record is read: a large file costs no more than a small one.
        const std::unique_ptr<RecordInput> input = recordSource(InputReach::Glance);
        const std::unique_ptr<RecordSource> records =
            input->records(separatorInUse(), CheckBoxStandardCsv->isChecked());
        // A standard header may take several lines; a stray quote must not make it the file.
        records->setMaxRecordChars(LiveHeaderChars);
        return records->readHeader().names;
    } catch (const std::exception&) {
        return {}; // no header: no name is known
    }
}

std::optional<QByteArray> CsvInputPage::keptRecords() const {
    // Each character takes at least a byte: a longer text need not be converted to know.
    if (m_records->characterCount() - 1 > KeptRecordsBytes)
        return std::nullopt;
    QByteArray bytes = documentSavedText(m_records).toUtf8();
    if (bytes.size() > KeptRecordsBytes)
        return std::nullopt;
    return bytes;
}

void CsvInputPage::setKeptRecords(const QString& text) {
    m_records->setPlainText(text);
}

void CsvInputPage::beforeLoading(const QObject* component) {
    if (component == ComboBoxSheet)
        showSheets();
}
