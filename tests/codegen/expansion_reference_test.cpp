// SPDX-License-Identifier: MIT
// Checks RecordExpander against a slow, literal model of record expansion: the model does every
// step the plain way (one replace-all over the whole block per template field, then the
// find-and-replace rows), so any shortcut the expander takes has to give the same text.

#include "codegen/expansion.h"
#include "codegen/expansion_model.h"
#include "codegen/field_loops.h"
#include "codegen/placeholders.h"
#include "codegen/record_expander.h"
#include "core/editor_lines.h"
#include "csv/csv_split.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <limits>

#include <initializer_list>
#include <numeric>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Readable dumps for failure messages: control characters spelled out, the rest as UTF-8.

std::string Show(const QString& s) {
    std::string out = "«";
    for (QChar c : s) {
        switch (c.unicode()) {
        case u'\r':
            out += "\\r";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\t':
            out += "\\t";
            break;
        default:
            out += QString(c).toStdString();
        }
    }
    return out + "»";
}

std::string Show(const QStringList& list) {
    std::string out = "[";
    for (qsizetype i = 0; i < list.size(); ++i)
        out += (i ? ", " : "") + Show(list[i]);
    return out + "]";
}

std::string Show(const model::Job& job) {
    std::ostringstream os;
    os << "  sep " << Show(QString(job.sep)) << ", prefix/suffix " << Show(job.prefixSuffix)
       << "\n  template " << Show(job.templateText) << "\n  field names " << Show(job.fieldNames)
       << "\n  template fields " << Show(job.templateFields) << "\n  doubleQuotes "
       << job.options.doubleQuotes << ", emptyLineAfter " << job.options.emptyLineAfter
       << ", escape " << int(job.options.escape) << ", emptyAsNull " << job.options.emptyAsNull;
    for (int r = 0; r < 3; ++r) {
        const ReplaceRow& row = job.options.rows[r];
        os << "\n  row " << r + 1 << (row.enabled ? " on " : " off ") << Show(row.find) << " -> "
           << Show(row.replace);
    }
    return os.str();
}

// ---------------------------------------------------------------------------------------------
// Random inputs built from few pieces, so that names, marks and values collide often.

class Gen {
public:
    explicit Gen(unsigned seed) : m_rng(seed) {}

    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool Chance(int percent) { return Below(100) < percent; }
    /** An index into `weights`, each chosen in proportion to its weight. */
    int Choose(std::initializer_list<int> weights) {
        int roll = Below(std::accumulate(weights.begin(), weights.end(), 0));
        int index = 0;
        for (int w : weights) {
            if (roll < w)
                return index;
            roll -= w;
            ++index;
        }
        return index - 1;
    }
    template <typename T> const T& Pick(const std::vector<T>& items) {
        return items[Below(static_cast<int>(items.size()))];
    }

    /** `name` with each character's case flipped now and then (non-ASCII letters too). */
    QString MixCase(const QString& name) {
        QString out = name;
        for (QChar& c : out) {
            if (Chance(40))
                c = c.isUpper() ? c.toLower() : c.toUpper();
        }
        return out;
    }

private:
    std::mt19937 m_rng;
};

// Upper- and lower-case pairs, letters whose upper case is an ASCII letter (ı, ſ), letters
// without a one-character upper case (ß), a surrogate pair, quotes, line breaks and U+FEFF,
// which is a character like any other inside a record.
const std::vector<QString> Atoms = {
    "a",    "A",      "b",  "B",  "x",  "X", "d", "I",  "i", "D", "N",      "U",  "L", "NULL",
    "null", "'NULL'", "'",  "''", "\"", " ", "@", "@@", "$", "#", "!",      "#!", ";", ",",
    "\t",   "\r\n",   "\n", "é",  "É",  "ß", "ÿ", "Ÿ",  "ı", "ſ", "Zürich", "𐐨",  "𐐀", "\uFEFF"};

const std::vector<QString> Names = {"ID", "id", "Id", "B", "b", "NAME", "Name", "X", "x",
                                    "AB", "N1", "É",  "é", "ß", "ÿ",    "ıd",   ""};

const std::vector<QString> Marks = {"@@", "$",   "xx",  "#!", "#!", "@",
                                    "XX", "%%%", "!#@", "ÿ",  "ı!"};
const std::vector<QChar> Separators = {u';', u',', u'\t'};

/**
 * How inputs are mixed. Broad draws from everything; Borders keeps to marks, pieces of marks and
 * names, so that placeholders formed across a value's border come up often; Values keeps the
 * template plain (placeholders between text without marks, as real templates are) and puts the
 * marks, their pieces and whole placeholders into the values, next to e-mail addresses, lone
 * line breaks and letters beyond ASCII; Marks does the same without whole placeholders in values,
 * whose code may double with each use in a template that uses them often; Compared gives values
 * near the right sides of comparisons.
 */
enum class Mix { Broad, Borders, Values, Marks, Compared };

