// SPDX-License-Identifier: MIT
#include "codegen/expansion.h"
#include "codegen/placeholders.h"
#include "core/utf16_scan.h"
#include "csv/csv_split.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>

namespace {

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

QString reversed(QStringView text) {
    QString out(text.size(), Qt::Uninitialized);
    std::reverse_copy(text.begin(), text.end(), out.begin());
    return out;
}

/** Whether some entry of the sorted `list` starts with `text`. */
bool anyStartsWith(const std::vector<QString>& list, QStringView text) {
    const auto it = std::lower_bound(list.begin(), list.end(), text,
                                     [](const QString& a, QStringView b) { return a < b; });
    return it != list.end() && it->startsWith(text);
}

} // namespace

RecordExpander::RecordExpander(QChar separator, const QString& prefixSuffix,
                               const QString& templateText, const QStringList& fieldNames,
                               const QStringList& templateFields, const ExpansionOptions& options)
    : m_sep(separator), m_prefixSuffix(prefixSuffix), m_template(templateText),
      m_fieldNames(fieldNames), m_templateFields(templateFields), m_options(options) {
    const FieldLookup fields(m_fieldNames);
    m_patterns.reserve(std::size_t(m_templateFields.size()));
    for (const QString& name : m_templateFields) {
        m_fieldIndex.push_back(fields.indexOf(name));
        m_patterns.emplace_back(upperCopy(m_prefixSuffix + name + m_prefixSuffix));
    }
    for (std::size_t r = 0; r < m_options.rows.size(); ++r) {
        const ReplaceRow& row = m_options.rows[r];
        if (row.enabled && !row.find.isEmpty())
            m_rows.push_back({UpperFinder(upperCopy(row.find)), row.replace, int(r + 1)});
    }

    m_psUpper = upperCopy(m_prefixSuffix);
    m_psExact = std::all_of(m_psUpper.begin(), m_psUpper.end(),
                            [](QChar c) { return onlyItselfUpperCasesTo(c.unicode()); });
    for (QChar c : m_psUpper)
        m_psDistinct.push_back(c.unicode());
    std::sort(m_psDistinct.begin(), m_psDistinct.end());
    m_psDistinct.erase(std::unique(m_psDistinct.begin(), m_psDistinct.end()), m_psDistinct.end());

    for (const UpperFinder& pattern : m_patterns) {
        if (m_patternSet.contains(pattern.pattern()))
            continue;
        m_patternSet.insert(pattern.pattern());
        m_patternLengths.push_back(pattern.size());
        m_sortedPatterns.push_back(pattern.pattern());
        m_sortedReversed.push_back(reversed(pattern.pattern()));
    }
    std::sort(m_patternLengths.begin(), m_patternLengths.end());
    m_patternLengths.erase(std::unique(m_patternLengths.begin(), m_patternLengths.end()),
                           m_patternLengths.end());
    std::sort(m_sortedPatterns.begin(), m_sortedPatterns.end());
    std::sort(m_sortedReversed.begin(), m_sortedReversed.end());
    compile();
}

/*
 * The shortcut. The literal steps are simulated once on the template, with every inserted value
 * an opaque slot: the template's own text never changes, so a step's matches are the leftmost
 * occurrences of its pattern in the template that touch no slot. Filling the placed gives the
 * literal result for a record when no later pattern could match with a character of a value
 * (valueMayFormPlaceholder) and none could span a slot between marks of the template's own
 * text. The latter is settled here: a slot with a character that could open a placeholder on
 * its left and one that could close it on its right, while steps are still to come, sends the
 * template down the literal path for good.
 */
