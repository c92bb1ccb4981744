// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_escape.h"
#include "core/byte_scan.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

struct ExpansionOptions;

/*
 * What happens to a value before it is put into its slot: a chain of steps, each defined once
 * on UTF-16 text (applyStep). The byte path does not define them again: it asks each step's kind
 * how it acts on bytes (its ByteRule) and builds its per-byte table by running the text step on
 * single characters (ByteRewrite).
 */

/** The kinds of step a slot's chain is made of. */
enum class StepKind {
    DoubleQuotes, // each single quote doubled
    Escape,       // escaped for the language of the generated code (ValueStep::escape)
    EmptyAsNull,  // an empty value becomes NullValueText
};

/** How a step's kind acts on a UTF-8 value, so that the byte path can do it without decoding. */
enum class ByteRule {
    /**
     * Each ASCII character on its own, into what the step makes of that one character (never
     * nothing); every other character and the empty value stay as they are.
     */
    EachAscii,
    /** Only the empty value changes, into what the step makes of it; others stay as they are. */
    EmptyValue,
};

struct ValueStep {
    StepKind kind;
    ValueEscape escape = ValueEscape::None; // the kind of escaping, for StepKind::Escape
    bool operator==(const ValueStep&) const = default;
};

/** The steps of one slot, in the order they are done. */
using ValueChain = std::vector<ValueStep>;

/** The byte rule of each kind of step. */
ByteRule byteRuleOf(StepKind kind);

/**
 * What `step` makes of `value`: `value` itself when it changes nothing, else a view of `out`
 * (which must not hold `value`) or of a constant text.
 */
QStringView applyStep(const ValueStep& step, QStringView value, QString& out);

/** The chain's steps one after the other; `buffers` hold the texts between them. */
QStringView applyChain(const ValueChain& chain, QStringView value, std::array<QString, 2>& buffers);

/** The chain every slot gets from the run's options. */
ValueChain valueChainFor(const ExpansionOptions& options);

/** Copies `value` with each single quote doubled to `dst`; returns the end of the copy. */
char* copyDoubled(QByteArrayView value, char* dst);

/**
 * As copyDoubled, where `dst` has room for 16 bytes more than the copy takes: a short value is
 * copied whole in one go unless it holds a quote. Inlined by force, as it is the small blocks'
 * copy of nearly every value.
 */
[[gnu::always_inline]] inline char* copyDoubledPadded(QByteArrayView value, char* dst) {
    if (value.size() > 32)
        return copyDoubled(value, dst);
    const qsizetype first = bytescan::copyShortUpTo(value.data(), value.size(), dst, '\'');
    if (first < 0)
        return dst + value.size();
    return copyDoubled(value.sliced(first), dst + first); // copied again from there, doubled
}

/** What a chain does to a UTF-8 value, byte by byte, as its text steps do it to the text. */
struct ByteRewrite {
    /** How a value is copied into its slot, fastest first. */
    enum class Copy { Plain, QuotesDoubled, Table };

    explicit ByteRewrite(const ValueChain& chain);

    /** The text of an ASCII byte in a value (unchanged bytes hold themselves). */
    std::array<QByteArray, 128> to;
    std::array<bool, 256> changes{};         // the byte becomes something else
    std::array<qsizetype, 256> extraUnits{}; // UTF-16 code units it adds when it does
    std::array<unsigned char, 256> weight{}; // the most code a byte makes (CR and LF at least 2)
    qsizetype mostPerByte = 2;               // the most of weight
    QByteArray emptyText;                    // what an empty value becomes
    qsizetype emptyUnits = 0;                // its size in UTF-16 code units
    Copy copy = Copy::Plain;
    /** Some byte or the empty value becomes text with a character the value lacks. */
    bool bringsCharacters = false;

    bool rewritesAny(QByteArrayView value) const;
    /** copyTo for an empty value and for a table. */
    char* copyRest(QByteArrayView value, char* dst) const;
    /** `value` as it is put in (quotes doubled, escaped, NULL when empty), into `out`. */
    void rewriteInto(QByteArrayView value, QByteArray& out) const;
    /**
     * `value` as it is put in, to `dst`, which has room for `emptyText` and for
     * `value.size() * mostPerByte` bytes and 16 more; returns the end of the copy.
     */
    char* copyTo(QByteArrayView value, char* dst) const {
        // The usual cases inline; the others (an empty value, a table) in one call.
        if (copy == Copy::QuotesDoubled && !value.isEmpty())
            return copyDoubledPadded(value, dst);
        if (copy == Copy::Plain && !value.isEmpty()) {
            std::memcpy(dst, value.data(), std::size_t(value.size()));
            return dst + value.size();
        }
        return copyRest(value, dst);
    }
    /** A non-empty `value` as it is put in, in pieces: runs of it as they are, rewritten bytes. */
    template <class Take> void forEachPiece(QByteArrayView value, const Take& take) const {
        const char* p = value.data();
        const char* const end = p + value.size();
        while (p < end) {
            const char* run = p;
            while (p < end && !changes[static_cast<unsigned char>(*p)])
                ++p;
            if (p > run)
                take(QByteArrayView(run, p - run));
            if (p == end)
                break;
            take(QByteArrayView(to[static_cast<unsigned char>(*p++)]));
        }
    }
};
