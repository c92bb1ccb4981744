// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"

#include <QtGlobal>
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

    /** Gives each of `fieldCount` template fields the chain `chain` (today every slot's). */
    void setChains(std::size_t fieldCount, const ValueChain& chain) {
        chains.assign(1, chain);
        chainOf.assign(fieldCount, 0);
    }
    const ValueChain& chainOfField(std::size_t field) const {
        return chains[std::size_t(chainOf[field])];
    }
};