/** Names for headers and placeholders: short ones for Borders, so that marks dominate. */
const std::vector<QString>& NamePool(Mix mix) {
    static const std::vector<QString> few = {"A", "b", "Cd"};
    return mix == Mix::Broad ? Names : few;
}

QString RandomText(Gen& g, int maxAtoms) {
    QString out;
    const int n = g.Below(maxAtoms + 1);
    for (int i = 0; i < n; ++i)
        out += g.Pick(Atoms);
    return out;
}

/**
 * A piece of the prefix/suffix: its head, its tail or one of its characters, in any case. Such
 * pieces next to a value can complete a placeholder that spans the value's border.
 */
QString MarkPiece(Gen& g, const QString& ps) {
    if (ps.size() < 2)
        return g.MixCase(ps);
    const int cut = 1 + g.Below(ps.size() - 1);
    switch (g.Below(3)) {
    case 0:
        return g.MixCase(ps.left(cut));
    case 1:
        return g.MixCase(ps.mid(cut));
    default:
        return g.MixCase(ps.mid(g.Below(ps.size()), 1));
    }
}

QString Placeholder(Gen& g, const QString& ps, const QString& name) {
    return ps + (g.Chance(50) ? g.MixCase(name) : name) + ps;
}

/**
 * A placeholder with a piece of one mark missing, such as «#!NAME#» or «!NAME#!»: a value
 * inserted next to it may complete it.
 */
QString BrokenPlaceholder(Gen& g, const QString& ps, const QString& name) {
    const QString whole = Placeholder(g, ps, name);
    const int cut = 1 + g.Below(ps.size());
    return g.Chance(50) ? whole.chopped(cut) : whole.mid(cut);
}

/** Texts that real values hold: an e-mail address, quotes, lone line breaks, accents. */
const std::vector<QString> ValueAtoms = {"o'brien17@example.com",
                                         "a@b",
                                         "it's",
                                         "NULL",
                                         "null",
                                         "\r",
                                         "\n",
                                         "\r\n",
                                         "Zürich",
                                         "ÉTÉ",
                                         "été",
                                         "ı",
                                         "ſ",
                                         "ß",
                                         "\uFEFF",
                                         " ",
                                         "x",
                                         "'"};

/** Right sides of comparisons, and values that meet them or miss them by a little. */
const std::vector<QString> Compared = {"",
                                       "a",
                                       "A",
                                       "b",
                                       "Cd",
                                       "é",
                                       "𐐀",
                                       "\uFFFD",
                                       "1",
                                       "-1",
                                       "-0",
                                       "0.50",
                                       "0.5",
                                       "10",
                                       "010",
                                       "a b",
                                       "99999999999999999999",
                                       "99999999999999999998"};
const std::vector<QString> Expressions = {"^a", "b$", "[é𐐀]", "^$", "(?i)cd", "\\d", "^-?\\d+$"};

/** Values for Mix::Values are made this many times longer (long values stream in pieces). */
int ValueRepeat = 1;

/** A value for Mix::Values: mostly plain, often with marks that may or may not form a placeholder.
 */
QString ValueWithMarks(Gen& g, const model::Job& job) {
    QString out;
    for (int i = g.Below(5); i > 0; --i) {
        const QString& name = job.templateFields.isEmpty() || g.Chance(20)
                                  ? g.Pick(Names)
                                  : job.templateFields[g.Below(job.templateFields.size())];
        switch (g.Choose({40, 15, 15, 10, 10, 10})) {
        case 0:
            out += g.Pick(ValueAtoms);
            break;
        case 1:
            out += MarkPiece(g, job.prefixSuffix);
            break;
        case 2:
            out += job.prefixSuffix;
            break;
        case 3:
            out += Placeholder(g, job.prefixSuffix, name);
            break;
        case 4:
            out += BrokenPlaceholder(g, job.prefixSuffix, name);
            break;
        default:
            out += g.MixCase(name);
        }
    }
    return out;
}

/** A value that may hold marks or pieces of them, names, whole placeholders, quotes, NULLs. */
QString RandomValue(Gen& g, const model::Job& job, Mix mix) {
    if (mix == Mix::Compared)
        return g.Chance(80) ? g.Pick(Compared) : g.Pick(Atoms);
    if (mix == Mix::Values)
        return ValueWithMarks(g, job).repeated(ValueRepeat);
    if (mix == Mix::Marks) {
        QString out;
        for (int i = g.Below(4); i > 0; --i)
            out += g.Chance(50) ? g.Pick(ValueAtoms) : MarkPiece(g, job.prefixSuffix);
        return out;
    }
    QString out;
    const int n = g.Below(mix == Mix::Broad ? 4 : 3);
    for (int i = 0; i < n; ++i) {
        const QString& name = job.templateFields.isEmpty() || g.Chance(30)
                                  ? g.Pick(NamePool(mix))
                                  : job.templateFields[g.Below(job.templateFields.size())];
        switch (mix == Mix::Broad ? g.Choose({30, 10, 15, 10, 35}) : g.Choose({60, 0, 20, 20, 0})) {
        case 0:
            out += MarkPiece(g, job.prefixSuffix);
            break;
        case 1:
            out += job.prefixSuffix;
            break;
        case 2:
            out += Placeholder(g, job.prefixSuffix, name);
            break;
        case 3:
            out += g.MixCase(name);
            break;
        default:
            out += g.Pick(Atoms);
        }
    }
    if (g.Chance(10))
        out = '"' + out + '"';
    return out;
}

