// SPDX-License-Identifier: MIT
#include "codegen/record_expander.h"

#include "codegen/column_profile.h"
#include "codegen/expansion.h"
#include "codegen/lookup_filter.h"
#include "codegen/messages.h"
#include "codegen/placeholders.h"
#include "core/utf16_scan.h"
#include "csv/csv_split.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace {

std::u16string_view u16(QStringView text) {
    return {text.utf16(), std::size_t(text.size())};
}

bool textLess(QStringView a, QStringView b) {
    return u16(a) < u16(b);
}

void reversedInto(QStringView text, QString& out) {
    out.resize(text.size());
    std::reverse_copy(text.begin(), text.end(), out.begin());
}

/** Whether some entry of the sorted `list` starts with `text`. */
template <class List> bool anyStartsWith(const List& list, QStringView text) {
    const auto it = std::lower_bound(list.begin(), list.end(), text, textLess);
    return it != list.end() && u16(*it).starts_with(u16(text));
}

/** prefix/suffix + name + prefix/suffix, upper-cased, in one allocation. */
QString upperPattern(QStringView upperMark, QStringView name) {
    QString out(2 * upperMark.size() + name.size(), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    d = std::copy(upperMark.utf16(), upperMark.utf16() + upperMark.size(), d);
    for (QChar c : name)
        *d++ = upperChar(c.unicode());
    std::copy(upperMark.utf16(), upperMark.utf16() + upperMark.size(), d);
    return out;
}

} // namespace

RecordExpander::RecordExpander(QChar separator, const QString& prefixSuffix,
                               const QString& templateText, const QStringList& fieldNames,
                               const QStringList& templateFields, const ExpansionOptions& options)
    : m_sep(separator), m_prefixSuffix(prefixSuffix), m_template(templateText),
      m_fieldNames(fieldNames), m_templateFields(templateFields), m_options(options) {
    // The loops over the fields are written out once; `templateFields` are already theirs.
    std::optional<FieldLoops> loops = expandFieldLoops(templateText, prefixSuffix, fieldNames);
    if (loops) {
        m_template = std::move(loops->text);
        m_loopMarks = std::move(loops->marks);
    }
    try {
        prepare();
    } catch (const LookupFileError& e) {
        if (!loops)
            throw;
        // Named as the template has it, not as its loops wrote it out.
        const qsizetype at = m_template.indexOf(m_prefixSuffix + e.placeholder + m_prefixSuffix, 0,
                                                Qt::CaseInsensitive);
        throw e.named(loops->originalName(at, e.placeholder));
    }
}

