// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/compiled_template.h"
#include "codegen/expansion_options.h"
#include "codegen/field_loops.h"
#include "codegen/piece_condition.h"
#include "codegen/placeholders.h"
#include "codegen/run_tuning.h"
#include "codegen/upper_search.h"
#include "codegen/value_bytes.h"
#include "codegen/value_chains.h"
#include "codegen/value_escape.h"
#include "codegen/value_steps.h"
#include "core/app_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

/** Where the byte path of RecordExpander puts UTF-8 code, piece by piece. */
class Utf8CodeOut {
public:
    virtual ~Utf8CodeOut() = default;
    virtual void append(QByteArrayView bytes) = 0;
    /** Whether the code so far is empty or ends with a line break (see appendOutputLine). */
    virtual bool atLineStart() const = 0;
};

/**
 * Passes a record's code on with its line breaks as the editor saves them (textAsEditorSaves):
 * after each CR LF is taken for an LF, every CR LF, lone CR and LF is one line break, CR LF. So a
 * run of k CRs is k breaks, or max(1, k - 1) when an LF follows. The code is given in pieces;
 * finish() after the last, which ends with a line break of its own, so no run goes on into the
 * next record.
 */
class EditorBreaksOut : public Utf8CodeOut {
public:
    explicit EditorBreaksOut(Utf8CodeOut& next) : m_next(next) {}
    void append(QByteArrayView bytes) override;
    bool atLineStart() const override { return m_crs == 0 && m_next.atLineStart(); }
    void finish() { breaks(m_crs); }

private:
    void breaks(qsizetype count);

    Utf8CodeOut& m_next;
    qsizetype m_crs = 0;
};

/** What a record's UTF-8 holds that matters to the byte path. */
enum class Utf8Breaks {
    CrLfOnly, ///< no line break but CR LF
    Lone,     ///< also a lone CR or LF, which the editor makes a line break of its own
    Text,     ///< U+2029, U+FDD0, U+FDD1 or a letter that upper-cases into ASCII: the text path
};

/** Its Utf8Breaks when `bytes` are valid UTF-8, in the same look as the check; else nothing. */
std::optional<Utf8Breaks> lookAtUtf8(QByteArrayView bytes);

/**
 * Expands record lines into blocks of code, for one generation run. Gives exactly what
 * substituting the placeholders one name after the other (each replace-all over the whole
 * block), then the find-and-replace rows, gives. A record takes a precompiled shortcut unless
 * one of its values could take part in a later placeholder; then only the steps from that value
 * on are done the literal way.
 */
class RecordExpander {
public:
    RecordExpander(QChar separator, const QString& prefixSuffix, const QString& templateText,
                   const QStringList& fieldNames, const QStringList& templateFields,
                   const ExpansionOptions& options);

    /**
     * Expands one record line (without its line break) and appends the block to `output`.
     * Throws RecordTooLargeError (at `lineNumber` when it is given).
     */
    void expandRecord(const QString& line, QString& output, qint64 lineNumber = 0);
    /**
     * Expands a record already cut into `values` (standard CSV). `text`, when not null, holds
     * every character of the values (the record's one line); it spares a look at each value.
     */
    void expandValues(const std::vector<QStringView>& values, QStringView text, QString& output,
                      qint64 lineNumber = 0);

