// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include "app/component_settings.h"
#include "app/file_filters.h"
#include "app/groups_page.h"
#include "app/message_catalog.h"

#include "about/about_window.h"

#include "core/app_error.h"
#include "core/code_file_name.h"
#include "core/file_output.h"
#include "core/text_file.h"
#include "sheets/record_file.h"
#include "widgets/dialogs.h"
#include "widgets/editor_text.h"

#include <QApplication>
#include <QFileInfo>
#include <QPlainTextDocumentLayout>
#include <QTextCursor>

namespace {
// Swaps the records editor between two documents, one for the user's records and one for a fixed
// notice, and takes in the choice of a CSV file. createRecordsDocuments must run before
// radioButtonMemoFileClick, which exchanges whole documents and copies no text, so records already
// typed are still there after a spell in file mode. A chosen file goes through selectCsvFile,
// which also keeps its folder as the next dialog's start.
const QString FileModeNotice = QStringLiteral("(records are read from file, not displayed here)");

// The colour comes from the application's palette, not the editor's own: Base there is still the
// normal background after an earlier call has overwritten the editor's.
void setEditorBackground(QPlainTextEdit* editor, QPalette::ColorRole role) {
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Base, QApplication::palette(editor).color(role));
    editor->setPalette(pal);
}
} // namespace

void TForm1::createRecordsDocuments() {
    // The window owns both: the editor deletes only a document of its own when it changes.
    for (QTextDocument** document : {&m_records, &m_fileNotice}) {
        *document = new QTextDocument(this);
        (*document)->setDocumentLayout(new QPlainTextDocumentLayout(*document));
    }
    m_fileNotice->setPlainText(FileModeNotice);
    m_fileNotice->setUndoRedoEnabled(false);
    m_records->setDefaultFont(RichEditRecords->font());
    RichEditRecords->setDocument(m_records);
}

void TForm1::radioButtonMemoFileClick() {
    const bool fromFile = RadioButtonFile->isChecked();
    QTextDocument* shown = fromFile ? m_fileNotice : m_records;
    if (RichEditRecords->document() != shown) {
        // A document has its own default font and does not follow the editor's while hidden, so it
        // takes the font over when shown.
        shown->setDefaultFont(RichEditRecords->font());
        RichEditRecords->setDocument(shown);
    }
    // The notice is no text to edit: nothing typed there could be taken for records.
    RichEditRecords->setReadOnly(fromFile);
    setEditorBackground(RichEditRecords, fromFile ? QPalette::Button : QPalette::Base);
}

void TForm1::bitBtnSelectCSVFileClick() {
    QString start = m_csvFolder;
    // With no folder remembered, the dialog starts where the named file lies; with no name either,
    // start stays empty.
    if (start.isEmpty() && !EditFileName->text().isEmpty())
        start = QFileInfo(EditFileName->text()).absolutePath();
    const auto name =
        environment().dialogs->openFile(start, fileFilters(*m_messages, FileKind::Records));
    if (!name)
        return;
    selectCsvFile(*name);
}

void TForm1::selectCsvFile(const QString& name) {
    OpenDialog1->setFileName(name);
    m_csvFolder = QFileInfo(name).absolutePath();
    EditFileName->setText(name);
    RadioButtonFile->setChecked(true);
    showSheets();
    lookAtRecords();
}

void TForm1::setAboutWindow(TFormAbout2* about) {
    m_aboutWindow = about;
}

// Does nothing until setAboutWindow has been given a window.
void TForm1::buttonAboutClick() {
    if (m_aboutWindow)
        m_aboutWindow->showModal();
}
