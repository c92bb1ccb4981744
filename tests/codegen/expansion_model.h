// SPDX-License-Identifier: MIT
#pragma once
// A slow, literal model of record expansion: every step done the plain way (one replace-all
// over the whole block per template field, then the find-and-replace rows). The engine's
// shortcuts are checked against it by the tests and the fuzzer. None of it calls the engine;
// escaping a value is a plain character mapping, checked by its own table, and taken as it is.

#include "codegen/expansion.h"
#include "codegen/value_escape.h"
#include "csv/csv_split.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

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

/** The column of a field written NAME or #N; -1 for none. */
inline qsizetype fieldColumn(const QString& field, const QStringList& fieldNames) {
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
 * A conditional piece's mark: its kind ('?', '!', ':' or '/'), the column it tests and, for an
 * opening one, its comparison: the operator ("" for a test of emptiness, "in" for a list) and
 * the right side as written (these tests write no escapes and no filters).
 */
struct PieceMark {
    QChar kind;
    qsizetype column = -1;
    QString op;
    QString right;
};

inline std::optional<PieceMark> pieceMark(const QString& name, const QStringList& fieldNames) {
    if (model::fieldIndexOf(name, fieldNames) >= 0 || name.isEmpty() ||
        !QStringLiteral("?!/:").contains(name[0]))
        return std::nullopt;
    PieceMark mark;
    mark.kind = name[0];
    const QString rest = name.mid(1);
    mark.column = fieldColumn(rest, fieldNames);
    if (mark.column >= 0)
        return mark;
    if (mark.kind == u'/' || mark.kind == u':')
        return std::nullopt;
    // The earliest operator; of two at one place, the longer.
    const QStringList ops = {QStringLiteral(" in("), QStringLiteral("!="), QStringLiteral("<="),
                             QStringLiteral(">="),   QStringLiteral("="),  QStringLiteral("<"),
                             QStringLiteral(">"),    QStringLiteral("~")};
    qsizetype at = -1;
    QString op;
    for (const QString& candidate : ops) {
        const qsizetype p = rest.indexOf(candidate);
        if (p >= 0 && (at < 0 || p < at)) {
            at = p;
            op = candidate;
        }
    }
    if (at < 0 || (mark.column = fieldColumn(rest.left(at), fieldNames)) < 0)
        return std::nullopt;
    mark.right = rest.mid(at + op.size());
    mark.op = op;
    if (op == QStringLiteral(" in(")) {
        if (!mark.right.endsWith(u')'))
            return std::nullopt;
        mark.right.chop(1);
        mark.op = QStringLiteral("in");
    }
    return mark;
}

/** The column a conditional piece's mark tests; -1 for any other name. */
inline qsizetype pieceColumn(const QString& name, const QStringList& fieldNames) {
    const std::optional<PieceMark> mark = model::pieceMark(name, fieldNames);
    return mark ? mark->column : -1;
}

/** A decimal number as a sign and digits of fixed places, so that texts compare as values. */
inline std::optional<std::pair<int, QString>> fixedPlaces(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^([+-]?)([0-9]+)(?:\\.([0-9]+))?$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString digits =
        m.captured(2).rightJustified(60, u'0') + m.captured(3).leftJustified(60, u'0');
    const bool zero = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0'; });
    return std::make_pair(zero ? 0 : m.captured(1) == QStringLiteral("-") ? -1 : 1, digits);
}

/** -1, 0 or 1: as numbers when both are, else by code points. */
inline int compareValues(const QString& a, const QString& b) {
    const auto x = fixedPlaces(a);
    const auto y = fixedPlaces(b);
    if (x && y) {
        if (x->first != y->first)
            return x->first < y->first ? -1 : 1;
        const int c = x->second.compare(y->second);
        return x->first * (c < 0 ? -1 : c > 0 ? 1 : 0);
    }
    const QList<uint> p = a.toUcs4();
    const QList<uint> q = b.toUcs4();
    return std::lexicographical_compare(p.begin(), p.end(), q.begin(), q.end())   ? -1
           : std::lexicographical_compare(q.begin(), q.end(), p.begin(), p.end()) ? 1
                                                                                  : 0;
}

/** Whether `value` meets the opening mark's condition. */
inline bool holds(const PieceMark& mark, const QString& value) {
    const QString& r = mark.right;
    if (mark.op.isEmpty())
        return !value.isEmpty();
    if (mark.op == QStringLiteral("="))
        return value == r;
    if (mark.op == QStringLiteral("!="))
        return value != r;
    if (mark.op == QStringLiteral("in"))
        return r.split(u',').contains(value);
    if (mark.op == QStringLiteral("~"))
        return QRegularExpression(r).match(value).hasMatch();
    const int order = compareValues(value, r);
    return mark.op == QStringLiteral("<")    ? order < 0
           : mark.op == QStringLiteral("<=") ? order <= 0
           : mark.op == QStringLiteral(">")  ? order > 0
                                             : order >= 0;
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
        const std::optional<PieceMark> mark = model::pieceMark(name, job.fieldNames);
        if (!mark) {
            if (leftOut == 0) {
                kept += t.mid(from, at - from);
                if (!name.isEmpty())
                    fields.append(name);
            }
        } else if (mark->kind == u'/') {
            leftOut -= open.back() ? 1 : 0;
            open.pop_back();
            if (leftOut == 0)
                kept += Mark;
        } else if (mark->kind == u':') {
            // The else: what the piece left out so far it keeps from here, and the other way.
            const bool outerKept = leftOut - (open.back() ? 1 : 0) == 0;
            leftOut += open.back() ? -1 : 1;
            open.back() = !open.back();
            if (outerKept)
                kept += Mark;
        } else {
            if (leftOut == 0)
                kept += Mark;
            const QString value = mark->column < values.size() ? values[mark->column] : QString();
            open.push_back(model::holds(*mark, value) != (mark->kind == u'?'));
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
