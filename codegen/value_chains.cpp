// SPDX-License-Identifier: MIT
#include "codegen/value_chains.h"

#include "codegen/expansion_options.h"

#include <algorithm>

namespace {

/** The most UTF-8 bytes `step` makes of a value of n bytes: times * n + plus, as {times, plus}. */
std::pair<qsizetype, qsizetype> stepGrowth(const ValueStep& step) {
    switch (step.kind) {
    case StepKind::DoubleQuotes:
        return {2, 0};
    case StepKind::Escape:
        return {6, 0};
    case StepKind::EmptyAsNull:
        return {1, 4};
    case StepKind::NullText:
        return {1, 4};
    default:
        return filterRowOf(step.kind)->growth(step);
    }
}

/**
 * The most code units `step` can make of a value of `size` units, told without looking at it:
 * no more than its UTF-8 bytes, and a code unit is at most three bytes.
 */
qsizetype unitsBound(const ValueStep& step, qsizetype size) {
    const auto [times, plus] = stepGrowth(step);
    return times * 3 * size + plus;
}

/**
 * Exactly how many code units `step` makes of `value`, counted without making it; -1 for a step
 * that is measured once it is done.
 */
qsizetype unitsMade(const ValueStep& step, QStringView value) {
    const qsizetype size = value.size();
    switch (step.kind) {
    case StepKind::DoubleQuotes:
        return size + value.count(u'\'');
    case StepKind::Escape:
        return escapedSize(value, step.escape);
    case StepKind::EmptyAsNull:
        return value.isEmpty() ? NullValueText.size() : size;
    case StepKind::NullText:
        return value == step.args.value(0) ? NullValueText.size() : size;
    default: {
        const FilterRow* row = filterRowOf(step.kind);
        return row && row->units ? row->units(step, value) : -1;
    }
    }
}

} // namespace

bool actsOnWholeValue(const ValueChain& chain) {
    return std::any_of(chain.begin(), chain.end(), [](const ValueStep& step) {
        return byteRuleOf(step.kind) == ByteRule::WholeValue;
    });
}

ValueChain valueChainFor(const ExpansionOptions& options, const ValueChain& filters, bool raw) {
    ValueChain chain = filters;
    if (raw)
        return chain;
    const bool target = std::any_of(filters.begin(), filters.end(), [](const ValueStep& s) {
        const FilterRow* row = filterRowOf(s.kind);
        return row && row->runSteps == RunSteps::QuotingReplaced;
    });
    if (options.doubleQuotes && !target)
        chain.push_back({StepKind::DoubleQuotes});
    if (options.escape != ValueEscape::None && !target)
        chain.push_back({StepKind::Escape, options.escape});
    if (options.emptyAsNull) {
        // The data's own NULL is NULL too, as the filters leave it (sql has written it already).
        if (!options.nullText.isEmpty()) {
            chain.push_back({StepKind::NullText});
            chain.back().args = QStringList{options.nullText};
        }
        chain.push_back({StepKind::EmptyAsNull});
    }
    return chain;
}

std::pair<qsizetype, qsizetype> chainGrowth(const ValueChain& chain) {
    // Generous: only ever used to size and batch, never to cut.
    qsizetype a = 1;
    qsizetype b = 0;
    for (const ValueStep& step : chain) {
        const auto [times, plus] = stepGrowth(step);
        a = std::min<qsizetype>(a * times, qsizetype(1) << 20);
        b = std::min<qsizetype>(b * times + plus, qsizetype(1) << 30);
    }
    return {a, b};
}

QStringView applyChain(const ValueChain& chain, QStringView value, std::array<QString, 2>& buffers,
                       qsizetype limit) {
    std::size_t next = 0; // the buffer that does not hold `value`
    for (const ValueStep& step : chain) {
        // Past the limit the record is refused anyway: a chain that multiplies its value is
        // stopped before the step that would make it too long, not after.
        if (unitsBound(step, value.size()) > limit && unitsMade(step, value) > limit)
            throw RecordTooLargeError(RecordTooLargeError::Cause::Filters, 0, limit);
        const QStringView put = applyStep(step, value, buffers[next]);
        if (put.size() > limit)
            throw RecordTooLargeError(RecordTooLargeError::Cause::Filters, 0, limit);
        if (put.data() == buffers[next].constData() && !put.isEmpty())
            next ^= 1;
        value = put;
    }
    return value;
}
