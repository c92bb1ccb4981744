// SPDX-License-Identifier: MIT
#include "codegen/expansion.h"

#include "codegen/placeholders.h"
#include "core/utf16_scan.h"
#include "csv/csv_split.h"

#include <algorithm>
#include <cstring>

namespace {

/** Upper-cases one character to one character, so positions in a copy match the original. */
inline char16_t upperChar(char16_t c) {
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    return QChar::toUpper(c);
}

void upperInto(QStringView text, QString& out) {
    out.resize(text.size());
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const char16_t* src = reinterpret_cast<const char16_t*>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        dst[i] = upperChar(src[i]);
}

QString upperCopy(QStringView text) {
    QString out;
    upperInto(text, out);
    return out;
}

/** For each code unit: whether another code unit upper-cases to it. */
const std::vector<bool>& upperCaseTargets() {
    static const std::vector<bool> targets = [] {
        std::vector<bool> t(0x10000, false);
        for (char32_t c = 0; c < 0x10000; ++c) {
            const char16_t u = upperChar(char16_t(c));
            if (u != c)
                t[u] = true;
        }
        return t;
    }();
    return targets;
}

/**
 * Whether `c` is the only code unit that upper-cases to `c`: then comparing without upper-casing
 * finds exactly the places where the upper-cased text has it (true for most signs, e.g. ' and @).
 */
bool onlyItselfUpperCasesTo(char16_t c) {
    return upperChar(c) == c && !upperCaseTargets()[c];
}

/**
 * Where `upperPattern` first occurs in `text` (from `from` on) when each character of `text` is
 * upper-cased on its own; -1 when it does not. Compares in place, without an upper-cased copy.
 * `exactFirst`: onlyItselfUpperCasesTo(the pattern's first character).
 */
qsizetype indexOfUpper(QStringView text, QStringView upperPattern, qsizetype from,
                       bool exactFirst) {
    const qsizetype m = upperPattern.size();
    const qsizetype last = text.size() - m;
    const char16_t* t = text.utf16();
    const char16_t* p = upperPattern.utf16();
    for (qsizetype i = from; i <= last; ++i) {
        if (exactFirst) {
            i = utf16scan::find(t, last + 1, p[0], i);
            if (i < 0)
                return -1;
        } else if (upperChar(t[i]) != p[0]) {
            continue;
        }
        qsizetype k = 1;
        while (k < m && upperChar(t[i + k]) == p[k])
            ++k;
        if (k == m)
            return i;
    }
    return -1;
}

/**
 * Replace-all with the pattern already upper-cased; false (`text` untouched) when none.
 * `replacement` must not point into `text`.
 */
bool replaceAllUpper(QString& text, QStringView upperPattern, bool exactFirst,
                     QStringView replacement) {
    const qsizetype m = upperPattern.size();
    if (m == 0 || text.size() < m)
        return false;
    qsizetype hit = indexOfUpper(text, upperPattern, 0, exactFirst);
    if (hit < 0)
        return false;
    if (replacement.size() <= m) {
        // Not longer: moved together in place, and the text keeps its buffer. What is still to
        // be searched lies behind everything written so far.
        const qsizetype n = text.size();
        char16_t* d = reinterpret_cast<char16_t*>(text.data());
        qsizetype to = hit;
        qsizetype from = hit;
        for (;;) {
            std::memmove(d + to, d + from, std::size_t(hit - from) * sizeof(char16_t));
            to += hit - from;
            if (!replacement.isEmpty())
                std::memcpy(d + to, replacement.utf16(),
                            std::size_t(replacement.size()) * sizeof(char16_t));
            to += replacement.size();
            from = hit + m;
            hit = indexOfUpper(QStringView(d, n), upperPattern, from, exactFirst);
            if (hit < 0)
                break;
        }
        std::memmove(d + to, d + from, std::size_t(n - from) * sizeof(char16_t));
        text.truncate(to + n - from);
        return true;
    }
    QString result;
    result.reserve(text.size() + replacement.size() + 16);
    qsizetype from = 0;
    while (hit >= 0) {
        result.append(QStringView(text).mid(from, hit - from));
        result.append(replacement);
        from = hit + m;
        hit = indexOfUpper(text, upperPattern, from, exactFirst);
    }
    result.append(QStringView(text).mid(from));
    text = std::move(result);
    return true;
}

bool startsExact(const QString& upperPattern) {
    return !upperPattern.isEmpty() && onlyItselfUpperCasesTo(upperPattern.front().unicode());
}

/** `value` with each single quote doubled, into `out` (which keeps its capacity). */
void doubleQuotesInto(QStringView value, QString& out) {
    out.resize(value.size() + value.count(QLatin1Char('\'')));
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (QChar c : value) {
        *dst++ = c.unicode();
        if (c == QLatin1Char('\''))
            *dst++ = u'\'';
    }
}

} // namespace

