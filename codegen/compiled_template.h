// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"

#include <QtGlobal>
#include <algorithm>
#include <vector>

/**
 * A template compiled once for a run: its literal pieces and its value slots in order. A slot
 * stands for an occurrence of a placeholder (a template field); its value goes through the
 * chain of value steps of that field. All occurrences of one placeholder share its chain, as
 * the same placeholder text means the same value: a filter makes a placeholder of its own.
 */
struct CompiledTemplate {
    struct Piece {
        qsizetype at; // where in the template; a slot stands for the placeholder there
        qsizetype size;
        int slot = -1; // a slot: the template field whose value goes here
    };
    std::vector<Piece> pieces;
    /** The distinct chains of the slots (slots with equal chains share one, and its tables). */
    std::vector<ValueChain> chains;
    /** Per template field: its chain in `chains`. */
    std::vector<int> chainOf;

    /** Gives template field `field` the chain `chain`; fields with equal chains share one. */
    void setChain(std::size_t field, const ValueChain& chain) {
        if (chainOf.size() <= field)
            chainOf.resize(field + 1, 0);
        auto it = std::find(chains.begin(), chains.end(), chain);
        if (it == chains.end())
            it = chains.insert(chains.end(), chain);
        chainOf[field] = int(it - chains.begin());
    }
    const ValueChain& chainOfField(std::size_t field) const {
        return chains[std::size_t(chainOf[field])];
    }
};