void RecordExpander::prepare() {
    m_psUpper = upperCopy(m_prefixSuffix);
    m_psExact = std::all_of(m_psUpper.begin(), m_psUpper.end(),
                            [](QChar c) { return onlyItselfUpperCasesTo(c.unicode()); });
    for (QChar c : m_psUpper)
        m_psDistinct.push_back(c.unicode());
    std::sort(m_psDistinct.begin(), m_psDistinct.end());
    m_psDistinct.erase(std::unique(m_psDistinct.begin(), m_psDistinct.end()), m_psDistinct.end());

    {
        const FieldLookup fields(m_fieldNames);
        for (const QString& name : m_templateFields) {
            const std::optional<PlaceholderForm> form =
                readPlaceholder(name, fields, m_fieldNames.size());
            if (form && form->column >= ComputedColumn) {
                m_usesComputed = true;
                m_usesNumbers =
                    m_usesNumbers || form->column != ComputedColumn + qsizetype(ComputedValue::Now);
            }
        }
    }
    m_computed[std::size_t(ComputedValue::Now)] =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    if (readConditions()) {
        // Each record takes the expander of the template as its pieces make it (variantFor).
        QStringList kept;
        bool allDropped = false;
        const QString all = resolvedTemplate(nullptr, kept, allDropped);
        m_allKept = std::make_shared<RecordExpander>(m_sep, m_prefixSuffix, all, m_fieldNames, kept,
                                                     m_options);
        m_variants.budget = std::make_shared<VariantBudget>();
        m_variants.budget->limit = m_options.variantBytes;
        m_utf8 = m_allKept->m_utf8 && !m_usesComputed;
        return;
    }
    const FieldLookup fields(m_fieldNames);
    m_patterns.reserve(std::size_t(m_templateFields.size()));
    m_patternSet.reserve(std::size_t(m_templateFields.size()));
    std::vector<ValueChain> chainOfField;
    for (const QString& name : m_templateFields) {
        const std::optional<PlaceholderForm> form =
            readPlaceholder(name, fields, m_fieldNames.size());
        m_fieldIndex.push_back(form ? form->column : -1);
        m_fieldLabel.push_back(form ? form->field : name);
        chainOfField.push_back(form ? valueChainFor(m_options, typedFilters(*form), form->raw)
                                    : valueChainFor(m_options));
        try {
            readLookups(chainOfField.back(), m_options.lookupFolder, m_sep);
        } catch (const LookupFileError& e) {
            throw e.named(name);
        }
        m_patterns.emplace_back(upperPattern(m_psUpper, name));
        // The patterns' texts stay where they are from here on: the set views them.
        if (m_patternSet.insert(m_patterns.back().pattern()).second)
            m_patternLengths.push_back(m_patterns.back().size());
    }
    std::sort(m_patternLengths.begin(), m_patternLengths.end());
    m_patternLengths.erase(std::unique(m_patternLengths.begin(), m_patternLengths.end()),
                           m_patternLengths.end());

    for (std::size_t r = 0; r < m_options.rows.size(); ++r) {
        const ReplaceRow& row = m_options.rows[r];
        if (row.enabled && !row.find.isEmpty())
            m_rows.push_back({UpperFinder(upperCopy(row.find)), row.replace, int(r + 1)});
    }
    // Every slot's value goes through the chain its filters and the options make.
    for (std::size_t i = 0; i < chainOfField.size(); ++i) {
        m_program.setChain(i, chainOfField[i]);
        m_wholeField.push_back(!actsOnWholeValue(chainOfField[i]) ? NotWhole
                               : hasUtf8Steps(chainOfField[i])    ? WholeOnUtf8
                                                                  : WholeOnText);
        m_anyWhole = m_anyWhole || m_wholeField.back();
    }
    for (const ValueChain& chain : m_program.chains) {
        // A filtered value is put in as the text steps made it: its table changes nothing.
        m_rewrites.emplace_back(actsOnWholeValue(chain) ? ValueChain{} : chain);
        m_valuesRewritten = m_valuesRewritten || m_rewrites.back().bringsCharacters;
    }
    m_valuesRewritten = m_valuesRewritten || m_anyWhole || m_usesComputed; // not in the line
    compile();
    prepareUtf8();
}

/*
 * The shortcut. The literal steps are simulated once on the template, with every inserted value
 * an opaque slot: the template's own text never changes, so a step's matches are the leftmost
 * occurrences of its pattern in the template that touch no slot. Filling the slots gives the
 * literal result for a record when no later pattern could match with a character of a value
 * (valueMayFormPlaceholder) and none could span slots between pieces of the template's own
 * text. The latter is settled here: where the text left of a slot ends like a pattern begins and
 * the text right of it (or of a slot further on) begins like a pattern ends, while steps are
 * still to come, the template takes the literal path for good.
 */