/** A record line: too few, enough or too many values, sometimes not CSV-shaped at all. */
QString RandomLine(Gen& g, const model::Job& job, Mix mix) {
    if (g.Chance(5))
        return QString();
    if (g.Chance(10))
        return RandomText(g, 8);
    const int count = g.Below(job.fieldNames.size() + 3);
    QStringList values;
    for (int i = 0; i < count; ++i)
        values.append(RandomValue(g, job, mix));
    return values.join(job.sep);
}

QStringList RandomHeader(Gen& g, Mix mix) {
    QStringList names;
    const int n = 1 + g.Below(5);
    for (int i = 0; i < n; ++i)
        names.append(g.Pick(NamePool(mix)));
    return names;
}

/**
 * A template for Mix::Values: placeholders of `names` between texts without marks, now and then
 * a stray piece of a mark, so that both the shortcut and its refusal come up.
 */
QString PlainTemplate(Gen& g, const QString& ps, const QStringList& names) {
    static const std::vector<QString> texts = {"INSERT (", "', '", ", ", ")",    "\r\n",
                                               "é",        "'",    "Ÿ",  "NULL", " x "};
    QString t;
    for (int i = 1 + g.Below(8); i > 0; --i) {
        if (g.Chance(60))
            t += Placeholder(g, ps, names[g.Below(names.size())]);
        else if (g.Chance(90))
            t += g.Pick(texts);
        else
            t += MarkPiece(g, ps);
    }
    return t;
}

/** Template text mixing literal atoms, line breaks, marks and placeholders of `names`. */
QString RandomTemplate(Gen& g, const QString& ps, const QStringList& names, Mix mix) {
    if (mix == Mix::Values)
        return PlainTemplate(g, ps, names);
    QString t;
    const int pieces = mix == Mix::Broad ? g.Below(9) : 1 + g.Below(5);
    for (int i = 0; i < pieces; ++i) {
        const QString& name =
            names.isEmpty() ? g.Pick(NamePool(mix)) : names[g.Below(names.size())];
        switch (mix == Mix::Broad ? g.Choose({35, 15, 15, 8, 27}) : g.Choose({40, 30, 30, 0, 0})) {
        case 0:
            t += Placeholder(g, ps, name);
            break;
        case 1:
            t += BrokenPlaceholder(g, ps, name);
            break;
        case 2:
            t += MarkPiece(g, ps);
            break;
        case 3:
            t += QStringLiteral("\r\n");
            break;
        default:
            t += g.Pick(Atoms);
        }
    }
    return t;
}

void RandomRows(Gen& g, ExpansionOptions& options) {
    options.doubleQuotes = g.Chance(60);
    options.emptyLineAfter = g.Chance(30);
    // Mostly the defaults; escaping and NULL put in characters that marks and rows may hold.
    options.escape = g.Chance(70) ? ValueEscape::None : *valueEscapeAt(1 + g.Below(3));
    options.emptyAsNull = g.Chance(20);
    for (ReplaceRow& row : options.rows) {
        row.enabled = g.Chance(50);
        // Short finds of the same atoms, so they match across value and template borders.
        row.find = g.Chance(10) ? QString() : RandomText(g, 3);
        if (g.Chance(20))
            row.find = QStringLiteral("'NULL'");
        row.replace = RandomText(g, 2);
    }
}

/** UTF-8 code gathered in one byte array, as a run's sink gathers it. */
class BytesOut : public Utf8CodeOut {
public:
    explicit BytesOut(QByteArray& bytes) : m_bytes(bytes) {}
    void append(QByteArrayView bytes) override { m_bytes.append(bytes.data(), bytes.size()); }
    bool atLineStart() const override { return lineStart; }
    /** How the code so far ends before its line breaks are saved (set by the test). */
    bool lineStart = true;

private:
    QByteArray& m_bytes;
};

/** Records that took the byte path in CompareJob, so that a test can see it was taken. */
long Utf8Records = 0;

/**
 * The byte path over the same lines, with the text path for the records it leaves: the same
 * code in UTF-8. Small records are streamed piece by piece as huge ones are, now and then.
 */
