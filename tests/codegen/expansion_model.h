// SPDX-License-Identifier: MIT
#pragma once
// A slow, literal model of record expansion: every step done the plain way (one replace-all
// over the whole block per template field, then the find-and-replace rows). The engine's
// shortcuts are checked against it by the tests and the fuzzer. None of it calls the engine;
// escaping a value is a plain character mapping, checked by its own table, and taken as it is.

#include "codegen/expansion.h"
#include "codegen/value_escape.h"
#include "csv/csv_split.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <optional>

namespace model {

inline QString UpperEachChar(const QString& s) {
    QString up;
    up.reserve(s.size());
    for (QChar c : s)
        up.append(c.toUpper());
    return up;
}

inline QString ReplaceAll(const QString& text, const QString& pattern, const QString& replacement) {
    if (pattern.isEmpty())
        return text;
    const QString textUp = model::UpperEachChar(text);
    const QString patternUp = model::UpperEachChar(pattern);
    const qsizetype n = text.size();
    const qsizetype m = pattern.size();
    QString out;
    qsizetype i = 0;
    while (i + m <= n) {
        bool same = true;
        for (qsizetype k = 0; k < m && same; ++k)
            same = textUp[i + k] == patternUp[k];
        if (same) {
            out += replacement;
            i += m;
        } else {
            out += text[i];
            ++i;
        }
    }
    out += text.mid(i);
    return out;
}

inline QString AsciiUpper(const QString& s) {
    QString up = s;
    for (QChar& c : up) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return up;
}

inline qsizetype fieldIndexOf(const QString& name, const QStringList& list) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (model::AsciiUpper(list[i]) == model::AsciiUpper(name))
            return i;
    }
    return -1;
}

inline QString FieldValueOf(const QString& name, const QStringList& recordValues,
                            const QStringList& fieldNames) {
    const qsizetype idx = model::fieldIndexOf(name, fieldNames);
    if (idx >= 0 && idx < recordValues.size())
        return recordValues[idx];
    return QString();
}

inline void appendOutputLine(QString& output, const QString& line) {
    if (output.isEmpty() || output.endsWith(QLatin1Char('\n')))
        output += line + QStringLiteral("\r\n");
    else
        output += QStringLiteral("\r\n") + line;
}

struct Job {
    QChar sep;
    QString prefixSuffix;
    QString templateText;
    QStringList fieldNames;
    QStringList templateFields;
    ExpansionOptions options;
};

/**
 * The block for one record line, or nothing when a step could make it longer than `maxChars`
 * characters: values that hold placeholders can double the block at every step.
 */
inline std::optional<QString> ExpandBlockWithin(const Job& job, const QString& line,
                                                qsizetype maxChars) {
    QString block = job.templateText;
    QStringList values;
    splitCsvLine(line, values, job.sep);
    for (const QString& name : job.templateFields) {
        QString value = model::FieldValueOf(name, values, job.fieldNames);
        if (job.options.doubleQuotes)
            value = model::ReplaceAll(value, QStringLiteral("'"), QStringLiteral("''"));
        value = escapeValue(value, job.options.escape);
        if (job.options.emptyAsNull && value.isEmpty())
            value = QStringLiteral("NULL");
        const QString pattern = job.prefixSuffix + name + job.prefixSuffix;
        // The most the replace could give, checked before it runs.
        if (block.size() + block.size() / std::max<qsizetype>(1, pattern.size()) * value.size() >
            maxChars)
            return std::nullopt;
        block = model::ReplaceAll(block, pattern, value);
    }
    for (const ReplaceRow& row : job.options.rows) {
        if (!row.enabled || row.find.isEmpty())
            continue;
        if (block.size() + block.size() / row.find.size() * row.replace.size() > maxChars)
            return std::nullopt;
        block = model::ReplaceAll(block, row.find, row.replace);
    }
    return block;
}

inline QString ExpandBlock(const Job& job, const QString& line) {
    return *ExpandBlockWithin(job, line, std::numeric_limits<qsizetype>::max());
}

inline void expandRecord(const Job& job, const QString& line, QString& output) {
    model::appendOutputLine(output, ExpandBlock(job, line));
    if (job.options.emptyLineAfter)
        model::appendOutputLine(output, QString());
}

} // namespace model