void RecordExpander::compile() {
    std::vector<Piece>& pieces = m_program.pieces;
    pieces.clear();
    m_fast = !m_psUpper.isEmpty();
    if (!m_fast)
        return;
    const qsizetype n = m_template.size();
    const qsizetype pl = m_psUpper.size();
    const QString upper = upperCopy(m_template);
    const QStringView text = upper;

    // A pattern that came before takes every match; the same pattern again finds none left.
    std::unordered_map<QStringView, int, TextHash> firstStep;
    firstStep.reserve(m_patternSet.size());
    for (std::size_t i = 0; i < m_patterns.size(); ++i)
        firstStep.emplace(m_patterns[i].pattern(), int(i));

    // Every pattern starts and ends with the prefix/suffix: looking where the template has one
    // at both ends finds every occurrence of every pattern in one pass.
    std::vector<char> isMark(std::size_t(n), 0);
    std::vector<qsizetype> marks;
    const UpperFinder mark(m_psUpper);
    for (qsizetype p = mark.find(text, 0); p >= 0; p = mark.find(text, p + 1)) {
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
            const auto it = firstStep.find(text.mid(p, len));
            if (it != firstStep.end())
                occurrences.emplace_back(it->second, p);
        }
    }
    std::sort(occurrences.begin(), occurrences.end());

    struct Slot {
        qsizetype at;
        qsizetype size;
        int step;
    };
    std::vector<Slot> placed;
    std::vector<char> taken(std::size_t(n), 0);
    for (std::size_t o = 0; o < occurrences.size();) {
        const int step = occurrences[o].first;
        const qsizetype len = m_patterns[std::size_t(step)].size();
        qsizetype end = 0;
        for (; o < occurrences.size() && occurrences[o].first == step; ++o) {
            const qsizetype at = occurrences[o].second;
            const auto from = taken.begin() + at;
            if (at < end || std::find(from, from + len, 1) != from + len)
                continue;
            std::fill(from, from + len, 1);
            placed.push_back({at, len, step});
            end = at + len;
        }
    }
    std::sort(placed.begin(), placed.end(),
              [](const Slot& a, const Slot& b) { return a.at < b.at; });

    // The template text around a slot only shrinks from step to step: right after the slot's
    // own step, when the slots of that step and the steps before are there, it has the most.
    // The nearest such slots on either side bound it.
    const std::size_t count = placed.size();
    std::vector<qsizetype> leftEnd(count, 0);
    std::vector<qsizetype> rightStart(count, n);
    std::vector<std::size_t> stack;
    for (std::size_t i = 0; i < count; ++i) {
        while (!stack.empty() && placed[stack.back()].step > placed[i].step)
            stack.pop_back();
        if (!stack.empty())
            leftEnd[i] = placed[stack.back()].at + placed[stack.back()].size;
        stack.push_back(i);
    }
    stack.clear();
    for (std::size_t i = count; i-- > 0;) {
        while (!stack.empty() && placed[stack.back()].step > placed[i].step)
            stack.pop_back();
        if (!stack.empty())
            rightStart[i] = placed[stack.back()].at;
        stack.push_back(i);
    }
    // A later pattern could begin left of a slot and end right of it (or of a slot further on),
    // with the values between making up its middle.
    const std::size_t lastStep = m_patterns.size() - 1;
    bool opened = false;
    for (std::size_t i = 0; i < count; ++i) {
        const Slot& slot = placed[i];
        if (std::size_t(slot.step) == lastStep)
            continue;
        const qsizetype end = slot.at + slot.size;
        opened = opened || endsWithPatternStart(text.mid(leftEnd[i], slot.at - leftEnd[i]));
        if (opened && startsWithPatternEnd(text.mid(end, rightStart[i] - end))) {
            m_fast = false;
            return;
        }
    }

    qsizetype from = 0;
    for (const Slot& slot : placed) {
        if (slot.at > from)
            pieces.push_back(Piece{from, slot.at - from, -1});
        pieces.push_back(Piece{slot.at, slot.size, slot.step});
        from = slot.at + slot.size;
    }
    if (from < n)
        pieces.push_back(Piece{from, n - from, -1});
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

void RecordExpander::sortPatterns() const {
    if (!m_sortedPatterns.empty() || m_patternSet.empty())
        return;
    for (QStringView pattern : m_patternSet) {
        m_sortedPatterns.push_back(pattern);
        m_sortedReversed.emplace_back();
        reversedInto(pattern, m_sortedReversed.back());
    }
    std::sort(m_sortedPatterns.begin(), m_sortedPatterns.end(), textLess);
    std::sort(m_sortedReversed.begin(), m_sortedReversed.end(), textLess);
}

bool RecordExpander::endsWithPatternStart(QStringView upperText) const {
    const qsizetype n = upperText.size();
    for (qsizetype p = std::max<qsizetype>(0, n - m_patternLengths.back() + 1); p < n; ++p) {
        if (upperText[p] != m_psUpper.front())
            continue;
        sortPatterns();
        if (anyStartsWith(m_sortedPatterns, upperText.mid(p)))
            return true;
    }
    return false;
}