void CompareBytes(Gen& g, const model::Job& job, const std::vector<QString>& lines,
                  const QString& start, unsigned seed, const char* route) {
    const bool streamAll = g.Chance(50);
    RecordExpander expander(job.sep, job.prefixSuffix, job.templateText, job.fieldNames,
                            job.templateFields, job.options);
    if (streamAll)
        expander.setUtf8StreamBytes(0);
    QByteArray got = start.toUtf8();
    BytesOut out(got);
    QString want = start;
    std::vector<QByteArrayView> split;
    for (const QString& line : lines) {
        const QByteArray bytes = line.toUtf8();
        const qsizetype gotBefore = got.size();
        const qsizetype wantBefore = want.size();
        // The code's text before its line breaks are saved decides how the next record joins on.
        out.lineStart = want.isEmpty() || want.endsWith(u'\n');
        const bool asciiSep = job.sep.unicode() < 0x80;
        if (asciiSep)
            splitCsvLineBytes(bytes, split, char(job.sep.unicode()));
        if (asciiSep && expander.expandUtf8(split, true, bytes, out)) {
            ++Utf8Records;
        } else {
            // As a run's sink does: only whether the code so far ends with LF matters.
            QString text = want.isEmpty() ? QString() : QString(out.lineStart ? u'\n' : u'.');
            const qsizetype seed = text.size();
            expander.expandRecord(line, text);
            got += textAsEditorSaves(QStringView(text).mid(seed)).toUtf8();
        }
        model::expandRecord(job, line, want);
        // Each record's code, with its line breaks as the editor saves them.
        const QByteArray gotCode = got.mid(gotBefore);
        const QByteArray wantCode = textAsEditorSaves(QStringView(want).mid(wantBefore)).toUtf8();
        if (gotCode == wantCode)
            continue;
        ADD_FAILURE() << route << " (UTF-8) seed " << seed << "\n"
                      << Show(job) << "\n  lines so far up to " << Show(line) << "\n  output start "
                      << Show(start) << "\n  engine " << Show(QString::fromUtf8(gotCode))
                      << "\n  model  " << Show(QString::fromUtf8(wantCode));
        break;
    }
}

/** Runs one job through fresh expanders and through the model, several lines in a row. */
void CompareJob(Gen& g, const model::Job& job, unsigned seed, const char* route, Mix mix) {
    std::vector<QString> lines;
    const int n = 2 + g.Below(mix == Mix::Broad ? 3 : 6);
    for (int i = 0; i < n; ++i)
        lines.push_back(!lines.empty() && g.Chance(30) ? lines[g.Below(lines.size())]
                                                       : RandomLine(g, job, mix));
    // An empty output, and one whose last line is still open (a CR alone does not close it).
    for (const QString& start : {QString(), QStringLiteral("previous\r")}) {
        RecordExpander expander(job.sep, job.prefixSuffix, job.templateText, job.fieldNames,
                                job.templateFields, job.options);
        QString got = start;
        QString want = start;
        for (const QString& line : lines) {
            expander.expandRecord(line, got);
            model::expandRecord(job, line, want);
            if (got == want)
                continue;
            ADD_FAILURE() << route << " seed " << seed << "\n"
                          << Show(job) << "\n  lines so far up to " << Show(line)
                          << "\n  all lines " << Show(QStringList(lines.begin(), lines.end()))
                          << "\n  output start " << Show(start) << "\n  engine " << Show(got)
                          << "\n  model  " << Show(want);
            return;
        }
        CompareBytes(g, job, lines, start, seed, route);
    }
}

constexpr unsigned RandomSeeds = 2500;

/** Every occurrence replaced as a find-and-replace row does it, without a size limit. */
QString replacedAll(const QString& text, const QString& pattern, const QString& replacement) {
    QString result = text;
    replaceAllUpper(result, UpperFinder(upperCopy(pattern)), replacement,
                    std::numeric_limits<qsizetype>::max());
    return result;
}

// ---------------------------------------------------------------------------------------------

TEST(ExpansionReferenceTest, ReplaceAllMatchesTheModel) {
    for (unsigned seed = 1; seed <= RandomSeeds * 2; ++seed) {
        Gen g(seed);
        const QString text = RandomText(g, 12);
        QString pattern = RandomText(g, 3);
        if (g.Chance(30) && text.size() > 1) {
            // A piece of the text in other letter case, so that there is a match to find.
            const int from = g.Below(text.size());
            pattern = g.MixCase(text.mid(from, 1 + g.Below(3)));
        }
        const QString replacement = g.Chance(30) ? pattern + pattern : RandomText(g, 2);
        ASSERT_EQ(replacedAll(text, pattern, replacement),
                  model::ReplaceAll(text, pattern, replacement))
            << "seed " << seed << " text " << Show(text) << " pattern " << Show(pattern)
            << " replacement " << Show(replacement);
    }
}

TEST(ExpansionReferenceTest, FieldLookupMatchesTheModel) {
    for (unsigned seed = 1; seed <= RandomSeeds; ++seed) {
        Gen g(seed);
        const QStringList header = RandomHeader(g, Mix::Broad);
        const QString name = g.MixCase(g.Pick(Names));
        ASSERT_EQ(fieldIndexOf(name, header), model::fieldIndexOf(name, header))
            << "seed " << seed << " name " << Show(name) << " header " << Show(header);
    }
}

