// SPDX-License-Identifier: MIT
#include "app/file_name_marks.h"

#include "app/placeholder_highlighter.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>

FileNameMarks::FileNameMarks(QLineEdit* edit)
    : QObject(edit), m_edit(edit), m_document(new QTextDocument(this)),
      m_highlighter(new PlaceholderHighlighter(m_document)) {
    connect(edit, &QLineEdit::textChanged, this, [this] { apply(); });
    apply();
}

void FileNameMarks::setPrefixSuffix(const QString& prefixSuffix) {
    m_highlighter->setPrefixSuffix(prefixSuffix);
    apply();
}

void FileNameMarks::setFieldNames(const QStringList& fieldNames) {
    m_highlighter->setFieldNames(fieldNames);
    apply();
}

void FileNameMarks::apply() {
    if (m_document->toPlainText() != m_edit->text()) {
        m_document->setPlainText(m_edit->text());
        // A highlighter new to its document marks changes only from the next event on.
        m_highlighter->rehighlight();
    }
    m_marks = m_document->firstBlock().layout()->formats();
    // An input method's formats count from the cursor; each change of the text brings new ones.
    QList<QInputMethodEvent::Attribute> attributes;
    const int cursor = m_edit->cursorPosition();
    for (const QTextLayout::FormatRange& mark : std::as_const(m_marks))
        attributes.append(QInputMethodEvent::Attribute(
            QInputMethodEvent::TextFormat, mark.start - cursor, mark.length, mark.format));
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(m_edit, &event);
}
