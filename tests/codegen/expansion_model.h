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

/** The column a conditional piece's mark (?NAME, !NAME, /NAME) tests; -1 for any other name. */
inline qsizetype pieceColumn(const QString& name, const QStringList& fieldNames) {
    if (model::fieldIndexOf(name, fieldNames) >= 0 || name.isEmpty() ||
        !QStringLiteral("?!/").contains(name[0]))
        return -1;
    const QString field = name.mid(1);
    const qsizetype index = model::fieldIndexOf(field, fieldNames);
    if (index >= 0)
        return index;
    if (field.size() < 2 || field[0] != u'#' || field[1] == u'0')
        return -1;
    bool number = false;
    const int n = field.mid(1).toInt(&number);
    const bool digits =
        std::all_of(field.begin() + 1, field.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return number && digits && n <= fieldNames.size() ? n - 1 : -1;
}

/**
 * The template as the record's values make it: each piece kept or left out whole, then every
 * line that held a mark of a piece and is left empty or blank dropped with its line break (the
 * last line with the break before it). Nothing when no line is left. `fields`: the value
 * placeholders left, in order.
 */
inline std::optional<QString> ResolvePieces(const Job& job, const QStringList& values,
                                            QStringList& fields) {
    constexpr QChar Mark(0xFFFF); // where a mark stood; no template here holds it
    const QString& ps = job.prefixSuffix;
    const QString& t = job.templateText;
    QString kept;
    std::vector<bool> open; // per open piece: whether it is left out
    int leftOut = 0;
    qsizetype at = 0;
    fields.clear();
    for (;;) {
        const qsizetype from = t.indexOf(ps, at);
        const qsizetype to = from < 0 ? -1 : t.indexOf(ps, from + ps.size());
        if (to < 0)
            break;
        if (leftOut == 0)
            kept += t.mid(at, from - at);
        const QString name = t.mid(from + ps.size(), to - from - ps.size());
        at = to + ps.size();
        const qsizetype column = pieceColumn(name, job.fieldNames);
        if (column < 0) {
            if (leftOut == 0) {
                kept += t.mid(from, at - from);
                if (!name.isEmpty())
                    fields.append(name);
            }
        } else if (name[0] == u'/') {
            leftOut -= open.back() ? 1 : 0;
            open.pop_back();
            if (leftOut == 0)
                kept += Mark;
        } else {
            if (leftOut == 0)
                kept += Mark;
            const bool filled = column < values.size() && !values[column].isEmpty();
            open.push_back(filled != (name[0] == u'?'));
            leftOut += open.back() ? 1 : 0;
        }
    }
    kept += t.mid(at);

    QString out;
    int linesLeft = 0;
    bool lastDropped = false;
    qsizetype breakAt = -1; // where the line break before the line at hand stands in `out`
    for (qsizetype i = 0;;) {
        qsizetype end = i;
        while (end < kept.size() && kept[end] != u'\r' && kept[end] != u'\n')
            ++end;
        const qsizetype breakSize = end >= kept.size()                           ? 0
                                    : kept.mid(end, 2) == QStringLiteral("\r\n") ? 2
                                                                                 : 1;
        QString line = kept.mid(i, end - i);
        const bool marked = line.contains(Mark);
        line.remove(Mark);
        const bool blank =
            std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
        lastDropped = marked && blank;
        if (!lastDropped) {
            ++linesLeft;
            out += line;
            breakAt = out.size();
            out += kept.mid(end, breakSize);
        }
        if (breakSize == 0)
            break;
        i = end + breakSize;
    }
    if (linesLeft == 0)
        return std::nullopt;
    if (lastDropped)
        out.truncate(breakAt);
    return out;
}

inline void expandRecord(const Job& job, const QString& line, QString& output) {
    const bool pieces =
        std::any_of(job.templateFields.begin(), job.templateFields.end(), [&](const QString& name) {
            return model::pieceColumn(name, job.fieldNames) >= 0;
        });
    Job variant = job;
    if (pieces) {
        QStringList values;
        splitCsvLine(line, values, job.sep);
        const std::optional<QString> resolved =
            model::ResolvePieces(job, values, variant.templateFields);
        if (!resolved)
            return; // a record whose pieces left no line writes nothing
        variant.templateText = *resolved;
    }
    model::appendOutputLine(output, ExpandBlock(variant, line));
    if (job.options.emptyLineAfter)
        model::appendOutputLine(output, QString());
}

} // namespace model