TEST(ExpansionReferenceTest, AppendOutputLineMatchesTheModel) {
    const QStringList outputs = {"", "a", "a\r", "a\n", "a\r\n", "\n", "\r\n\r\n"};
    const QStringList lines = {"", "x", "\r\n", "x\n"};
    for (const QString& output : outputs) {
        for (const QString& line : lines) {
            QString got = output;
            QString want = output;
            appendOutputLine(got, line);
            model::appendOutputLine(want, line);
            EXPECT_EQ(got, want) << "output " << Show(output) << " line " << Show(line);
        }
    }
}

// Template fields as the program finds them: analyzeTemplate over a random template whose
// placeholders are mostly header names in other letter case.
TEST(ExpansionReferenceTest, AnalyzedTemplatesMatchTheModel) {
    unsigned withFields = 0;
    for (unsigned seed = 1; seed <= RandomSeeds; ++seed) {
        Gen g(seed);
        model::Job job;
        job.sep = g.Pick(Separators);
        job.prefixSuffix = g.Pick(Marks);
        job.fieldNames = RandomHeader(g, Mix::Broad);
        job.templateText = RandomTemplate(g, job.prefixSuffix, job.fieldNames, Mix::Broad);
        try {
            analyzeTemplate(job.templateText, job.prefixSuffix, job.fieldNames, job.templateFields);
        } catch (const TemplateError&) {
            continue;
        }
        if (!job.templateFields.isEmpty())
            ++withFields;
        RandomRows(g, job.options);
        CompareJob(g, job, seed, "analyzed template", Mix::Broad);
        if (HasFailure())
            return;
    }
    // The generator has to give analyzeTemplate templates it accepts and that hold placeholders,
    // or this test checks next to nothing.
    EXPECT_GT(withFields, RandomSeeds / 10);
}

// Template fields straight from a random list: names the header lacks, duplicates and case
// variants in any order, and templates that hold placeholders of names not in the list.
void CompareRandomFieldLists(Mix mix, const std::vector<QString>& marks, const char* route) {
    for (unsigned seed = 1; seed <= RandomSeeds; ++seed) {
        Gen g(seed);
        model::Job job;
        job.sep = g.Pick(Separators);
        job.prefixSuffix = g.Pick(marks);
        job.fieldNames = RandomHeader(g, mix);
        for (int i = g.Below(6); i > 0; --i)
            job.templateFields.append(
                g.Chance(70) ? g.MixCase(job.fieldNames[g.Below(job.fieldNames.size())])
                             : g.Pick(NamePool(mix)));
        QStringList placed = job.templateFields;
        placed.append(g.Pick(NamePool(mix)));
        job.templateText = RandomTemplate(g, job.prefixSuffix, placed, mix);
        RandomRows(g, job.options);
        CompareJob(g, job, seed, route, mix);
        if (testing::Test::HasFailure())
            return;
    }
}

TEST(ExpansionReferenceTest, RandomFieldListsMatchTheModel) {
    CompareRandomFieldLists(Mix::Broad, Marks, "random field list");
}

// Marks of different characters, so that a value holding only some of them is taken as plain.
TEST(ExpansionReferenceTest, PlaceholdersAcrossValueBordersMatchTheModel) {
    CompareRandomFieldLists(Mix::Borders, {"#!", "!#@", "<%", "$"}, "across borders");
}

// Marks made of what escaping and NULL put in (\\, u, &, ;, digits, L): an escaped value may
// form a placeholder that the record's line does not hold.
TEST(ExpansionReferenceTest, EscapedValuesMatchTheModel) {
    CompareRandomFieldLists(Mix::Borders, {"u", "&", "\\", ";", "#3", "ll"}, "escape marks");
}

/**
 * A job for Mix::Values: a broad header, a template the shortcut may take, random rows; false
 * when the template is refused.
 */
bool PlainJob(Gen& g, model::Job& job) {
    job.sep = g.Pick(Separators);
    job.prefixSuffix = g.Pick(Marks);
    job.fieldNames = RandomHeader(g, Mix::Broad);
    job.templateText = PlainTemplate(g, job.prefixSuffix, job.fieldNames);
    try {
        analyzeTemplate(job.templateText, job.prefixSuffix, job.fieldNames, job.templateFields);
    } catch (const TemplateError&) {
        return false;
    }
    RandomRows(g, job.options);
    return true;
}

