// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_escape.h"
#include "core/app_error.h"
#include "core/byte_scan.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <utility>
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
    // Filters, named in a placeholder (@@NAME|upper@@): each has its row in filterRows(), in
    // this order, after the run's steps.
    Upper,
    Lower,
    Trim,
    Default, // args[0] for an empty value
    Replace, // args[0] by args[1], case and all
    Left,    // the first `count` characters
    Right,   // the last `count` characters
    Pad,     // blanks after it up to `count` characters
    Zfill,   // zeros before it (after a sign) up to `count` characters
    Date,    // read with the date-time format args[0], written with args[1]
    Decimal, // a decimal comma as a dot, thousands marks gone
    Sql,     // an SQL literal: NULL, a number as it is, else quoted
    Ident,   // an SQL identifier: args[0] empty, "mysql" or "mssql"
    Html,
    Xml,
    Json,
    C,
    Url,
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
    /**
     * The whole value at once (a filter): the byte path decodes the value, runs the slot's
     * chain on its text and puts in the encoded result.
     */
    WholeValue,
};

struct ValueStep {
    ValueStep(StepKind kind, ValueEscape escape = ValueEscape::None) : kind(kind), escape(escape) {}
    StepKind kind;
    ValueEscape escape = ValueEscape::None; // the kind of escaping, for StepKind::Escape
    QStringList args;                       // a filter's texts
    qsizetype count = 0;                    // a filter's number
    bool operator==(const ValueStep&) const = default;
};

/**
 * A value a filter cannot read (a date that does not match its format, a text that is no number).
 * The expander, which knows the field and the record's line, gives it with at().
 */
class ValueFilterError : public AppError {
public:
    enum class Kind { Date, Number };
    /** `text`: the message with MessageText's arguments for the kind; empty: the default. */
    ValueFilterError(Kind kind, QString value, QString format, QString field = QString(),
                     qint64 line = 0, const QString& text = QString());
    /** The same error for field `field` of the record that begins on `line`. */
    ValueFilterError at(const QString& field, qint64 line) const;
    /** The same error in the words of `dateText` or `numberText` (a caption file's, say). */
    ValueFilterError worded(const QString& dateText, const QString& numberText) const;

    Kind kind;
    QString value;
    QString format;
    QString field;
    qint64 line;
};

/** The steps of one slot, in the order they are done. */
using ValueChain = std::vector<ValueStep>;

/** The byte rule of each kind of step. */
ByteRule byteRuleOf(StepKind kind);

/**
 * What `step` makes of `value`: `value` itself (or a part of it) when it changes nothing else,
 * else a view of `out` (which must not hold `value`) or of a constant text.
 */
QStringView applyStep(const ValueStep& step, QStringView value, QString& out);

/**
 * The chain's steps one after the other; `buffers` hold the texts between them. A step that
 * would make a value of more than `limit` UTF-16 code units is not done: RecordTooLargeError
 * (Cause::Filters, without the field and the line, which the caller adds).
 */
QStringView applyChain(const ValueChain& chain, QStringView value, std::array<QString, 2>& buffers,
                       qsizetype limit = std::numeric_limits<qsizetype>::max());

/**
 * `text` with every `find` in it (case and all, left to right, never overlapping) replaced by
 * `with`, as the filter replace does it: in one pass, however many there are.
 */
QString replaced(QStringView text, QStringView find, QStringView with);

/**
 * `when` written in `format` as QDateTime::toString (QDate::toString) writes it, in pieces of
 * about `pieceSize` characters: Qt's time grows with the square of a long format.
 */
QString formatDateTime(const QDateTime& when, QStringView format, qsizetype pieceSize = 64);
QString formatDate(const QDate& when, QStringView format, qsizetype pieceSize = 64);

/**
 * The chain of a slot with `filters` (parseFilters): the filters, then the run's steps. A filter
 * whose row says so (one for a target language: sql, html, ...) takes the place of the quote
 * doubling and the escaping; `raw` takes the place of every step of the run. Without filters:
 * the chain every plain slot gets.
 */
ValueChain valueChainFor(const ExpansionOptions& options, const ValueChain& filters = {},
                         bool raw = false);

/** What a filter leaves of the run's own steps in its slot. */
enum class RunSteps {
    Kept,
    QuotingReplaced, // the filter quotes or escapes for its language: no doubling, no escaping
    AllReplaced,     // raw: none of them
};

/**
 * A filter: everything the program knows of it, in one row. Parsing, the chain, the size bounds,
 * the byte path, the template editor's "Insert filter" menu and its default captions read it.
 */
struct FilterRow {
    const char* name;                            // as a placeholder writes it: @@NAME|name(args)@@
    std::optional<StepKind> kind = std::nullopt; // the step it puts in the chain; raw: none
    int texts = 0;                               // how many text arguments it takes
    bool number = false;                         // takes one number (ValueStep::count) instead
    bool optionalText = false;                   // its one text may be left out, as an empty one
    RunSteps runSteps = RunSteps::Kept;
    /** Whether the parsed arguments are ones it takes; null: any. */
    bool (*accepts)(const ValueStep&) = nullptr;
    /** What it makes of a value's text, as applyStep says. */
    QStringView (*text)(const ValueStep&, QStringView value, QString& out) = nullptr;
    /** Its code units for `value`, counted without making it; null: measured when made. */
    qsizetype (*units)(const ValueStep&, QStringView value) = nullptr;
    /** The most UTF-8 bytes it makes of n bytes: times * n + plus, as {times, plus}. */
    std::pair<qsizetype, qsizetype> (*growth)(const ValueStep&) = nullptr;
    /**
     * Its form on UTF-8 (see applyChainUtf8): a view of the value, of a constant or of `out`;
     * nothing when this value needs the text form. Null: it has none.
     */
    std::optional<QByteArrayView> (*utf8)(const ValueStep&, QByteArrayView value,
                                          QByteArray& out) = nullptr;
    /** What the menu inserts after "|name": «» mark an example argument to type over. */
    const char* menuArgs = "";
    const char* caption = "";    // the menu entry's default caption
    const char* captionKey = ""; // the name of the label a caption file gives it by
};

/** Every filter, in the order of the menu (and of StepKind; raw last). */
std::span<const FilterRow> filterRows();

/** The row of a filter's kind of step; null for the run's own steps. */
const FilterRow* filterRowOf(StepKind kind);

/** Whether the chain has a step that acts on the whole value (ByteRule::WholeValue). */
bool actsOnWholeValue(const ValueChain& chain);

/**
 * The filters of `spec` ("upper|date(dd.MM.yyyy,yyyy-MM-dd)"): names separated by "|", each with
 * its arguments in parentheses, separated by ","; a backslash takes the next character as it is.
 * `raw` is set for the filter `raw`. Nothing when a name or its arguments are wrong; `fault`
 * then says which.
 */
std::optional<ValueChain> parseFilters(QStringView spec, bool& raw, QString& fault);

/**
 * The most UTF-8 bytes the chain can make of a value of `bytes` bytes: a * bytes + b, as {a, b}
 * (rounded up; at least the truth).
 */
std::pair<qsizetype, qsizetype> chainGrowth(const ValueChain& chain);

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