QString FieldValueOf(const QString& name, const QStringList& recordValues,
                     const QStringList& fieldNames) {
    const qsizetype index = FieldIndexOf(name, fieldNames);
    return index >= 0 && index < recordValues.size() ? recordValues.at(index) : QString();
}

QString ReplaceAll(const QString& text, const QString& pattern, const QString& replacement) {
    QString result = text;
    const QString upperPattern = upperCopy(pattern);
    replaceAllUpper(result, upperPattern, startsExact(upperPattern), replacement);
    return result;
}

void AppendOutputLine(QString& output, const QString& line) {
    if (&line == &output) {
        const QString copy = line;
        AppendOutputLine(output, copy);
        return;
    }
    const bool afterBreak = output.isEmpty() || output.endsWith(QLatin1Char('\n'));
    // Grown once and filled: this runs once per record.
    const qsizetype at = output.size();
    output.resize(at + line.size() + 2);
    char16_t* dst = reinterpret_cast<char16_t*>(output.data()) + at;
    if (!afterBreak) {
        *dst++ = u'\r';
        *dst++ = u'\n';
    }
    if (!line.isEmpty())
        std::memcpy(dst, line.utf16(), std::size_t(line.size()) * sizeof(char16_t));
    if (afterBreak) {
        dst += line.size();
        *dst++ = u'\r';
        *dst++ = u'\n';
    }
}

void AppendTemplateComment(QString& output, const QString& templateText) {
    AppendOutputLine(output, QStringLiteral("/* Template used:"));
    // A "*/" of the template would end the comment early; only the comment's copy is changed.
    AppendOutputLine(output,
                     QString(templateText).replace(QLatin1String("*/"), QLatin1String("* /")));
    AppendOutputLine(output, QStringLiteral("*/"));
    AppendOutputLine(output, QString());
}

RecordExpander::RecordExpander(QChar separator, const QString& prefixSuffix,
                               const QString& templateText, const QStringList& fieldNames,
                               const QStringList& templateFields, const ExpansionOptions& options)
    : m_sep(separator), m_prefixSuffix(prefixSuffix), m_template(templateText),
      m_fieldNames(fieldNames), m_templateFields(templateFields), m_options(options) {
    for (const QString& name : m_templateFields) {
        m_fieldIndex.push_back(FieldIndexOf(name, m_fieldNames));
        m_upperPatterns.push_back(upperCopy(m_prefixSuffix + name + m_prefixSuffix));
        m_patternExactFirst.push_back(startsExact(m_upperPatterns.back()));
    }
    for (const ReplaceRow& row : m_options.rows) {
        if (row.enabled && !row.find.isEmpty()) {
            const QString find = upperCopy(row.find);
            m_rows.push_back({find, row.replace, startsExact(find)});
        }
    }
    for (QChar c : m_prefixSuffix)
        m_psUpper.push_back(upperChar(c.unicode()));
    m_psExact = std::all_of(m_psUpper.begin(), m_psUpper.end(), onlyItselfUpperCasesTo);
    if (m_psExact) {
        m_psDistinct = m_psUpper;
        std::sort(m_psDistinct.begin(), m_psDistinct.end());
        m_psDistinct.erase(std::unique(m_psDistinct.begin(), m_psDistinct.end()),
                           m_psDistinct.end());
    }
    compile();
}

/*
 * The shortcut. Substituting name after name over the whole block is simulated once on the
 * template, with every inserted value an opaque slot. For a record whose values hold no
 * character of the prefix/suffix (in any case), no later pattern can match inside a value, so
 * a match could only involve a value by starting left of it and ending right of it, with the
 * prefix/suffix at both ends in template text. If no slot ever has a possible opening character
 * on its left and a possible closing character on its right while patterns are still to come,
 * filling the slots gives exactly the literal result. Otherwise the template always takes the
 * literal path.
 */