// Values that hold marks, pieces of them and whole placeholders, in templates the shortcut takes:
// only a value that really forms a later placeholder may change the block.
TEST(ExpansionReferenceTest, ValuesHoldingMarksMatchTheModel) {
    const long before = Utf8Records;
    for (unsigned seed = 1; seed <= RandomSeeds; ++seed) {
        Gen g(seed);
        model::Job job;
        if (!PlainJob(g, job))
            continue;
        CompareJob(g, job, seed, "values holding marks", Mix::Values);
        if (HasFailure())
            return;
    }
    // Most of these records are plain enough for the byte path.
    EXPECT_GT(Utf8Records - before, long(RandomSeeds));
}

// Values of a few kilobytes, whose matches of the find texts run across the ends of the pieces in
// which the byte path streams them.
TEST(ExpansionReferenceTest, LongValuesMatchTheModel) {
    const long before = Utf8Records;
    for (unsigned seed = 1; seed <= RandomSeeds / 50; ++seed) {
        Gen g(seed);
        model::Job job;
        if (!PlainJob(g, job))
            continue;
        ValueRepeat = 20 + g.Below(80);
        try {
            CompareJob(g, job, seed, "long values", Mix::Values);
        } catch (const RecordTooLargeError&) {
            // Copies of a value that hold a placeholder the template uses often.
        }
        ValueRepeat = 1;
        if (HasFailure())
            return;
    }
    EXPECT_GT(Utf8Records - before, long(RandomSeeds / 100));
}

// Long find texts (searched with a prefix table) built from few letters, so that partial matches
// overlap; letters that fold beyond ASCII (é/É, ß, ı and ſ to I and S).
TEST(ExpansionReferenceTest, LongPatternsMatchTheModel) {
    const std::vector<QString> letters = {"a", "A", "b", "é", "É", "ı", "I", "i", "ſ", "s"};
    for (unsigned seed = 1; seed <= RandomSeeds; ++seed) {
        Gen g(seed);
        QString text;
        for (int i = g.Below(200); i > 0; --i)
            text += letters[g.Below(g.Chance(50) ? 3 : int(letters.size()))];
        QString pattern;
        if (g.Chance(60) && text.size() > 30) {
            const int from = g.Below(text.size() - 25);
            pattern = g.MixCase(text.mid(from, 25 + g.Below(text.size() - from - 24)));
        } else {
            for (int i = 20 + g.Below(40); i > 0; --i)
                pattern += letters[g.Below(3)];
        }
        const QString replacement = RandomText(g, 2);
        ASSERT_EQ(replacedAll(text, pattern, replacement),
                  model::ReplaceAll(text, pattern, replacement))
            << "seed " << seed << " text " << Show(text) << " pattern " << Show(pattern);
    }
}

// Many placeholders with names of several lengths and cases, some used twice, values that hold
// other placeholders: the template's preparation has to find the same matches as the steps.
TEST(ExpansionReferenceTest, ManyPlaceholdersMatchTheModel) {
    for (unsigned seed = 1; seed <= RandomSeeds / 50; ++seed) {
        Gen g(seed);
        model::Job job;
        job.sep = u';';
        job.prefixSuffix = g.Pick(Marks);
        for (int i = 1 + g.Below(60); i > 0; --i)
            job.fieldNames.append(QStringLiteral("F%1").arg(g.Below(40)) +
                                  (g.Chance(20) ? QStringLiteral("é") : QString()));
        job.templateText = PlainTemplate(g, job.prefixSuffix, job.fieldNames);
        // Now and then a stray piece of a mark between them, which the shortcut has to refuse.
        const int stray = g.Chance(30) ? 10 : 0;
        for (int i = g.Below(80); i > 0; --i)
            job.templateText +=
                (g.Chance(stray) ? MarkPiece(g, job.prefixSuffix) : QStringLiteral(", ")) +
                Placeholder(g, job.prefixSuffix, job.fieldNames[g.Below(job.fieldNames.size())]);
        try {
            analyzeTemplate(job.templateText, job.prefixSuffix, job.fieldNames, job.templateFields);
        } catch (const TemplateError&) {
            continue;
        }
        RandomRows(g, job.options);
        CompareJob(g, job, seed, "many placeholders", Mix::Marks);
        if (HasFailure())
            return;
    }
}

/** What follows the field in an opening mark: a comparison, or nothing now and then. */
QString Comparison(Gen& g) {
    static const std::vector<QString> ops = {"=", "!=", "<", "<=", ">", ">="};
    switch (g.Choose({20, 50, 15, 15})) {
    case 0:
        return QString();
    case 1:
        return g.Pick(ops) + g.Pick(Compared);
    case 2:
        return u'~' + g.Pick(Expressions);
    default: {
        QStringList items;
        for (int i = g.Below(3); i >= 0; --i)
            items.append(g.Pick(Compared));
        return QStringLiteral(" in(") + items.join(u',') + u')';
    }
    }
}

/**
 * A template with conditional pieces, nested up to `depth`, over lines that are often left
 * empty or blank by them: texts, blanks, line breaks, placeholders and pieces of `names`; with
 * `compare`, pieces that compare and pieces with an else.
 */
