// SPDX-License-Identifier: MIT
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <array>
#include <utility>
#include <vector>

/** One find-and-replace row of the Generate Code page. */
struct ReplaceRow {
    bool enabled = false;
    QString find;
    QString replace;
};

/** The options that every record's expansion reads. */
struct ExpansionOptions {
    bool doubleQuotes = true;
    std::array<ReplaceRow, 3> rows{
        ReplaceRow{true, QStringLiteral("'NULL'"), QStringLiteral("NULL")}, ReplaceRow{},
        ReplaceRow{}};
    bool emptyLineAfter = false;
};

/**
 * The record's value of the field `name`: found with FieldIndexOf in `fieldNames`; empty when
 * the record is shorter or the name is unknown.
 */
QString FieldValueOf(const QString& name, const QStringList& recordValues,
                     const QStringList& fieldNames);

/**
 * Replaces every occurrence of `pattern` in `text` by `replacement`, ignoring case (each
 * character upper-cased on its own), left to right, never overlapping, never searching an
 * inserted replacement again. An empty pattern changes nothing.
 */
QString ReplaceAll(const QString& text, const QString& pattern, const QString& replacement);

/**
 * Appends one line to an output text whose lines end with CR LF: after a line break (or into
 * an empty text) the line and CR LF; otherwise CR LF and the line.
 */
void AppendOutputLine(QString& output, const QString& line);

/**
 * Appends the block that opens a run's output when the template comment is on: a C comment
 * whose first line reads "Template used:", then the template with each comment end in it
 * broken by a blank, the comment's end line and an empty line.
 */
void AppendTemplateComment(QString& output, const QString& templateText);

/**
 * Expands record lines into blocks of code, for one generation run. Gives exactly what
 * substituting the placeholders one name after the other (each replace-all over the whole
 * block), then the find-and-replace rows, gives; most records take a precompiled shortcut.
 */
class RecordExpander {
public:
    RecordExpander(QChar separator, const QString& prefixSuffix, const QString& templateText,
                   const QStringList& fieldNames, const QStringList& templateFields,
                   const ExpansionOptions& options);

    /** Expands one record line (without its line break) and appends the block to `output`. */
    void ExpandRecord(const QString& line, QString& output);
    /**
     * Expands a record already cut into `values` (standard CSV). `text`, when not null, holds
     * every character of the values (the record's one line); it spares a look at each value.
     */
    void ExpandValues(const std::vector<QStringView>& values, QStringView text, QString& output);

    /** The values of the record expanded last, split as SplitCsvLine does. */
    QStringList lastRecordValues() const;

private:
    struct Piece {
        QString text;  // literal template text, when slot < 0
        int slot = -1; // index into the template fields whose value goes here
    };
    struct Row {
        QString upperFind;
        QString replacement;
        bool exactFirst; // only its own first character upper-cases to it
    };
    bool valueIsInert(QStringView value) const;
    void expandSplit(const std::vector<QStringView>& split, QStringView text, QString& output);
    void compile();

    QChar m_sep;
    QString m_prefixSuffix;
    QString m_template;
    QStringList m_fieldNames;
    QStringList m_templateFields;
    ExpansionOptions m_options;

    std::vector<qsizetype> m_fieldIndex;   // per template field: its column, or -1
    std::vector<QString> m_upperPatterns;  // per template field: prefix/suffix + name + p/s
    std::vector<bool> m_patternExactFirst; // per template field: as Row::exactFirst
    std::vector<Row> m_rows;               // the enabled rows, find upper-cased
    std::vector<Piece> m_pieces;           // the template with its slots, when m_fast
    bool m_fast = false;
    std::vector<char16_t> m_psUpper;    // upper-cased characters of the prefix/suffix
    bool m_psExact = false;             // each of them only comes from itself when upper-casing
    std::vector<char16_t> m_psDistinct; // then: each of them once, for plain searches
    QString m_lastLine;
    std::vector<QStringView> m_split;
    std::vector<QString> m_values;
    std::vector<QStringView> m_valueViews;
    QString m_block;
};