void RecordExpander::compile() {
    m_pieces.clear();
    m_fast = !m_psUpper.isEmpty();
    if (!m_fast)
        return;
    const qsizetype n = m_template.size();
    const qsizetype pl = m_psUpper.size();
    const QString upper = upperCopy(m_template);

    // A pattern that came before takes every match; the same pattern again finds none left.
    QHash<QStringView, int> firstStep;
    for (std::size_t i = 0; i < m_patterns.size(); ++i) {
        if (!firstStep.contains(m_patterns[i].pattern()))
            firstStep.insert(m_patterns[i].pattern(), int(i));
    }

    // Every pattern starts and ends with the prefix/suffix: looking where the template has one
    // at both ends finds every occurrence of every pattern in one pass.
    std::vector<char> isMark(std::size_t(n), 0);
    std::vector<qsizetype> marks;
    for (qsizetype p = upper.indexOf(m_psUpper); p >= 0; p = upper.indexOf(m_psUpper, p + 1)) {
        isMark[std::size_t(p)] = 1;
        marks.push_back(p);
    }
    std::vector<std::pair<int, qsizetype>> occurrences; // (step, position)
    for (qsizetype p : marks) {
        for (qsizetype len : m_patternLengths) {
            if (p + len > n)
                break;
            if (!isMark[std::size_t(p + len - pl)])
                continue;
            const auto it = firstStep.constFind(QStringView(upper).mid(p, len));
            if (it != firstStep.cend())
                occurrences.emplace_back(it.value(), p);
        }
    }
    std::sort(occurrences.begin(), occurrences.end());

    struct Slot {
        qsizetype at;
        qsizetype size;
        int step;
        bool opens = false;  // the template text on its left ends with a pattern's start
        bool closes = false; // the template text on its right starts with a pattern's end
    };
    std::vector<Slot> placed;
    std::map<qsizetype, qsizetype> slotsAt; // start -> end of each slot so far
    std::vector<char> taken(std::size_t(n), 0);
    for (std::size_t o = 0; o < occurrences.size();) {
        const int step = occurrences[o].first;
        const qsizetype len = m_patterns[std::size_t(step)].size();
        const std::size_t firstSlot = placed.size();
        qsizetype end = 0;
        for (; o < occurrences.size() && occurrences[o].first == step; ++o) {
            const qsizetype at = occurrences[o].second;
            const auto from = taken.begin() + at;
            if (at < end || std::find(from, from + len, 1) != from + len)
                continue;
            std::fill(from, from + len, 1);
            placed.push_back({at, len, step});
            slotsAt.emplace(at, at + len);
            end = at + len;
        }
        if (std::size_t(step) + 1 == m_patterns.size())
            continue;
        // The template's text around a slot only shrinks from step to step: right after its
        // own step, a slot has the most of it.
        for (std::size_t i = firstSlot; i < placed.size(); ++i) {
            Slot& slot = placed[i];
            const auto it = slotsAt.find(slot.at);
            const qsizetype left = it == slotsAt.begin() ? 0 : std::prev(it)->second;
            const qsizetype right = std::next(it) == slotsAt.end() ? n : std::next(it)->first;
            const QStringView before = QStringView(upper).mid(left, slot.at - left);
            const QStringView after =
                QStringView(upper).mid(slot.at + slot.size, right - slot.at - slot.size);
            slot.opens = endsWithPatternStart(before);
            slot.closes = startsWithPatternEnd(after);
        }
    }

    std::sort(placed.begin(), placed.end(),
              [](const Slot& a, const Slot& b) { return a.at < b.at; });
    // A later pattern could begin left of a slot and end right of it (or of a slot further on),
    // with the values between making up its middle.
    bool opened = false;
    for (const Slot& slot : placed) {
        opened = opened || slot.opens;
        if (opened && slot.closes) {
            m_fast = false;
            return;
        }
    }
    std::sort(placed.begin(), placed.end(),
              [](const Slot& a, const Slot& b) { return a.at < b.at; });
    qsizetype from = 0;
    for (const Slot& slot : placed) {
        if (slot.at > from)
            m_pieces.push_back(Piece{m_template.mid(from, slot.at - from), -1});
        m_pieces.push_back(Piece{m_template.mid(slot.at, slot.size), slot.step});
        from = slot.at + slot.size;
    }
    if (from < n)
        m_pieces.push_back(Piece{m_template.mid(from), -1});
}

bool RecordExpander::holdsMarkCharacter(QStringView text) const {
    if (m_psExact) {
        for (char16_t c : m_psDistinct)
            if (utf16scan::find(text.utf16(), text.size(), c) >= 0)
                return true;
        return false;
    }
    for (QChar c : text)
        if (std::binary_search(m_psDistinct.begin(), m_psDistinct.end(), upperChar(c.unicode())))
            return true;
    return false;
}

bool RecordExpander::endsWithPatternStart(QStringView upperText) const {
    const qsizetype n = upperText.size();
    for (qsizetype p = std::max<qsizetype>(0, n - m_patternLengths.back() + 1); p < n; ++p) {
        if (upperText[p] == m_psUpper.front() && anyStartsWith(m_sortedPatterns, upperText.mid(p)))
            return true;
    }
    return false;
}

bool RecordExpander::startsWithPatternEnd(QStringView upperText) const {
    const qsizetype last = std::min(upperText.size(), m_patternLengths.back() - 1);
    for (qsizetype q = 1; q <= last; ++q) {
        if (upperText[q - 1] == m_psUpper.back() &&
            anyStartsWith(m_sortedReversed, reversed(upperText.left(q))))
            return true;
    }
    return false;
}

