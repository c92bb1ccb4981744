// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"
#include "core/byte_scan.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

/*
 * A value's steps on its UTF-8 bytes, so that the byte path seldom decodes a value: the per-byte
 * table of the steps that act on each character alone (ByteRewrite), and the filters' forms on
 * UTF-8 (applyChainUtf8).
 */

/** A code unit of text, or a byte of UTF-8 (which holds the same ASCII characters). */
inline char16_t unitAt(QStringView v, qsizetype i) {
    return v[i].unicode();
}
inline char16_t unitAt(QByteArrayView v, qsizetype i) {
    return static_cast<unsigned char>(v[i]);
}

/**
 * A UTF-8 buffer of at least `size` bytes. Buffers between steps only grow, so that a value
 * costs no resize (the steps return views of the bytes they wrote).
 */
char* roomFor(QByteArray& buffer, qsizetype size);

/** NullValueText in UTF-8. */
extern const QByteArray NullUtf8;

/** Copies `value` with each single quote doubled to `dst`; returns the end of the copy. */
char* copyDoubled(QByteArrayView value, char* dst);
/**
 * Whether every step of the chain also has a form on UTF-8 (sql, trim, upper, lower, date and the
 * run's empty-as-NULL), which the byte path tries before it decodes a value: applyChainUtf8.
 */
bool hasUtf8Steps(const ValueChain& chain);
/**
 * The chain on the UTF-8 value `utf8` (valid, as records are): the bytes that applyChain on its
 * text gives, encoded, as `put` (a view of `utf8`, of a constant or of one of `buffers`). False
 * when this value needs the text steps: a case or a trim at letters beyond Latin-1 or blanks beyond
 * ASCII, a date that Qt's parser must read. The steps bring in no line break and no character
 * beyond Latin-1.
 */
bool applyChainUtf8(const ValueChain& chain, QByteArrayView utf8,
                    std::array<QByteArray, 2>& buffers, QByteArrayView& put,
                    qsizetype limit = std::numeric_limits<qsizetype>::max());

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
    /** The same in eight bytes where it fits (its size; 0: it does not), copied in one go. */
    std::array<std::array<char, 8>, 128> toShort{};
    std::array<unsigned char, 128> toShortSize{};
    std::array<bool, 256> changes{};         // the byte becomes something else
    std::array<qsizetype, 256> extraUnits{}; // UTF-16 code units it adds when it does
    std::array<unsigned char, 256> weight{}; // the most code a byte makes (CR and LF at least 2)
    qsizetype mostPerByte = 2;               // the most of weight
    QByteArray emptyText;                    // what an empty value becomes
    qsizetype emptyUnits = 0;                // its size in UTF-16 code units
    Copy copy = Copy::Plain;
    /** For a table: the bytes that change are few enough to be looked for sixteen at a time. */
    bool quickTable = false;
    bytescan::ByteStops stops; // a set of bytes that holds every byte that changes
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
    [[gnu::always_inline]] char* copyTo(QByteArrayView value, char* dst) const {
        // The usual cases inline; the others (an empty value, a table) in one call.
        if (copy == Copy::QuotesDoubled && !value.isEmpty())
            return copyDoubledPadded(value, dst);
        if (copy == Copy::Plain && !value.isEmpty()) {
            std::memcpy(dst, value.data(), std::size_t(value.size()));
            return dst + value.size();
        }
        if (quickTable && !value.isEmpty())
            return copyQuickTable(value, dst);
        return copyRest(value, dst);
    }
    /** copyTo for a quick table: runs of up to 32 bytes, up to the next byte that may change. */
    [[gnu::always_inline]] char* copyQuickTable(QByteArrayView value, char* dst) const {
        const char* p = value.data();
        qsizetype n = value.size();
        while (n > 0) {
            const qsizetype chunk = std::min<qsizetype>(n, 32);
            const qsizetype at = stops.copyShortUpTo(p, chunk, dst);
            if (at < 0) {
                p += chunk;
                dst += chunk;
                n -= chunk;
                continue;
            }
            p += at;
            dst += at;
            const auto b = static_cast<unsigned char>(*p++);
            n -= at + 1;
            if (!changes[b]) {
                *dst++ = char(b);
            } else if (toShortSize[b] != 0) {
                // Eight bytes whatever the text's size: the room holds 16 bytes more.
                std::memcpy(dst, toShort[b].data(), 8);
                dst += toShortSize[b];
            } else {
                dst = std::copy(to[b].begin(), to[b].end(), dst);
            }
        }
        return dst;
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