void RecordExpander::compile() {
    m_fast = !m_psUpper.empty();
    m_pieces = {Piece{m_template, -1}};
    QString upper;
    for (std::size_t step = 0; step < m_upperPatterns.size() && m_fast; ++step) {
        // Can a pattern of this step straddle an existing slot?
        std::vector<bool> openLeft(m_pieces.size() + 1, false);
        for (std::size_t i = 0; i < m_pieces.size(); ++i) {
            bool has = false;
            if (m_pieces[i].slot < 0) {
                for (QChar c : m_pieces[i].text)
                    has = has || upperChar(c.unicode()) == m_psUpper.front();
            }
            openLeft[i + 1] = openLeft[i] || has;
        }
        bool closeRight = false;
        for (std::size_t i = m_pieces.size(); i-- > 0;) {
            if (m_pieces[i].slot >= 0) {
                if (openLeft[i] && closeRight)
                    m_fast = false;
            } else {
                for (QChar c : m_pieces[i].text)
                    closeRight = closeRight || upperChar(c.unicode()) == m_psUpper.back();
            }
        }
        if (!m_fast)
            break;

        const QString& pattern = m_upperPatterns[step];
        std::vector<Piece> next;
        for (const Piece& piece : m_pieces) {
            if (piece.slot >= 0) {
                next.push_back(piece);
                continue;
            }
            upperInto(piece.text, upper);
            qsizetype from = 0;
            for (qsizetype hit = upper.indexOf(pattern); hit >= 0;
                 hit = upper.indexOf(pattern, from)) {
                if (hit > from)
                    next.push_back(Piece{piece.text.mid(from, hit - from), -1});
                next.push_back(Piece{QString(), int(step)});
                from = hit + pattern.size();
            }
            if (from < piece.text.size())
                next.push_back(Piece{piece.text.mid(from), -1});
        }
        m_pieces = std::move(next);
    }
}

bool RecordExpander::valueIsInert(QStringView value) const {
    if (m_psExact) {
        for (char16_t c : m_psDistinct)
            if (utf16scan::find(value.utf16(), value.size(), c) >= 0)
                return false;
        return true;
    }
    for (QChar c : value) {
        const char16_t u = upperChar(c.unicode());
        if (std::find(m_psUpper.begin(), m_psUpper.end(), u) != m_psUpper.end())
            return false;
    }
    return true;
}

void RecordExpander::ExpandRecord(const QString& line, QString& output) {
    m_lastLine = line;
    SplitCsvLineViews(line, m_split, m_sep);
    expandSplit(m_split, line, output);
}

void RecordExpander::ExpandValues(const std::vector<QStringView>& values, QStringView text,
                                  QString& output) {
    expandSplit(values, text, output);
}

void RecordExpander::expandSplit(const std::vector<QStringView>& split, QStringView text,
                                 QString& output) {
    const std::size_t count = m_fieldIndex.size();
    m_values.resize(count);
    m_valueViews.resize(count);
    bool inert = m_fast;
    // The values are pieces of the line (doubled quotes aside): one look at it mostly does.
    const bool lineInert = m_fast && !text.isNull() && valueIsInert(text);
    for (std::size_t i = 0; i < count; ++i) {
        const qsizetype index = m_fieldIndex[i];
        QStringView value = index >= 0 && std::size_t(index) < split.size()
                                ? split[std::size_t(index)]
                                : QStringView();
        if (m_options.doubleQuotes && utf16scan::find(value.utf16(), value.size(), u'\'') >= 0) {
            doubleQuotesInto(value, m_values[i]);
            value = m_values[i];
        }
        m_valueViews[i] = value;
        inert = inert && (lineInert || valueIsInert(value));
    }

    if (inert) {
        // Sized once, then copied piece by piece; the block keeps its capacity between records.
        const auto pieceText = [this](const Piece& piece) {
            return piece.slot < 0 ? QStringView(piece.text) : m_valueViews[std::size_t(piece.slot)];
        };
        qsizetype size = 0;
        for (const Piece& piece : m_pieces)
            size += pieceText(piece).size();
        m_block.resize(size);
        char16_t* dst = reinterpret_cast<char16_t*>(m_block.data());
        for (const Piece& piece : m_pieces) {
            const QStringView text = pieceText(piece);
            if (!text.isEmpty())
                std::memcpy(dst, text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
            dst += text.size();
        }
    } else {
        m_block = m_template;
        for (std::size_t i = 0; i < count; ++i)
            replaceAllUpper(m_block, m_upperPatterns[i], m_patternExactFirst[i], m_valueViews[i]);
    }
    for (const Row& row : m_rows)
        replaceAllUpper(m_block, row.upperFind, row.exactFirst, row.replacement);

    AppendOutputLine(output, m_block);
    if (m_options.emptyLineAfter)
        AppendOutputLine(output, QString());
}

QStringList RecordExpander::lastRecordValues() const {
    QStringList values;
    SplitCsvLine(m_lastLine, values, m_sep);
    return values;
}