    /**
     * The byte path: a record whose values are UTF-8 (views of `split`, cut from `line` when
     * `oneLine`; a record over several lines has no one line) becomes UTF-8 code in `out`, as
     * expandValues and encoding would give it, without building the block when it is big.
     * Line breaks come out as the editor saves them (a lone CR or LF as CR LF). Returns false,
     * with `out` untouched, for a record that needs expandValues: a U+2029, U+FDD0, U+FDD1 or a
     * letter that upper-cases into ASCII (ı, ſ) in a value, a value that could form a
     * placeholder; for every record when the template or the options need it (utf8Capable()).
     * Quote doubling, escaping and empty values as NULL are done on the bytes. Code that would
     * grow past the size limit throws RecordTooLargeError as expandValues does (at `lineNumber`
     * when it is given), measured without building it. `lineBreaks`: the one line's, when known.
     */
    bool expandUtf8(const std::vector<QByteArrayView>& split, bool oneLine, QByteArrayView line,
                    Utf8CodeOut& out, qint64 lineNumber = 0,
                    std::optional<Utf8Breaks> lineBreaks = std::nullopt);
    bool utf8Capable() const { return m_utf8; }
    /** Whether the template puts in the record's or the group's number (see setNumbers). */
    bool usesNumbers() const { return m_usesNumbers; }
    /** The numbers @@#record@@ and @@#group@@ put in for the records expanded from now on. */
    void setNumbers(qint64 record, qint64 group);
    /** The run's date and time as @@#now@@ puts it in. */
    const QString& runTime() const { return m_computed[std::size_t(ComputedValue::Now)]; }
    /** For a group's texts: the run's time and the group's number they put in. */
    void setGroupValues(const QString& runTime, qint64 group);
    /**
     * About the bytes this expander holds (its template, tables and the buffers a record's code
     * is built in), counted generously; its variants are counted apart.
     */
    qint64 footprint() const;
    /** The bytes the variants of this expander and of all its copies hold now. */
    qint64 variantBytes() const;
    /**
     * The most UTF-8 code the byte path can make of a record of `recordBytes` bytes, read as
     * UTF-8 or Windows-1252. A record that takes the text path may make more.
     */
    qsizetype utf8CodeBound(qsizetype recordBytes) const;
    /**
     * Off: expandUtf8 leaves a value's lone CR or LF as it is, for a caller that adds text to
     * the record's code before its line breaks are saved (EditorBreaksOut).
     */
    void setEditorBreaks(bool on) { m_editorBreaks = on; }
    /** Whether the code expandUtf8 gave last holds a lone CR or LF. */
    bool lastCodeHasLoneBreaks() const { return m_lastLoneBreaks; }
    /** Records of at least `bytes` bytes of code are written piece by piece (RunTuning). */
    void setUtf8StreamBytes(qsizetype bytes) { m_utf8StreamBytes = bytes; }

private:
    using Piece = CompiledTemplate::Piece;
    /** A template's conditional pieces, read once and shared by the copies of an expander. */
    struct Conditions {
        struct Token {
            enum class Kind {
                Text,
                Value,
                IfFilled,
                IfEmpty,
                Else,
                Close,
                LoopStart, // a loop over the fields whose repeats a piece may leave empty
                Separator, // between its repeats: kept only between repeats that keep text
                Tail,      // after its last repeat: kept when a repeat kept text
                LoopEnd,
            } kind;
            qsizetype at; // Text, Separator, Tail: where in the template; else: the name's index
            qsizetype size;
            int condition = -1; // IfFilled, IfEmpty: the index of its test in `tests`
        };
        /** A test the pieces make of a field's value; equal tests are made once. */
        struct Tested {
            qsizetype column;
            QString field; // as written, for a filter's error
            PieceTest test;
        };
        std::vector<Token> tokens;
        QStringList names; // the placeholders' names, as tokens index them
        std::vector<Tested> tests;
    };
    /** The bytes that the variants of an expander and of all its copies hold together. */
    struct VariantBudget {
        std::atomic<qint64> used{0};
        qint64 limit = 0;
    };
    /**
     * The expanders of the template as it is for each set of its tests' outcomes; each
     * copy of an expander (a worker's) makes its own, within the budget they share. One made
     * past the budget serves its record only.
     */
    struct Variants {
        Variants() = default;
        Variants(const Variants& other) : budget(other.budget) {}
        Variants& operator=(const Variants& other);
        ~Variants() { clear(); }
        void clear();
        /** Drops the variant used longest ago. */
        void dropOldest();
        struct Kept {
            std::unique_ptr<RecordExpander> expander;
            qint64 bytes = 0;
            std::uint64_t lastUse = 0;
        };
        std::map<std::vector<std::uint64_t>, Kept> made;
        std::unique_ptr<RecordExpander> passing; // made past the budget, for one record
        std::vector<std::uint64_t> key;
        std::shared_ptr<VariantBudget> budget;
        std::uint64_t uses = 0;
    };
    /** The template with its conditional pieces resolved: all kept, or as `key` says. */
    QString resolvedTemplate(const std::vector<std::uint64_t>* key, QStringList& fields,
                             bool& allDropped) const;
    /** The variant for a record's values; throws a test's filter error at `lineNumber`. */
    template <class Values> RecordExpander& variantFor(const Values& values, qint64 lineNumber);
    /** Reads the placeholders and their conditional pieces; false when there are none. */
    /** The constructor's work once the loops are written out. */
    void prepare();
    bool readConditions();
    /** The filters of a value's placeholder with the type set for its column. */
    ValueChain typedFilters(const PlaceholderForm& form) const;
    struct Row {
        UpperFinder find;
        QString replacement;
        int number; // 1 to 3
    };
    void compile();
    /**
     * The most a record's code may grow to, in UTF-16 code units, for a record of
     * `recordUnits` of them (see ExpansionOptions::codeLimit).
     */
    qsizetype codeLimitFor(qint64 recordUnits) const;
    void prepareUtf8();
    void feedRow(std::size_t row, QByteArrayView bytes, Utf8CodeOut& out);
    void scanRow(std::size_t row, QByteArrayView bytes, Utf8CodeOut& out, bool whole = false);
    void finishRows(Utf8CodeOut& out);
    /** `value` with its quotes doubled on the way, never copied. */
    void feedValue(QByteArrayView value, Utf8CodeOut& out);
    bool mayTouchPlaceholder(QByteArrayView value) const;
    /** utf8CodeBound for the values in m_valuesUtf8. */
    qsizetype utf8CodeBoundOfValues() const;
    /** The record's size in UTF-16 code units, as the text path measures it for the limit. */
    static qint64 recordUnitsUtf8(bool oneLine, QByteArrayView line,
                                  const std::vector<QByteArrayView>& split);
    /** Throws RecordTooLargeError when the code of m_valuesUtf8 would pass the text's limit. */
    void checkLimitUtf8(bool oneLine, QByteArrayView line, const std::vector<QByteArrayView>& split,
                        qint64 lineNumber);
    /** A value's bytes as its slot's chain puts them in (quotes doubled, escaped, NULL...). */
    void feedRewritten(QByteArrayView value, const ByteRewrite& rewrite, Utf8CodeOut& out);
    /** The template's pieces with the values of m_valuesUtf8, through the rows, to `out`. */
    void streamPieces(Utf8CodeOut& out);
    // The phases of expandUtf8.
    /** The record's line breaks (its line's, or its values'); its size in `recordBytes`. */
    Utf8Breaks lookAtValuesUtf8(const std::vector<QByteArrayView>& split, bool oneLine,
                                QByteArrayView line, std::optional<Utf8Breaks> lineBreaks,
                                qsizetype& recordBytes);
    /** The values of fields whose chains act on whole values, filtered; their line breaks. */
    Utf8Breaks filterWholeValuesUtf8(const std::vector<QByteArrayView>& split, bool oneLine,
                                     QByteArrayView line, qsizetype recordBytes, qint64 lineNumber);
    /** Whether a value of m_valuesUtf8 could form a placeholder (then the text path). */
    bool valueMayFormPlaceholderUtf8(bool oneLine, QByteArrayView line);
    /** A block of at most `size` bytes built whole, through the rows, and `after` to `out`. */
    void writeSmallBlock(qsizetype size, QByteArrayView after, Utf8CodeOut& out);
    void expandSplit(const std::vector<QStringView>& split, QStringView text, QString& output,
                     qint64 lineNumber);
    bool holdsMarkCharacter(QStringView text) const;
    // Questions about upper-cased text and the patterns.
    void sortPatterns() const;
    bool endsWithPatternStart(QStringView upperText) const;
    bool startsWithPatternEnd(QStringView upperText) const;
    bool holdsPattern(QStringView upperText) const;
    bool valueMayFormPlaceholder(QStringView value);
    /** The block with the values of the first `filledSteps` steps in their slots. */
    void fill(std::size_t filledSteps, qsizetype limit, qint64 lineNumber);
    /**
     * `value` through the chain of template field `field` into `buffers`; a filter that would
     * make it longer than `limit` refuses the record, naming the field.
     */
    QStringView filtered(std::size_t field, QStringView value, std::array<QString, 2>& buffers,
                         qsizetype limit, qint64 lineNumber) const;
    [[noreturn]] void tooLarge(RecordTooLargeError::Cause cause, int row, qsizetype limit,
                               qint64 lineNumber) const;

