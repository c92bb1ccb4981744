// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QTextDocument;

/** The editor's lines exactly as they stand (a text ending in a line break ends in ""). */
QStringList editorLines(const QPlainTextEdit* editor);

/** The editor's text with its lines joined by `lineBreak`, characters kept exactly. */
QString editorText(const QPlainTextEdit* editor, const QString& lineBreak);

/** What saving the editor writes: its lines joined by CR LF (textAsEditorSaves). */
QString editorSavedText(const QPlainTextEdit* editor);
/** The same for a document that need not be shown. */
QString documentSavedText(const QTextDocument* document);
/** Replaces the editor's text as one edit, so Ctrl+Z brings back what was there. */
void replaceAsEdit(QPlainTextEdit* editor, const QString& text);
