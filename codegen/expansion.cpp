#include "codegen/expansion.h"

#include "codegen/placeholders.h"
#include "csv/csv_split.h"

#include <algorithm>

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

/**
 * Replace-all with the pattern already upper-cased. `scratch` holds the upper-cased text;
 * returns false (leaving `text` alone) when nothing matched.
 */
bool replaceAllUpper(QString& text, const QString& upperPattern, QStringView replacement,
                     QString& scratch) {
    if (upperPattern.isEmpty() || text.size() < upperPattern.size())
        return false;
    upperInto(text, scratch);
    qsizetype hit = scratch.indexOf(upperPattern);
    if (hit < 0)
        return false;
    QString result;
    result.reserve(text.size() + replacement.size() + 16);
    qsizetype from = 0;
    while (hit >= 0) {
        result.append(QStringView(text).mid(from, hit - from));
        result.append(replacement);
        from = hit + upperPattern.size();
        hit = scratch.indexOf(upperPattern, from);
    }
    result.append(QStringView(text).mid(from));
    text = std::move(result);
    return true;
}

QString doubledQuotes(QStringView value) {
    QString out;
    out.reserve(value.size() + 4);
    for (QChar c : value) {
        out.append(c);
        if (c == QLatin1Char('\''))
            out.append(c);
    }
    return out;
}

} // namespace

QString FieldValueOf(const QString& name, const QStringList& recordValues,
                     const QStringList& fieldNames) {
    const qsizetype index = FieldIndexOf(name, fieldNames);
    return index >= 0 && index < recordValues.size() ? recordValues.at(index) : QString();
}

QString ReplaceAll(const QString& text, const QString& pattern, const QString& replacement) {
    QString result = text;
    QString scratch;
    replaceAllUpper(result, upperCopy(pattern), replacement, scratch);
    return result;
}

void AppendOutputLine(QString& output, const QString& line) {
    if (output.isEmpty() || output.endsWith(QLatin1Char('\n'))) {
        output += line;
        output += QLatin1String("\r\n");
    } else {
        output += QLatin1String("\r\n");
        output += line;
    }
}

RecordExpander::RecordExpander(QChar separator, const QString& prefixSuffix,
                               const QString& templateText, const QStringList& fieldNames,
                               const QStringList& templateFields, const ExpansionOptions& options)
    : m_sep(separator), m_prefixSuffix(prefixSuffix), m_template(templateText),
      m_fieldNames(fieldNames), m_templateFields(templateFields), m_options(options) {
    for (const QString& name : m_templateFields) {
        m_fieldIndex.push_back(FieldIndexOf(name, m_fieldNames));
        m_upperPatterns.push_back(upperCopy(m_prefixSuffix + name + m_prefixSuffix));
    }
    for (const ReplaceRow& row : m_options.rows)
        if (row.enabled && !row.find.isEmpty())
            m_rows.push_back({upperCopy(row.find), row.replace});
    for (QChar c : m_prefixSuffix)
        m_psUpper.push_back(upperChar(c.unicode()));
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
    const std::size_t count = m_fieldIndex.size();
    m_values.resize(count);
    m_valueViews.resize(count);
    bool inert = m_fast;
    for (std::size_t i = 0; i < count; ++i) {
        const qsizetype index = m_fieldIndex[i];
        QStringView value = index >= 0 && std::size_t(index) < m_split.size()
                                ? m_split[std::size_t(index)]
                                : QStringView();
        if (m_options.doubleQuotes && value.contains(QLatin1Char('\''))) {
            m_values[i] = doubledQuotes(value);
            value = m_values[i];
        }
        m_valueViews[i] = value;
        inert = inert && valueIsInert(value);
    }

    m_block.resize(0); // keeps its capacity for the next record
    if (inert) {
        for (const Piece& piece : m_pieces) {
            if (piece.slot < 0)
                m_block += piece.text;
            else
                m_block += m_valueViews[std::size_t(piece.slot)];
        }
    } else {
        m_block = m_template;
        for (std::size_t i = 0; i < count; ++i)
            replaceAllUpper(m_block, m_upperPatterns[i], m_valueViews[i], m_scratch);
    }
    for (const auto& [upperFind, replacement] : m_rows)
        replaceAllUpper(m_block, upperFind, replacement, m_scratch);

    AppendOutputLine(output, m_block);
    if (m_options.emptyLineAfter)
        AppendOutputLine(output, QString());
}

QStringList RecordExpander::lastRecordValues() const {
    QStringList values;
    SplitCsvLine(m_lastLine, values, m_sep);
    return values;
}