    /** The value of a field's column: a record's own, or a computed one (ComputedColumn). */
    QStringView columnValue(const std::vector<QStringView>& split, qsizetype index) const;

    QChar m_sep;
    QString m_prefixSuffix;
    QString m_template;
    QStringList m_fieldNames;
    QStringList m_templateFields;
    ExpansionOptions m_options;
    std::vector<FieldLoops::Mark> m_loopMarks; // of m_template, its loops written out

    std::vector<qsizetype> m_fieldIndex; // per template field: its column, or -1
    // The computed values (ComputedValue's order); a template that puts one in takes the text
    // path, as its bounds on the code count a record's own bytes only.
    std::array<QString, ComputedCount> m_computed;
    bool m_usesComputed = false;
    bool m_usesNumbers = false;
    std::vector<QString> m_fieldLabel; // per template field: the field as written
    // Per template field: whether its chain acts on whole values, and how the byte path does it.
    enum WholeValue : char { NotWhole, WholeOnText, WholeOnUtf8 };
    std::vector<char> m_wholeField;
    // Per template field: the buffers between its chain's steps on UTF-8.
    std::vector<std::array<QByteArray, 2>> m_utf8Buffers;
    bool m_anyWhole = false;
    std::shared_ptr<const Conditions> m_conditions; // when the template has conditional pieces
    /** The tests of m_conditions, each copy of the expander (a worker's) with its own. */
    struct OwnTests {
        OwnTests() = default;
        OwnTests(const OwnTests& other) { *this = other; }
        OwnTests& operator=(const OwnTests& other);
        std::vector<PieceTest> tests;
    };
    OwnTests m_tests;
    PieceTest::Scratch m_testScratch;
    std::shared_ptr<const RecordExpander> m_allKept; // then: its bounds stand for every variant
    Variants m_variants;
    bool m_writesNothing = false;           // a variant whose every line went with its pieces
    std::vector<QByteArray> m_filteredUtf8; // per template field: its filtered value
    std::array<QString, 2> m_filterBuffers;
    std::vector<UpperFinder> m_patterns; // per template field: prefix/suffix + name + p/s
    std::vector<Row> m_rows;             // the enabled rows
    CompiledTemplate m_program;          // the template's pieces and slots, when m_fast; the chains
    std::vector<ByteRewrite> m_rewrites; // per chain of m_program: its per-byte table
    bool m_fast = false;
    bool m_valuesRewritten = false; // some chain may put in characters the line lacks

