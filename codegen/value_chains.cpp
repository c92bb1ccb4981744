// SPDX-License-Identifier: MIT
#include "codegen/value_steps.h"

#include "codegen/expansion_options.h"

#include <algorithm>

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
    if (options.emptyAsNull)
        chain.push_back({StepKind::EmptyAsNull});
    return chain;
}
