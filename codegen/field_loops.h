// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

/**
 * A template with its loops over the fields written out: each loop's text once per chosen field
 * of the header, its field's name and position put in as text, its value as a placeholder of
 * that field. The header is known once per run, so this is done once per run.
 */
struct FieldLoops {
    /** The template with every loop written out. */
    QString text;

    /** Where a stretch of `text` comes from in the template as written. */
    struct Origin {
        qsizetype from;     // in `text`
        qsizetype original; // in the template as written
        bool copied;        // the same characters; else written for the mark at `original`
        QString name;       // a written mark: the mark's name as the template has it
    };
    std::vector<Origin> origins;

    /**
     * The marks of the loops whose repeats a conditional piece may leave empty: there a
     * separator goes only between repeats that keep some text, so it is left to the pieces.
     */
    struct Mark {
        enum class Kind { Start, Separator, Tail, End } kind;
        qsizetype at; // in `text`
        qsizetype size = 0;
    };
    std::vector<Mark> marks;

    /** The place in the template as written of the character at `at` of `text`. */
    qsizetype originalAt(qsizetype at) const;
    /** The name of the mark at `at` of `text` as the template has it; else `name`. */
    QString originalName(qsizetype at, const QString& name) const;
};

/**
 * The most characters a template with its loops written out may have: a long template looping
 * over a wide header must not take the memory a run needs for its records.
 */
inline constexpr qsizetype MaxLoopsText = qsizetype(1) << 25;

/** What a placeholder name that is no field of the header is to a loop, for the marks' colours. */
enum class LoopMark {
    None,  ///< nothing of a loop
    Loop,  ///< a loop's opening or closing mark
    Piece, ///< a piece's mark of the loop's value: ?.value, !.value=x, :.value, /.value
    Item,  ///< .name, .pos, .value, filters and all
};
/** `name` read as a loop's mark; for an Item, `itemLength` is its length before its filters. */
LoopMark loopMarkOf(const QString& name, qsizetype& itemLength);

/**
 * The template `text` with its loops written out for the header `fieldNames`; nothing when it
 * has no loop. Throws TemplateError (at a place in `text`) for a loop that is not closed, nested
 * or wrongly written, or that puts in a name or separator holding a prefix/suffix character.
 */
std::optional<FieldLoops> expandFieldLoops(const QString& text, const QString& prefixSuffix,
                                           const QStringList& fieldNames);

/**
 * Collects the non-empty placeholder names of `text` into `templateFields` (emptied first), in
 * order of appearance, duplicates kept, the marks of conditional pieces included; a template
 * with loops over the fields gives those of its loops written out (expandFieldLoops). Throws
 * TemplateError at the first fault; the names accepted before it stay in `templateFields`.
 * Empty `fieldNames`: the records have no header, and fields are named by position only.
 */
void analyzeTemplate(const QString& text, const QString& prefixSuffix,
                     const QStringList& fieldNames, QStringList& templateFields);
