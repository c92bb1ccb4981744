// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"

#include <QString>
#include <QStringView>
#include <array>
#include <limits>
#include <utility>

struct ExpansionOptions;

/*
 * A slot's chain of steps: making it from the slot's filters and the run's options, its size
 * bounds, and doing it on a value's text.
 */

/**
 * The chain of a slot with `filters` (parseFilters): the filters, then the run's steps. A filter
 * whose row says so (one for a target language: sql, html, ...) takes the place of the quote
 * doubling and the escaping; `raw` takes the place of every step of the run. Without filters:
 * the chain every plain slot gets.
 */
ValueChain valueChainFor(const ExpansionOptions& options, const ValueChain& filters = {},
                         bool raw = false);

/** Whether the chain has a step that acts on the whole value (ByteRule::WholeValue). */
bool actsOnWholeValue(const ValueChain& chain);

/**
 * The most UTF-8 bytes the chain can make of a value of `bytes` bytes: a * bytes + b, as {a, b}
 * (rounded up; at least the truth).
 */
std::pair<qsizetype, qsizetype> chainGrowth(const ValueChain& chain);

/**
 * The chain's steps one after the other; `buffers` hold the texts between them. A step that
 * would make a value of more than `limit` UTF-16 code units is not done: RecordTooLargeError
 * (Cause::Filters, without the field and the line, which the caller adds).
 */
QStringView applyChain(const ValueChain& chain, QStringView value, std::array<QString, 2>& buffers,
                       qsizetype limit = std::numeric_limits<qsizetype>::max());
