/*
 * Reads a plain text editor's document block by block into lines and joins them with the line
 * break the caller picks, adding none after the last line.
 */
#include "platform/editor_text.h"

#include <QPlainTextEdit>
#include <QTextBlock>

QStringList editorLines(const QPlainTextEdit* editor) {
    QStringList lines;
    const QTextDocument* doc = editor->document();
    lines.reserve(doc->blockCount());
    // QTextBlock::text() keeps every character; toPlainText() would turn no-break spaces into
    // blanks.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

QString editorText(const QPlainTextEdit* editor, const QString& lineBreak) {
    return editorLines(editor).join(lineBreak);
}
