// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/placeholders.h"

#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <optional>

/**
 * Marks the placeholders of a template as the run will read them: a name the header has or a
 * computed value (its filters in a look of their own), the marks of a conditional piece (a
 * comparison in a look of its own), a name it lacks or a filter that is wrong, and an opening
 * mark that no mark on its line closes. Display only: the
 * text, its undo history and what is saved stay as they are. Whether pieces pair up is the
 * preview's to say: that takes the whole template.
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
    /**
     * `noHeader`: the first line is a record too, so only positions (#N) name fields and
     * `fieldNames` is not looked at. Without it, empty `fieldNames` (no header read) know no name.
     */
    void setFieldNames(const QStringList& fieldNames, bool noHeader = false);

    const QStringList& fieldNames() const { return m_fieldNames; }
    bool noHeader() const { return m_noHeader; }

    /** The looks, for tests and for anyone who wants to match them. */
    static QTextCharFormat knownFormat();
    static QTextCharFormat unknownFormat();
    static QTextCharFormat openMarkFormat();
    /** The filters of a known field: from its "|" to the closing mark. */
    static QTextCharFormat filterFormat();
    /** A piece's opening (?NAME, !NAME), else (:NAME) and closing (/NAME) placeholder. */
    static QTextCharFormat pieceFormat();
    /** An opening mark's comparison: from its operator to the closing mark (=TEXT, in(A,B)). */
    static QTextCharFormat conditionFormat();

protected:
    void highlightBlock(const QString& text) override;

private:
    /** Marks the placeholder `match` found in the current line. */
    void markPlaceholder(const PlaceholderMatch& match);
    /** Marks the filters and the comparison of `text`, what follows an opening mark's ? or !. */
    void markCondition(int start, QStringView text);

    QString m_prefixSuffix;
    QStringList m_fieldNames;
    bool m_noHeader = false;
    // Built once per header, so a keystroke looks its names up rather than scan the header.
    std::optional<FieldLookup> m_lookup;
};
