// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

/**
 * Marks the placeholders of a template as the run will read them: a name the header has, a
 * name it lacks, and an opening mark that no mark on its line closes. Display only: the text,
 * its undo history and what is saved stay as they are.
 *
 * Works line by line, with the scanner of the run. A mark can never hold a line break, so the
 * only thing a line hands on to the next is whether a placeholder is still open at its end (the
 * block state); its name then holds a line break, which no header field can, and the text up to
 * the closing mark on a later line is marked as a name the header lacks. A typed character is
 * re-highlighted in its own line only, unless it changes how the marks after it pair up.
 */
class PlaceholderHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit PlaceholderHighlighter(QTextDocument* document);

    /** Both re-highlight the whole template, and only when the value changes. */
    void setPrefixSuffix(const QString& prefixSuffix);
    void setFieldNames(const QStringList& fieldNames);

    const QStringList& fieldNames() const { return m_fieldNames; }

    /** The looks, for tests and for anyone who wants to match them. */
    static QTextCharFormat knownFormat();
    static QTextCharFormat unknownFormat();
    static QTextCharFormat openMarkFormat();

protected:
    void highlightBlock(const QString& text) override;

private:
    QString m_prefixSuffix;
    QStringList m_fieldNames;
};