bool RecordExpander::startsWithPatternEnd(QStringView upperText) const {
    const qsizetype last = std::min(upperText.size(), m_patternLengths.back() - 1);
    for (qsizetype q = 1; q <= last; ++q) {
        if (upperText[q - 1] != m_psUpper.back())
            continue;
        sortPatterns();
        reversedInto(upperText.left(q), m_reversedText);
        if (anyStartsWith(m_sortedReversed, m_reversedText))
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
            if (m_patternSet.count(rest.left(len)) > 0)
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
                   : QStringView(m_template).mid(piece.at, piece.size);
    };
    qsizetype size = 0;
    for (const Piece& piece : m_program.pieces)
        size += pieceText(piece).size();
    if (size > limit)
        tooLarge(RecordTooLargeError::Cause::Values, 0, limit, lineNumber);
    // Sized once, then copied piece by piece; the block keeps its capacity between records.
    m_block.resize(size);
    char16_t* dst = reinterpret_cast<char16_t*>(m_block.data());
    for (const Piece& piece : m_program.pieces) {
        const QStringView text = pieceText(piece);
        if (!text.isEmpty())
            std::memcpy(dst, text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
        dst += text.size();
    }
}

QStringView RecordExpander::filtered(std::size_t field, QStringView value,
                                     std::array<QString, 2>& buffers, qsizetype limit,
                                     qint64 lineNumber) const {
    // Only filters multiply a value; the run's own steps are measured with the whole block.
    if (!m_wholeField[field])
        limit = std::numeric_limits<qsizetype>::max();
    try {
        return applyChain(m_program.chainOfField(field), value, buffers, limit);
    } catch (const ValueFilterError& e) {
        throw e.at(m_fieldLabel[field], lineNumber);
    } catch (const RecordTooLargeError& e) {
        throw e.at(m_fieldLabel[field], lineNumber);
    }
}

void RecordExpander::tooLarge(RecordTooLargeError::Cause cause, int row, qsizetype limit,
                              qint64 lineNumber) const {
    throw RecordTooLargeError(cause, row, limit, lineNumber);
}

qsizetype RecordExpander::codeLimitFor(qint64 recordUnits) const {
    const qint64 grown = 4 * (qint64(m_template.size()) + recordUnits);
    return qsizetype(std::max<qint64>(m_options.codeLimit, grown));
}

void RecordExpander::setNumbers(qint64 record, qint64 group) {
    if (!m_usesNumbers)
        return;
    m_computed[std::size_t(ComputedValue::Record)] = QString::number(record);
    m_computed[std::size_t(ComputedValue::Group)] = QString::number(group);
}

void RecordExpander::setGroupValues(const QString& runTime, qint64 group) {
    m_computed[std::size_t(ComputedValue::Now)] = runTime;
    m_computed[std::size_t(ComputedValue::Group)] = QString::number(group);
}

QStringView RecordExpander::columnValue(const std::vector<QStringView>& split,
                                        qsizetype index) const {
    if (index >= ComputedColumn)
        return m_computed[std::size_t(index - ComputedColumn)];
    return index >= 0 && std::size_t(index) < split.size() ? split[std::size_t(index)]
                                                           : QStringView();
}

void RecordExpander::expandRecord(const QString& line, QString& output, qint64 lineNumber) {
    splitCsvLineViews(line, m_split, m_sep);
    expandSplit(m_split, line, output, lineNumber);
}

void RecordExpander::expandValues(const std::vector<QStringView>& values, QStringView text,
                                  QString& output, qint64 lineNumber) {
    expandSplit(values, text, output, lineNumber);
}

void RecordExpander::expandSplit(const std::vector<QStringView>& split, QStringView text,
                                 QString& output, qint64 lineNumber) {
    if (m_conditions) {
        RecordExpander& variant = variantFor(split, lineNumber);
        variant.m_computed = m_computed; // the run's time too: a variant is made later
        if (!variant.m_writesNothing)
            variant.expandSplit(split, text, output, lineNumber);
        return;
    }
    qsizetype recordSize = text.size();
    if (text.isNull()) {
        for (QStringView value : split)
            recordSize += value.size();
    }
    const qsizetype limit = codeLimitFor(recordSize);
    const std::size_t count = m_fieldIndex.size();
    m_values.resize(count);
    m_valueViews.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const qsizetype index = m_fieldIndex[i];
        m_valueViews[i] = filtered(i, columnValue(split, index), m_values[i], limit, lineNumber);
    }

    // The steps before the first value that could form a placeholder are taken from the
    // shortcut; only the rest are done the literal way.
    std::size_t literalFrom = 0;
    if (m_fast) {
        literalFrom = count;
        // The values are pieces of the line (doubled quotes aside): one look at it mostly does.
        // A record over several lines has no one text: then each value is looked at.
        // Escaping and NULL put in characters the line need not hold.
        if (text.isNull() || m_valuesRewritten || holdsMarkCharacter(text)) {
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

    if (output.isEmpty() && m_block.size() >= (qsizetype(1) << 20)) {
        // A huge block becomes the output itself rather than a copy of it (as appendOutputLine
        // into an empty text); the next record builds its block anew.
        output = std::move(m_block);
        m_block = QString();
        output.append(QLatin1String("\r\n"));
    } else {
        appendOutputLine(output, m_block);
    }
    if (m_options.emptyLineAfter)
        appendOutputLine(output, QString());
}

ValueChain RecordExpander::typedFilters(const PlaceholderForm& form) const {
    const auto at = std::size_t(form.column);
    const bool typed =
        form.column >= 0 && at < m_options.columnTypes.size() && m_options.columnTypes[at] >= 0;
    const bool dialect = m_options.sqlDialect != SqlDialect::Standard;
    const bool nullText = !m_options.nullText.isEmpty();
    if (!typed && !dialect && !nullText)
        return form.filters;
    // A plain sql of a column whose type is set writes that type's literal; sql and ident
    // without a dialect speak the run's.
    ValueChain filters = form.filters;
    const QString dialectName = sqlDialectName(m_options.sqlDialect);
    for (ValueStep& step : filters) {
        if (step.kind == StepKind::Sql && !step.args.isEmpty()) {
            if (typed && step.args[0].isEmpty())
                step.args[0] = columnTypeName(ColumnType(m_options.columnTypes[at]));
            if (dialect && step.args.value(1).isEmpty()) {
                step.args.resize(2);
                step.args[1] = dialectName;
            }
            // The data's own NULL is NULL to every sql.
            if (nullText) {
                step.args.resize(3);
                step.args[2] = m_options.nullText;
            }
            step.count = 0;
            filterRowOf(StepKind::Sql)->prepare(step);
        } else if (step.kind == StepKind::Ident && dialect && !step.args.isEmpty() &&
                   step.args[0].isEmpty()) {
            step.args[0] = dialectName;
        }
    }
    return filters;
}

bool RecordExpander::readConditions() {
    const FieldLookup fields(m_fieldNames);
    bool any = false;
    for (const QString& name : m_templateFields) {
        const auto form = readPlaceholder(name, fields, m_fieldNames.size());
        any = any || (form && form->kind != PlaceholderForm::Kind::Value);
    }
    if (!any)
        return false;
    auto conditions = std::make_shared<Conditions>();
    using Kind = Conditions::Token::Kind;
    qsizetype textFrom = 0;
    const qsizetype pl = m_prefixSuffix.size();
    // The template's text from `from` to `to`, with the loops' marks that stand in it.
    std::size_t nextLoopMark = 0;
    const auto addText = [&](qsizetype from, qsizetype to) {
        for (; nextLoopMark < m_loopMarks.size() && m_loopMarks[nextLoopMark].at <= to;
             ++nextLoopMark) {
            const FieldLoops::Mark& mark = m_loopMarks[nextLoopMark];
            if (mark.at > from)
                conditions->tokens.push_back({Kind::Text, from, mark.at - from});
            using Loop = FieldLoops::Mark::Kind;
            const Kind kind = mark.kind == Loop::Start       ? Kind::LoopStart
                              : mark.kind == Loop::Separator ? Kind::Separator
                              : mark.kind == Loop::Tail      ? Kind::Tail
                                                             : Kind::LoopEnd;
            conditions->tokens.push_back({kind, mark.at, mark.size});
            from = std::max(from, mark.at + mark.size);
        }
        if (to > from)
            conditions->tokens.push_back({Kind::Text, from, to - from});
    };
    for (qsizetype scan = 1;;) {
        const PlaceholderMatch m = nextPlaceholder(m_template, scan, m_prefixSuffix);
        if (m.valueStart <= 0)
            break;
        scan = m.nextFrom + pl;
        if (m.name.isEmpty())
            continue; // an empty placeholder stays as it is
        const auto form = readPlaceholder(m.name, fields, m_fieldNames.size());
        const qsizetype at = m.markStart - 1;
        addText(textFrom, at);
        textFrom = scan - 1;
        const qsizetype nameIndex = conditions->names.size();
        conditions->names.append(m.name);
        if (!form || form->kind == PlaceholderForm::Kind::Value) {
            conditions->tokens.push_back({Kind::Value, nameIndex, 0});
            continue;
        }
        if (form->kind == PlaceholderForm::Kind::Close ||
            form->kind == PlaceholderForm::Kind::Else) {
            conditions->tokens.push_back(
                {form->kind == PlaceholderForm::Kind::Close ? Kind::Close : Kind::Else, nameIndex,
                 0});
            continue;
        }
        // Each test is made once, however many pieces ask it: its expression is compiled here.
        auto& tests = conditions->tests;
        PieceCondition condition = form->condition;
        try {
            readLookups(condition.filters, m_options.lookupFolder, m_sep);
        } catch (const LookupFileError& e) {
            throw e.named(m.name);
        }
        const PieceTest test(condition);
        auto it = std::find_if(tests.begin(), tests.end(), [&](const Conditions::Tested& t) {
            return t.column == form->column && t.test == test;
        });
        if (it == tests.end())
            it = tests.insert(tests.end(), {form->column, form->field, test});
        conditions->tokens.push_back(
            {form->kind == PlaceholderForm::Kind::IfFilled ? Kind::IfFilled : Kind::IfEmpty,
             nameIndex, 0, int(it - tests.begin())});
    }
    addText(textFrom, m_template.size());
    for (const Conditions::Tested& tested : conditions->tests)
        m_tests.tests.push_back(tested.test);
    m_conditions = std::move(conditions);
    return true;
}

/*
 * The pieces are resolved on the template, before any value is put in: a value never opens or
 * closes one. A line that held a piece's mark and is left empty (or blank) is dropped with its
 * line break.
 */
QString RecordExpander::resolvedTemplate(const std::vector<std::uint64_t>* key, QStringList& fields,
                                         bool& allDropped) const {
    using Kind = Conditions::Token::Kind;
    fields.clear();
    QString out;
    qsizetype lineStart = 0;
    bool touched = false;   // the line holds a mark of a piece
    std::vector<char> open; // per open piece: whether it is left out
    int leftOut = 0;        // open pieces that are left out
    qsizetype keptLines = 0;
    const auto blank = [&] {
        for (qsizetype i = lineStart; i < out.size(); ++i)
            if (out[i] != u' ' && out[i] != u'\t')
                return false;
        return true;
    };
    const auto endLine = [&](QStringView lineBreak) {
        if (touched && blank()) {
            out.truncate(lineStart);
        } else {
            out += lineBreak;
            ++keptLines;
        }
        lineStart = out.size();
        touched = false;
    };
    const auto addText = [&](const Conditions::Token& token) {
        const QStringView text = QStringView(m_template).mid(token.at, token.size);
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                endLine(u"\r\n");
                ++i;
            } else if (c == u'\r' || c == u'\n') {
                endLine(text.mid(i, 1));
            } else {
                out += c;
            }
        }
    };
    // In a loop, a separator waits for the next repeat's first kept text, and is dropped when
    // no repeat before it kept any.
    bool inLoop = false;
    bool loopKept = false;
    const Conditions::Token* separator = nullptr;
    const auto keepInLoop = [&] {
        if (!inLoop)
            return;
        if (separator && loopKept)
            addText(*separator);
        separator = nullptr;
        loopKept = true;
    };
    for (const Conditions::Token& token : m_conditions->tokens) {
        switch (token.kind) {
        case Kind::Text:
            if (leftOut > 0 || token.size == 0)
                break;
            keepInLoop();
            addText(token);
            break;
        case Kind::LoopStart:
            inLoop = true;
            loopKept = false;
            separator = nullptr;
            break;
        case Kind::Separator:
            separator = &token;
            break;
        case Kind::Tail:
            if (leftOut == 0 && loopKept)
                addText(token);
            break;
        case Kind::LoopEnd:
            inLoop = false;
            separator = nullptr;
            break;
        case Kind::Value:
            if (leftOut == 0) {
                keepInLoop();
                const QString& name = m_conditions->names[token.at];
                out += m_prefixSuffix + name + m_prefixSuffix;
                fields.append(name);
            }
            break;
        case Kind::IfFilled:
        case Kind::IfEmpty: {
            bool keep = true;
            if (key) {
                const auto c = std::size_t(token.condition);
                const bool filled = ((*key)[c / 64] >> (c % 64)) & 1;
                keep = filled == (token.kind == Kind::IfFilled);
            }
            if (leftOut == 0)
                touched = true;
            open.push_back(!keep);
            leftOut += keep ? 0 : 1;
            break;
        }
        case Kind::Else:
            // The rest of the piece is kept when the text before it is not; with no key, all is.
            if (!open.empty()) {
                const bool outerKept = leftOut == open.back();
                if (key) {
                    leftOut += open.back() ? -1 : 1;
                    open.back() = !open.back();
                }
                if (outerKept)
                    touched = true;
            }
            break;
        case Kind::Close:
            if (!open.empty()) {
                leftOut -= open.back();
                open.pop_back();
            }
            if (leftOut == 0)
                touched = true;
            break;
        }
    }
    if (touched && blank()) {
        out.truncate(lineStart);
        // The line break before the dropped last line goes with it.
        if (out.endsWith(u'\n'))
            out.chop(1);
        if (out.endsWith(u'\r'))
            out.chop(1);
    } else {
        ++keptLines;
    }
    // Every line went with the pieces: the record has no code at all, not even an empty line.
    allDropped = keptLines == 0;
    return out;
}