    // What a value must hold to take part in a placeholder.
    QString m_psUpper;                  // the prefix/suffix upper-cased
    bool m_psExact = false;             // each of its characters only comes from itself
    std::vector<char16_t> m_psDistinct; // its characters, each once
    std::unordered_set<QStringView, TextHash> m_patternSet; // distinct, views into m_patterns
    std::vector<qsizetype> m_patternLengths;                // their distinct lengths, ascending
    // Made when first asked for (many templates never need them).
    mutable std::vector<QStringView> m_sortedPatterns; // sorted, about their starts
    mutable std::vector<QString> m_sortedReversed;     // each reversed, sorted, about their ends
    mutable QString m_reversedText;

    // The byte path.
    struct RowUtf8 {
        QByteArray upperFind; // ASCII; or the find text's UTF-8 when `unicode`
        QByteArray replacement;
        QByteArray held;         // the last bytes fed, which may begin a match
        QByteArray scratch;      // held bytes joined to the next ones
        qsizetype blockFrom = 0; // in a whole block, no match begins before this
        qint64 matches = 0;      // replacements fed on, for measuring a record's code
        bool unicode = false;    // a find text beyond ASCII
        qsizetype find(QByteArrayView text, qsizetype from) const;
    };
    bool m_utf8 = false;
    struct PieceUtf8 {
        qsizetype at; // its template text in m_fixedUtf8
        qsizetype size;
        int slot;
        int chain; // a slot's: its chain, whose table m_rewrites holds (an index, as copies of
                   // the expander go to the workers)
        ByteRewrite::Copy copy; // the table's copy, kept here for the small blocks' loop
    };
    std::vector<PieceUtf8> m_pieceUtf8;
    QByteArray m_fixedUtf8;         // the pieces' template text, one after the other
    qsizetype m_fixedUtf8Bytes = 0; // of all the pieces' template text
    qsizetype m_boundFixed = 0;     // utf8CodeBound: this and so much for each byte of the record
    qsizetype m_boundPerByte = 0;
    bool m_editorBreaks = true;
    bool m_lastLoneBreaks = false;
    qsizetype m_utf8StreamBytes = RunTuning().utf8StreamBytes;
    std::vector<RowUtf8> m_rowsUtf8;
    RowUtf8 m_psFinder;   // finds the prefix/suffix in a value
    QByteArray m_psBytes; // the ASCII bytes that upper-case to a character of the prefix/suffix
    std::array<bool, 256> m_isPsByte{};
    QByteArray m_psUpperBytes;
    bool m_psQuote = false; // the prefix/suffix holds a single quote
    double m_growth = 1;    // how many times longer the rows can make a text
    // Per chain (as m_rewrites): the bytes that become text with a prefix/suffix byte, and
    // whether the empty value does.
    std::vector<std::array<bool, 256>> m_rewriteHasPs;
    std::vector<char> m_emptyHasPs;
    bool m_rewriteMakesPs = false; // some byte or empty value brings in a prefix/suffix byte
    qsizetype m_fixedUnits = 0;    // of the pieces' template text, in UTF-16 code units
    std::vector<QByteArrayView> m_valuesUtf8;
    // These two only grow (up to a limit): no allocation and no size change for each record.
    QByteArray m_blockUtf8;
    std::array<QByteArray, 2> m_rowBlocks; // a small block after a row, turn about
    QByteArray m_doubledUtf8;
    QString m_decodedValue;

    std::vector<QStringView> m_split;
    std::vector<std::array<QString, 2>> m_values; // per template field: its chain's texts
    std::vector<QStringView> m_valueViews;
    QString m_upperValue;
    QString m_block;
};
