// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_escape.h"
#include "core/app_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

/*
 * What happens to a value before it is put into its slot: a chain of steps, each defined once
 * on UTF-16 text (applyStep). The byte path does not define them again: it asks each step's kind
 * how it acts on bytes (its ByteRule) and builds its per-byte table by running the text step on
 * single characters (ByteRewrite, in value_bytes.h).
 */

/** The kinds of step a slot's chain is made of. */
enum class StepKind {
    DoubleQuotes, // each single quote doubled
    Escape,       // escaped for the language of the generated code (ValueStep::escape)
    EmptyAsNull,  // an empty value becomes NullValueText
    NullText,     // the text that means NULL in the data (args[0]) becomes NullValueText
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
    Md5,    // the lower-case hex of the MD5 digest of the value's UTF-8
    Sha1,   // ... of its SHA-1 digest
    Sha256, // ... of its SHA-256 digest
    Uuid,   // a name-based UUID (version 5) of the value's UTF-8
    Uuid4,  // a random UUID (version 4), whatever the value
    Lookup, // the value of field args[2] in the row of file args[0] whose args[1] is the value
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

struct LookupTable;

struct ValueStep {
    ValueStep(StepKind kind, ValueEscape escape = ValueEscape::None) : kind(kind), escape(escape) {}
    StepKind kind;
    ValueEscape escape = ValueEscape::None;    // the kind of escaping, for StepKind::Escape
    QStringList args;                          // a filter's texts
    qsizetype count = 0;                       // a filter's number
    std::shared_ptr<const LookupTable> lookup; // a lookup's file, once a run has read it
    bool operator==(const ValueStep&) const = default;
};

/**
 * A value a filter cannot read (a date that does not match its format, a text that is no number).
 * The expander, which knows the field and the record's line, gives it with at().
 */
class ValueFilterError : public AppError {
public:
    // Lookup: `format` is the lookup file; Type: the type's name.
    enum class Kind { Date, Number, Lookup, Type };
    /** `text`: the message with MessageText's arguments for the kind; empty: the default. */
    ValueFilterError(Kind kind, QString value, QString format, QString field = QString(),
                     qint64 line = 0, const QString& text = QString());
    /** The same error for field `field` of the record that begins on `line`. */
    ValueFilterError at(const QString& field, qint64 line) const;
    /** The same error in the words of `dateText`, `numberText` or `lookupText` (a caption
     * file's, say). */
    ValueFilterError worded(const QString& dateText, const QString& numberText,
                            const QString& lookupText = QString(),
                            const QString& typeText = QString()) const;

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
    int leftOut = 0;                             // how many of its last texts may be left out
    bool number = false;                         // takes one number (ValueStep::count) instead
    bool optionalText = false;                   // its one text may be left out, as an empty one
    RunSteps runSteps = RunSteps::Kept;
    /** Whether the parsed arguments are ones it takes; null: any. */
    bool (*accepts)(const ValueStep&) = nullptr;
    /** Reads its accepted arguments once into the step (its count), for the values to come. */
    void (*prepare)(ValueStep&) = nullptr;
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

/** `made` as a filter's text (FilterRow::text), in `out`, whose room it takes over. */
inline QStringView madeInto(QString made, QString& out) {
    out = std::move(made);
    return out;
}

/** Every filter, in the order of the menu (and of StepKind; raw last). */
std::span<const FilterRow> filterRows();

/** The row of a filter's kind of step; null for the run's own steps. */
const FilterRow* filterRowOf(StepKind kind);

/**
 * The filters of `spec` ("upper|date(dd.MM.yyyy,yyyy-MM-dd)"): names separated by "|", each with
 * its arguments in parentheses, separated by ","; a backslash takes the next character as it is.
 * `raw` is set for the filter `raw`. Nothing when a name or its arguments are wrong; `fault`
 * then says which.
 */
std::optional<ValueChain> parseFilters(QStringView spec, bool& raw, QString& fault);
