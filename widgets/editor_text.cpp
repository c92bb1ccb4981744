// SPDX-License-Identifier: MIT
#include "widgets/editor_text.h"

#include "core/editor_lines.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace {
/**
 * The raw text keeps every character (toPlainText() would turn no-break spaces into blanks) and
 * separates the lines with paragraph separators; the editor has taken every other line break
 * apart into lines already, so the core's line rule gives back exactly its lines.
 */
QString rawText(const QPlainTextEdit* editor) {
    return editor->document()->toRawText();
}
} // namespace

QStringList editorLines(const QPlainTextEdit* editor) {
    return splitEditorLines(rawText(editor));
}

QString editorText(const QPlainTextEdit* editor, const QString& lineBreak) {
    return editorLines(editor).join(lineBreak);
}

QString editorSavedText(const QPlainTextEdit* editor) {
    return textAsEditorSaves(rawText(editor));
}

QString documentSavedText(const QTextDocument* document) {
    return textAsEditorSaves(document->toRawText());
}

void replaceAsEdit(QPlainTextEdit* editor, const QString& text) {
    QTextCursor cursor(editor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
}
