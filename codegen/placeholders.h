// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/piece_condition.h"
#include "codegen/value_steps.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <unordered_map>

/** What nextPlaceholder found. Positions are 1-based. */
struct PlaceholderMatch {
    /** > 0: position of the name's first character; 0: no opening mark; -1: mark not closed. */
    qsizetype valueStart = -1;
    QString name;
    /** Position of the closing mark's first character (0 unless a placeholder was found). */
    qsizetype nextFrom = 0;
    /** Position of the opening mark's first character, also when it is not closed (else 0). */
    qsizetype markStart = 0;
};

/** Finds the next placeholder of `text` at or after the 1-based position `start`. */
PlaceholderMatch nextPlaceholder(const QString& text, qsizetype start, const QString& prefixSuffix);

/**
 * Index of the first entry of `list` equal to `name` when only a to z are folded to A to Z;
 * -1 when there is none.
 */
qsizetype fieldIndexOf(const QString& name, const QStringList& list);

/** fieldIndexOf over one list for many names: the names are looked up, not scanned. */
class FieldLookup {
public:
    explicit FieldLookup(const QStringList& list);
    qsizetype indexOf(QStringView name) const;

private:
    struct FoldedHash {
        std::size_t operator()(QStringView text) const noexcept;
    };
    struct FoldedEqual {
        bool operator()(QStringView a, QStringView b) const noexcept;
    };
    QStringList m_names; // holds the texts the keys view
    std::unordered_map<QStringView, qsizetype, FoldedHash, FoldedEqual> m_first;
};

/** A template fault found by analyzeTemplate; the window turns it into its message. */
class TemplateError : public std::exception {
public:
    enum class Kind {
        NotTerminated,   ///< an opening mark without a closing one; see context
        NotAvailable,    ///< a placeholder name that the header does not have; see name
        BadFilter,       ///< a known field with an unknown filter or wrong arguments; see name
        PieceNotClosed,  ///< a conditional piece's opening without its closing; see name
        PieceCrossed,    ///< a closing placeholder that closes no open piece; see name
        UnknownOperator, ///< a comparison whose operator is none of the known ones; see name
        BadList,         ///< an "in(" list not closed by the ")" that ends the mark; see name
        BadExpression,   ///< a regular expression Qt does not take; see name and context
        MisplacedElse,   ///< an else outside a piece of its field, or a piece's second; see name
        NestedLoop,      ///< a loop's opening inside another loop; see name
        LoopText,        ///< a loop's name or separator holds a prefix/suffix character; context
        LoopTooLarge,    ///< the loops written out pass MaxLoopsText characters; see name
        LoopNoHeader,    ///< a loop where the records have no header to go over; see name
    };
    TemplateError(Kind kind, QString prefixSuffix, QString context, QString name, qsizetype at = -1)
        : kind(kind), prefixSuffix(std::move(prefixSuffix)), context(std::move(context)),
          name(std::move(name)), at(at) {}
    const char* what() const noexcept override { return "template error"; }

    Kind kind;
    QString prefixSuffix;
    /**
     * NotTerminated: up to 255 characters of the template from the scan start of the failing
     * pass; BadExpression: what is wrong with the expression, worded by Qt; LoopText: the text.
     */
    QString context;
    QString name;
    /** Where the faulty placeholder's opening mark is in the template (0-based), or -1. */
    qsizetype at;
    /** NotAvailable, BadFilter: a field or filter whose name is close to the one written. */
    QString closest;
    /** NotAvailable: the header's fields, when there is a header. */
    QStringList fields;
};

/**
 * The values a run computes for each record rather than reads: @@#record@@ (the record's number,
 * from 1), @@#group@@ (its group's) and @@#now@@ (the run's date and time, one instant for the
 * whole run, as yyyy-MM-dd HH:mm:ss). A form's column for them is ComputedColumn + their value,
 * past the columns of any record.
 */
enum class ComputedValue { Record, Group, Now };
inline constexpr qsizetype ComputedColumn = qsizetype(1) << 40;
inline constexpr int ComputedCount = 3;

/**
 * A placeholder name read by the template language. A name that is a field of the header is
 * that field, whatever it holds; only other names are read as the forms below.
 */
struct PlaceholderForm {
    enum class Kind {
        Value,    ///< NAME, #N, NAME|filter|filter(arg,arg): the value, filtered
        IfFilled, ///< ?NAME, ?NAME=TEXT...: the piece up to /NAME is kept when the condition holds
        IfEmpty,  ///< !NAME, !NAME=TEXT...: ... when it does not
        Else,     ///< :NAME: the rest of the piece, kept when the text before is not
        Close,    ///< /NAME: the end of a conditional piece
    };
    Kind kind = Kind::Value;
    qsizetype column = -1; ///< the field's index in the record
    QString field;         ///< the field as written (NAME or #N)
    ValueChain filters;
    bool raw = false;         ///< the filter `raw`: none of the run's value steps
    PieceCondition condition; ///< IfFilled, IfEmpty: what the value is tested for
};

/**
 * How `name` reads: nothing when it names no field or cannot be read (then `fault` tells why:
 * NotAvailable, BadFilter, UnknownOperator or BadList). Without a header (`fieldNames` empty) #N
 * may be any position; with one, up to the header's number of fields. A comparison's regular
 * expression is not compiled here (see PieceTest).
 */
std::optional<PlaceholderForm> readPlaceholder(const QString& name, const FieldLookup& fields,
                                               qsizetype fieldCount,
                                               TemplateError::Kind* fault = nullptr);

/**
 * Collects the non-empty placeholder names of `text` into `templateFields`, as analyzeTemplate
 * does, for a template whose loops over the fields are written out already.
 */
void analyzePlaceholders(const QString& text, const QString& prefixSuffix,
                         const QStringList& fieldNames, QStringList& templateFields);

/**
 * Of `names`, the one closest to `written` (fewest characters to change, a to z without regard to
 * case) when it is close enough to be what was meant; else empty.
 */
QString closestName(QStringView written, const QStringList& names);

/**
 * For an unknown field (NotAvailable) or filter (BadFilter) in `error`'s name: the name it is
 * close to, and for a field the header's fields.
 */
void addNameHints(TemplateError& error, const QStringList& fieldNames);

/** The template text of an editor's lines: joined by CR LF, one trailing CR LF removed. */
QString templateText(const QStringList& editorLines);