template <class Values>
RecordExpander& RecordExpander::variantFor(const Values& values, qint64 lineNumber) {
    const std::vector<Conditions::Tested>& tests = m_conditions->tests;
    std::vector<std::uint64_t>& key = m_variants.key;
    key.assign((tests.size() + 63) / 64, 0);
    // A filter in a test grows a value no further than a slot's may in any record.
    const qsizetype limit = codeLimitFor(0);
    for (std::size_t c = 0; c < tests.size(); ++c) {
        const auto column = std::size_t(tests[c].column);
        typename Values::value_type value{};
        if constexpr (std::is_same_v<typename Values::value_type, QStringView>)
            value = columnValue(values, tests[c].column);
        else if (column < values.size()) // no computed value on the byte path (m_usesComputed)
            value = values[column];
        bool holds = false;
        try {
            const PieceTest& test = m_tests.tests[c];
            if constexpr (std::is_same_v<typename Values::value_type, QByteArrayView>)
                holds = test.holdsUtf8(value, limit, m_testScratch);
            else
                holds = test.holds(value, limit, m_testScratch);
        } catch (const ValueFilterError& e) {
            throw e.at(tests[c].field, lineNumber);
        } catch (const RecordTooLargeError& e) {
            throw e.at(tests[c].field, lineNumber);
        }
        if (holds)
            key[c / 64] |= std::uint64_t(1) << (c % 64);
    }
    const auto it = m_variants.made.find(key);
    if (it != m_variants.made.end()) {
        it->second.lastUse = ++m_variants.uses;
        it->second.expander->m_editorBreaks = m_editorBreaks;
        return *it->second.expander;
    }
    QStringList fields;
    bool allDropped = false;
    const QString text = resolvedTemplate(&key, fields, allDropped);
    auto made = std::make_unique<RecordExpander>(m_sep, m_prefixSuffix, text, m_fieldNames, fields,
                                                 m_options);
    made->m_editorBreaks = m_editorBreaks;
    made->m_writesNothing = allDropped;
    // Many tests can make many variants, and a large template large ones: they are kept
    // within the bytes all workers share, the oldest of this worker's making room.
    const qint64 bytes = made->footprint();
    VariantBudget& budget = *m_variants.budget;
    while (!m_variants.made.empty() &&
           (m_variants.made.size() >= 256 || budget.used.load() + bytes > budget.limit))
        m_variants.dropOldest();
    if (budget.used.fetch_add(bytes) + bytes > budget.limit) {
        budget.used.fetch_sub(bytes);
        m_variants.passing = std::move(made);
        return *m_variants.passing;
    }
    m_variants.passing.reset();
    Variants::Kept& kept = m_variants.made[key];
    kept = {std::move(made), bytes, ++m_variants.uses};
    return *kept.expander;
}

