// SPDX-License-Identifier: MIT
#include "app/quelbrix_mw.h"

#include "about/zan_about2.h"

#include "core/app_error.h"
#include "core/file_error.h"
#include "core/text_file.h"
#include "widgets/dialogs.h"
#include "widgets/editor_text.h"

#include <QApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCursor>
#include <cerrno>

namespace {
const QString FileModeNotice = QStringLiteral("(records are read from file, not displayed here)");

/** Replaces the editor's text as one edit, so Ctrl+Z brings back what was there. */
void replaceAsEdit(QPlainTextEdit* editor, const QString& text) {
    QTextCursor cursor(editor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
}

void setEditorBackground(QPlainTextEdit* editor, QPalette::ColorRole role) {
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Base, QApplication::palette(editor).color(role));
    editor->setPalette(pal);
}
} // namespace

void TForm1::RadioButtonMemoFileClick() {
    if (RadioButtonFile->isChecked()) {
        replaceAsEdit(RichEditRecords, FileModeNotice);
        setEditorBackground(RichEditRecords, QPalette::Button);
    } else {
        replaceAsEdit(RichEditRecords, QString());
        setEditorBackground(RichEditRecords, QPalette::Base);
    }
}

void TForm1::BitBtnSelectCSVFileClick() {
    const auto name = environment().dialogs->openFile(OpenDialog1->fileName());
    if (!name)
        return;
    SelectCsvFile(*name);
}

void TForm1::SelectCsvFile(const QString& name) {
    OpenDialog1->setFileName(name);
    EditFileName->setText(name);
    RadioButtonFile->setChecked(true);
}

void TForm1::BitBtnLoadCodeTemplateClick() {
    const auto name = environment().dialogs->openFile(OpenDialog1->fileName());
    if (!name)
        return;
    OpenDialog1->setFileName(*name);
    QString text;
    try {
        text = TextFileReader::readWholeText(*name);
    } catch (const FileError& e) {
        throw AppError(QStringLiteral("Cannot open file \"%1\". %2").arg(*name, e.message()));
    }
    RichEditCodeTemplate->setPlainText(text);
}

void TForm1::BitBtnSaveCodeClick() {
    const auto name = environment().dialogs->saveFile(SaveDialog1->fileName());
    if (!name)
        return;
    SaveDialog1->setFileName(*name);
    const auto fail = [&name](const QString& reason) {
        throw AppError(QStringLiteral("Cannot create file \"%1\". %2").arg(*name, reason));
    };
    const QFileInfo target(*name);
    if (target.isDir())
        fail(FileErrorText::AccessDenied);
    if (target.exists() && !target.isWritable())
        fail(FileErrorText::AccessDenied);

    // Written beside the target and renamed over it: a failure leaves the old file whole.
    QSaveFile file(*name);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        fail(fileErrorMessage(errno ? errno : EIO, *name));
    const QByteArray bytes = editorText(RichEditCode, QStringLiteral("\r\n")).toUtf8();
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.commit())
        fail(fileErrorMessage(errno ? errno : EIO, *name));
}

void TForm1::setAboutWindow(TFormAbout2* about) {
    m_aboutWindow = about;
}

void TForm1::ButtonAboutClick() {
    if (m_aboutWindow)
        m_aboutWindow->ShowModal();
}