QString PieceTemplate(Gen& g, const QString& ps, const QStringList& names, int depth = 0,
                      bool compare = false) {
    static const std::vector<QString> texts = {"x", "--", "'", "é", "ı", " ", "\t", "  "};
    QString t;
    for (int i = g.Below(5); i >= 0; --i) {
        const QString& name = names[g.Below(names.size())];
        switch (g.Choose({20, 25, 20, 5, depth < 3 ? 30 : 0})) {
        case 0:
            t += g.Pick(texts);
            break;
        case 1:
            t += g.Chance(80) ? QStringLiteral("\r\n") : QStringLiteral("\n");
            break;
        case 2:
            t += Placeholder(g, ps, name);
            break;
        case 3:
            t += ps + ps; // an empty placeholder, which stays as it is
            break;
        default: {
            const QString field =
                g.Chance(20) ? QStringLiteral("#%1").arg(1 + names.indexOf(name)) : name;
            t += ps + (g.Chance(50) ? u'?' : u'!') + g.MixCase(field) +
                 (compare ? Comparison(g) : QString()) + ps +
                 PieceTemplate(g, ps, names, depth + 1, compare);
            if (compare && g.Chance(40))
                t += ps + u':' + g.MixCase(field) + ps +
                     PieceTemplate(g, ps, names, depth + 1, compare);
            t += ps + u'/' + g.MixCase(field) + ps;
        }
        }
    }
    return t;
}

// Pieces kept and left out as the record's values say, the lines they leave empty or blank
// dropped, and the records they leave no line at all writing nothing, on every path.
TEST(ExpansionReferenceTest, ConditionalPiecesMatchTheModel) {
    unsigned nothing = 0;
    for (unsigned seed = 1; seed <= RandomSeeds; ++seed) {
        Gen g(seed);
        model::Job job;
        job.sep = g.Pick(Separators);
        job.prefixSuffix = g.Pick(Marks);
        job.fieldNames = RandomHeader(g, Mix::Borders);
        job.fieldNames.removeDuplicates();
        job.templateText = PieceTemplate(g, job.prefixSuffix, job.fieldNames);
        try {
            analyzeTemplate(job.templateText, job.prefixSuffix, job.fieldNames, job.templateFields);
        } catch (const TemplateError&) {
            continue;
        }
        RandomRows(g, job.options);
        QStringList kept;
        if (!model::ResolvePieces(job, {}, kept))
            ++nothing;
        CompareJob(g, job, seed, "conditional pieces", Mix::Broad);
        if (HasFailure())
            return;
    }
    // Records that write nothing have to come up, or the rule for them goes unchecked.
    EXPECT_GT(nothing, RandomSeeds / 20);
}

// Pieces that compare (as numbers, by code points, by expressions, with lists) and pieces with
// an else, over values near their right sides, on every path; the model tests each value its
// own way.
TEST(ExpansionReferenceTest, ComparisonsAndElseMatchTheModel) {
    unsigned nothing = 0;
    for (unsigned seed = 1; seed <= RandomSeeds; ++seed) {
        Gen g(seed);
        model::Job job;
        job.sep = g.Pick(Separators);
        job.prefixSuffix = g.Pick(std::vector<QString>{"@@", "%%%", "#!"});
        job.fieldNames = RandomHeader(g, Mix::Borders);
        job.fieldNames.removeDuplicates();
        job.templateText = PieceTemplate(g, job.prefixSuffix, job.fieldNames, 0, true);
        try {
            analyzeTemplate(job.templateText, job.prefixSuffix, job.fieldNames, job.templateFields);
        } catch (const TemplateError& e) {
            ADD_FAILURE() << "seed " << seed << " refused " << int(e.kind) << " " << Show(e.name)
                          << "\n"
                          << Show(job);
            return;
        }
        RandomRows(g, job.options);
        QStringList kept;
        if (!model::ResolvePieces(job, {}, kept))
            ++nothing;
        CompareJob(g, job, seed, "comparisons and else", Mix::Compared);
        if (HasFailure())
            return;
    }
    // Records that write nothing come up here too, though else branches make them rarer.
    EXPECT_GT(nothing, RandomSeeds / 40);
}

// ---------------------------------------------------------------------------------------------
// Hand-checked blocks; each runs through both the model and the engine.

struct HandCase {
    const char* what;
    QString prefixSuffix;
    QString templateText;
    QStringList fieldNames;
    QStringList templateFields;
    QString line;
    QString block;
    bool doubleQuotes = true;
    ReplaceRow row2{};
    ValueEscape escape = ValueEscape::None;
    bool emptyAsNull = false;
};

void PrintTo(const HandCase& c, std::ostream* os) {
    *os << c.what;
}

class ExpansionReferenceHandTest : public testing::TestWithParam<HandCase> {};