RecordExpander::OwnTests& RecordExpander::OwnTests::operator=(const OwnTests& other) {
    if (this != &other) {
        tests.clear();
        for (const PieceTest& test : other.tests)
            tests.push_back(test.separateCopy());
    }
    return *this;
}

RecordExpander::Variants& RecordExpander::Variants::operator=(const Variants& other) {
    if (this != &other) {
        clear();
        budget = other.budget;
    }
    return *this;
}

void RecordExpander::Variants::clear() {
    while (!made.empty())
        dropOldest();
    passing.reset();
}

void RecordExpander::Variants::dropOldest() {
    auto oldest = made.begin();
    for (auto it = made.begin(); it != made.end(); ++it)
        if (it->second.lastUse < oldest->second.lastUse)
            oldest = it;
    budget->used.fetch_sub(oldest->second.bytes);
    made.erase(oldest);
}

qint64 RecordExpander::variantBytes() const {
    return m_variants.budget ? m_variants.budget->used.load() : 0;
}

qint64 RecordExpander::footprint() const {
    const auto text = [](const QString& s) { return qint64(sizeof(QString)) + 2 * s.capacity(); };
    const auto bytes = [](const QByteArray& b) {
        return qint64(sizeof(QByteArray)) + b.capacity();
    };
    qint64 total = sizeof(RecordExpander) + text(m_template) + text(m_block) + text(m_psUpper) +
                   bytes(m_fixedUtf8) + bytes(m_blockUtf8) + bytes(m_rowBlocks[0]) +
                   bytes(m_rowBlocks[1]);
    // The blocks a record is built in grow to about the template's size, once used.
    total += 2 * m_template.size() + m_fixedUtf8Bytes;
    for (const QStringList* names : {&m_templateFields, &m_fieldNames})
        for (const QString& name : *names)
            total += text(name);
    for (const QString& label : m_fieldLabel)
        total += text(label);
    for (const UpperFinder& pattern : m_patterns) // the text and a long one's prefix table
        total += qint64(sizeof(UpperFinder)) + 2 * pattern.size() +
                 qint64(sizeof(qsizetype)) * pattern.size();
    total += qint64(m_patternSet.size()) * 64 + qint64(m_patternLengths.size()) * 8;
    total += qint64(m_program.pieces.capacity() * sizeof(Piece)) +
             qint64(m_pieceUtf8.capacity() * sizeof(PieceUtf8)) +
             qint64(m_program.chainOf.capacity() * sizeof(int));
    for (const ValueChain& chain : m_program.chains) {
        total += qint64(sizeof(ValueChain) + chain.capacity() * sizeof(ValueStep));
        for (const ValueStep& step : chain)
            for (const QString& arg : step.args)
                total += text(arg);
    }
    for (const ByteRewrite& rewrite : m_rewrites) {
        total += qint64(sizeof(ByteRewrite)) + bytes(rewrite.emptyText);
        for (const QByteArray& to : rewrite.to)
            total += to.capacity() + 32;
    }
    total += qint64(m_rewriteHasPs.capacity() * 256 + m_emptyHasPs.capacity());
    // Per template field: its column, its value's views and buffers.
    total +=
        qint64(m_fieldIndex.size()) *
        qint64(sizeof(qsizetype) + 2 * sizeof(QStringView) + sizeof(std::array<QString, 2>) +
               sizeof(QByteArrayView) + sizeof(QByteArray) + sizeof(std::array<QByteArray, 2>) + 1);
    for (const Row& row : m_rows)
        total += qint64(sizeof(Row)) + 10 * row.find.size() + text(row.replacement);
    return total;
}

template RecordExpander& RecordExpander::variantFor(const std::vector<QStringView>&, qint64);
template RecordExpander& RecordExpander::variantFor(const std::vector<QByteArrayView>&, qint64);