bool RecordExpander::holdsPattern(QStringView upperText) const {
    for (qsizetype p = upperText.indexOf(m_psUpper); p >= 0;
         p = upperText.indexOf(m_psUpper, p + 1)) {
        const QStringView rest = upperText.mid(p);
        for (qsizetype len : m_patternLengths) {
            if (len > rest.size())
                break;
            if (m_patternSet.contains(rest.left(len)))
                return true;
        }
    }
    return false;
}

/*
 * Whether a later pattern could match with characters of `value`: the match would begin in it
 * (the value ends with a piece of a pattern's start, or holds a whole pattern) or end in it (the
 * value starts with a piece of a pattern's end). A value that merely holds characters of the
 * prefix/suffix, such as an e-mail address, is no such value.
 */
bool RecordExpander::valueMayFormPlaceholder(QStringView value) {
    if (m_patternLengths.empty() || !holdsMarkCharacter(value))
        return false;
    upperInto(value, m_upperValue);
    return endsWithPatternStart(m_upperValue) || startsWithPatternEnd(m_upperValue) ||
           holdsPattern(m_upperValue);
}

void RecordExpander::fill(std::size_t filledSteps, qsizetype limit, qint64 lineNumber) {
    const auto pieceText = [&](const Piece& piece) {
        return piece.slot >= 0 && std::size_t(piece.slot) < filledSteps
                   ? m_valueViews[std::size_t(piece.slot)]
                   : QStringView(piece.text);
    };
    qsizetype size = 0;
    for (const Piece& piece : m_pieces)
        size += pieceText(piece).size();
    if (size > limit)
        tooLarge(RecordTooLargeError::Cause::Values, 0, limit, lineNumber);
    // Sized once, then copied piece by piece; the block keeps its capacity between records.
    m_block.resize(size);
    char16_t* dst = reinterpret_cast<char16_t*>(m_block.data());
    for (const Piece& piece : m_pieces) {
        const QStringView text = pieceText(piece);
        if (!text.isEmpty())
            std::memcpy(dst, text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
        dst += text.size();
    }
}

void RecordExpander::tooLarge(RecordTooLargeError::Cause cause, int row, qsizetype limit,
                              qint64 lineNumber) const {
    throw RecordTooLargeError(cause, row, limit, lineNumber);
}

void RecordExpander::ExpandRecord(const QString& line, QString& output, qint64 lineNumber) {
    m_lastLine = line;
    SplitCsvLineViews(line, m_split, m_sep);
    expandSplit(m_split, line, output, lineNumber);
}

void RecordExpander::ExpandValues(const std::vector<QStringView>& values, QStringView text,
                                  QString& output, qint64 lineNumber) {
    expandSplit(values, text, output, lineNumber);
}

void RecordExpander::expandSplit(const std::vector<QStringView>& split, QStringView text,
                                 QString& output, qint64 lineNumber) {
    const std::size_t count = m_fieldIndex.size();
    m_values.resize(count);
    m_valueViews.resize(count);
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
    }
    qsizetype recordSize = text.size();
    if (text.isNull()) {
        for (QStringView value : split)
            recordSize += value.size();
    }
    const qsizetype limit = std::max(m_options.codeLimit, 4 * (m_template.size() + recordSize));

    // The steps before the first value that could form a placeholder are taken from the
    // shortcut; only the rest are done the literal way.
    std::size_t literalFrom = 0;
    if (m_fast) {
        literalFrom = count;
        // The values are pieces of the line (doubled quotes aside): one look at it mostly does.
        // A record over several lines has no one text: then each value is looked at.
        if (text.isNull() || holdsMarkCharacter(text)) {
            for (std::size_t i = 0; i < count; ++i) {
                if (valueMayFormPlaceholder(m_valueViews[i])) {
                    literalFrom = i + 1;
                    break;
                }
            }
        }
        fill(literalFrom, limit, lineNumber);
    } else {
        m_block = m_template;
    }
    for (std::size_t i = literalFrom; i < count; ++i) {
        if (replaceAllUpper(m_block, m_patterns[i], m_valueViews[i], limit) ==
            ReplaceOutcome::TooLarge)
            tooLarge(RecordTooLargeError::Cause::Values, 0, limit, lineNumber);
    }
    for (const Row& row : m_rows) {
        if (replaceAllUpper(m_block, row.find, row.replacement, limit) == ReplaceOutcome::TooLarge)
            tooLarge(RecordTooLargeError::Cause::Row, row.number, limit, lineNumber);
    }

    AppendOutputLine(output, m_block);
    if (m_options.emptyLineAfter)
        AppendOutputLine(output, QString());
}

QStringList RecordExpander::lastRecordValues() const {
    QStringList values;
    SplitCsvLine(m_lastLine, values, m_sep);
    return values;
}
