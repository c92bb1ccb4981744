// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTextLayout>

class PlaceholderHighlighter;
class QLineEdit;
class QTextDocument;

/**
 * The placeholder marks of the template editor on a one-line edit: the edit's text is marked by
 * a PlaceholderHighlighter in a document of its own, and its looks are handed to the edit as an
 * input method's text formats, the one way a line edit shows looks. Display only: the text and
 * its undo history stay as they are.
 */
class FileNameMarks : public QObject {
    Q_OBJECT
public:
    explicit FileNameMarks(QLineEdit* edit);

    void setPrefixSuffix(const QString& prefixSuffix);
    void setFieldNames(const QStringList& fieldNames);
    /** The looks the edit shows now, by character. */
    const QList<QTextLayout::FormatRange>& marks() const { return m_marks; }

private:
    void apply();

    QLineEdit* m_edit;
    QTextDocument* m_document;
    PlaceholderHighlighter* m_highlighter;
    QList<QTextLayout::FormatRange> m_marks;
};
