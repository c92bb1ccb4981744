// SPDX-License-Identifier: MIT
#include "widgets/editor_text.h"

#include <QPlainTextEdit>
#include <QTextDocument>

QStringList editorLines(const QPlainTextEdit* editor) {
    // The raw text keeps every character (toPlainText() would turn no-break spaces into blanks)
    // and separates the lines with paragraph separators; one pass over it beats visiting blocks.
    const QString raw = editor->document()->toRawText();
    QStringList lines;
    lines.reserve(editor->document()->blockCount());
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = raw.indexOf(QChar::ParagraphSeparator, from);
        lines.append(raw.mid(from, end < 0 ? -1 : end - from));
        if (end < 0)
            return lines;
        from = end + 1;
    }
}

QString editorText(const QPlainTextEdit* editor, const QString& lineBreak) {
    return editorLines(editor).join(lineBreak);
}