TEST_P(ExpansionReferenceHandTest, ModelAndEngineGiveTheBlock) {
    const HandCase& c = GetParam();
    model::Job job{QChar(u';'),  c.prefixSuffix,   c.templateText,
                   c.fieldNames, c.templateFields, ExpansionOptions{}};
    job.options.doubleQuotes = c.doubleQuotes;
    job.options.rows[1] = c.row2;
    job.options.escape = c.escape;
    job.options.emptyAsNull = c.emptyAsNull;
    const QString want = c.block + QStringLiteral("\r\n");

    QString fromModel;
    model::expandRecord(job, c.line, fromModel);
    EXPECT_EQ(fromModel, want) << c.what;

    RecordExpander expander(job.sep, job.prefixSuffix, job.templateText, job.fieldNames,
                            job.templateFields, job.options);
    QString fromEngine;
    expander.expandRecord(c.line, fromEngine);
    EXPECT_EQ(fromEngine, want) << c.what;
}

const QStringList IdName = {"ID", "NAME"};
const QString Insert = QStringLiteral("(@@ID@@, '@@NAME@@')");

INSTANTIATE_TEST_SUITE_P(
    Blocks, ExpansionReferenceHandTest,
    testing::Values(
        HandCase{"quote doubled", "@@", Insert, IdName, IdName, "7;O'Brien", "(7, 'O''Brien')"},
        HandCase{"'NULL' row", "@@", Insert, IdName, IdName, "8;NULL", "(8, NULL)"},
        HandCase{"short record", "@@", Insert, IdName, IdName, "7", "(7, '')"},
        HandCase{"empty record", "@@", Insert, IdName, IdName, "", "(, '')"},
        HandCase{"extra value", "@@", Insert, IdName, IdName, "1;a;extra", "(1, 'a')"},
        HandCase{"marks in any case", "xx", "xxIDxx+XXIDXX", {"ID"}, {"ID"}, "5", "5+5"},
        HandCase{"first entry takes every case",
                 "@@",
                 "@@id@@ @@ID@@",
                 {"ID"},
                 {"id", "ID"},
                 "5",
                 "5 5"},
        HandCase{"value holding a later placeholder",
                 "@@",
                 "@@A@@|@@B@@",
                 {"A", "B"},
                 {"A", "B"},
                 "@@b@@;z",
                 "z|z"},
        HandCase{"value holding an earlier placeholder",
                 "@@",
                 "@@A@@|@@B@@",
                 {"A", "B"},
                 {"A", "B"},
                 "y;@@A@@",
                 "y|@@A@@"},
        HandCase{"template quotes left alone", "@@", "'@@A@@'", {"A"}, {"A"}, "it's", "'it''s'"},
        HandCase{"no doubling when off", "@@", "'@@A@@'", {"A"}, {"A"}, "it's", "'it's'", false},
        HandCase{"row across a value border",
                 "@@",
                 "@@A@@@@B@@",
                 {"A", "B"},
                 {"A", "B"},
                 "x;y",
                 "Z",
                 true,
                 ReplaceRow{true, "xy", "Z"}},
        HandCase{"row over template text",
                 "$",
                 "ab$A$ab",
                 {"A"},
                 {"A"},
                 "q",
                 "-q-",
                 true,
                 ReplaceRow{true, "AB", "-"}},
        HandCase{"value completes a placeholder's closing mark",
                 "#!",
                 "#!A##!B#!",
                 {"A", "B"},
                 {"B", "A"},
                 "1;!x",
                 "1x"},
        HandCase{
            "value opens a placeholder", "#!", "#!B#!!A#!", {"A", "B"}, {"B", "A"}, "1;x#", "x1"},
        HandCase{"empty value joins a placeholder",
                 "#!",
                 "#!A##!B#!!",
                 {"A", "B"},
                 {"B", "A"},
                 "1;",
                 "1"},
        HandCase{
            "accented placeholder in other case", "@@", "@@é@@ @@É@@", {"é"}, {"é"}, "v", "v v"},
        HandCase{"empty values as NULL, quoted and bare",
                 "@@",
                 Insert,
                 IdName,
                 IdName,
                 ";",
                 "(NULL, NULL)",
                 true,
                 {},
                 ValueEscape::None,
                 true},
        HandCase{"a missing value is empty too",
                 "@@",
                 Insert,
                 IdName,
                 IdName,
                 "7",
                 "(7, NULL)",
                 true,
                 {},
                 ValueEscape::None,
                 true},
        HandCase{"escaped after the quote doubling",
                 "@@",
                 "'@@A@@'",
                 {"A"},
                 {"A"},
                 "it's <b>",
                 "'it&#39;&#39;s &lt;b&gt;'",
                 true,
                 {},
                 ValueEscape::Html},
        HandCase{"escaping forms a placeholder the line lacks",
                 "u",
                 "uAu|u0001\\u",
                 {"A", "0001\\"},
                 {"A", "0001\\"},
                 QStringLiteral("\x01\x01;z"),
                 "\\z0001|z",
                 true,
                 {},
                 ValueEscape::C}));

} // namespace
