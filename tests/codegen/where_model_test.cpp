// SPDX-License-Identifier: MIT
// The records a run takes, against a small model of the condition written from its rules: over
// random headers, records and conditions, every route takes the records the model takes and
// writes their code byte for byte.

#include "codegen/expansion_model.h"
#include "codegen/generation_run.h"
#include "core/app_error.h"
#include "core/file_output.h"
#include "csv/line_source.h"

#include "codegen/run_helpers.h"
#include "core/temp_dir.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

/** A filter the model does itself: upper, lower, trim, left(N), right(N), default(TEXT). */
struct Filter {
    QString name;
    QString arg; // unescaped; none for upper, lower and trim
};

/**
 * A condition as it was meant when it was written: its field as written (a name in any case of
 * a to z, or #N), its filters, its operator ("" for a test of emptiness, "in" for a list) and its
 * operands with their escapes undone. A faulty one is written so that it cannot be read.
 */
struct Meant {
    bool negated = false;
    QString field;
    std::vector<Filter> filters;
    QString op;
    QStringList operands;
    bool faulty = false;
};

QString applyFilter(const Filter& f, const QString& value) {
    if (f.name == QLatin1String("upper"))
        return value.toUpper();
    if (f.name == QLatin1String("lower"))
        return value.toLower();
    if (f.name == QLatin1String("trim"))
        return value.trimmed();
    if (f.name == QLatin1String("default"))
        return value.isEmpty() ? f.arg : value;
    // left and right count characters, not UTF-16 units.
    const QList<uint> points = value.toUcs4();
    const qsizetype n = std::min<qsizetype>(f.arg.toInt(), points.size());
    const QList<uint> kept = f.name == QLatin1String("left") ? points.first(n) : points.last(n);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.data()), kept.size());
}

bool holds(const Meant& c, QString value) {
    for (const Filter& f : c.filters)
        value = applyFilter(f, value);
    if (c.op.isEmpty())
        return !value.isEmpty();
    if (c.op == QLatin1String("="))
        return value == c.operands[0];
    if (c.op == QLatin1String("!="))
        return value != c.operands[0];
    if (c.op == QLatin1String("in"))
        return c.operands.contains(value);
    if (c.op == QLatin1String("~"))
        return QRegularExpression(c.operands[0]).match(value).hasMatch();
    const int order = model::compareValues(value, c.operands[0]);
    return c.op == QLatin1String("<")    ? order < 0
           : c.op == QLatin1String("<=") ? order <= 0
           : c.op == QLatin1String(">")  ? order > 0
                                         : order >= 0;
}

/** What the model makes of a condition against a header: the column it tests and how. */
struct Resolved {
    bool readable = false;
    qsizetype column = -1;
    Meant test; // negated, filters, operator and operands
};

/** The column of a field written NAME or #N; -1 for none. Without a header, any #N. */
qsizetype columnOf(const QString& field, const QStringList& header, bool noHeader) {
    if (!noHeader)
        return model::fieldColumn(field, header);
    static const QRegularExpression position(QStringLiteral("^#[1-9][0-9]*$"));
    return position.match(field).hasMatch() ? field.mid(1).toLongLong() - 1 : -1;
}

/**
 * The condition `text` is the name of a piece's opening mark after its "?" (or, with a leading
 * "!", its "!"). A header field named like the whole mark, or like what follows its ? or !, is
 * tested for a value; any other text is read as it was meant.
 */
Resolved resolve(const QString& text, const Meant& meant, const QStringList& header,
                 bool noHeader) {
    Resolved r;
    const QString mark = text.startsWith(u'!') ? text : QStringLiteral("?") + text;
    const QStringList names = noHeader ? QStringList() : header;
    if (const qsizetype whole = model::fieldIndexOf(mark, names); whole >= 0) {
        r.readable = true;
        r.column = whole;
        return r;
    }
    r.test.negated = mark[0] == u'!';
    if (const qsizetype named = model::fieldIndexOf(mark.mid(1), names); named >= 0) {
        r.readable = true;
        r.column = named;
        return r;
    }
    r.column = columnOf(meant.field, header, noHeader);
    if (meant.faulty || r.column < 0)
        return r;
    if (meant.op == QLatin1String("~") && !QRegularExpression(meant.operands[0]).isValid())
        return r;
    r.test.filters = meant.filters;
    r.test.op = meant.op;
    r.test.operands = meant.operands;
    r.readable = true;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Random headers, records and conditions.

class Gen {
public:
    explicit Gen(unsigned seed) : m_rng(seed) {}
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T> const T& pick(const std::vector<T>& items) {
        return items[std::size_t(below(int(items.size())))];
    }

private:
    std::mt19937 m_rng;
};

// Names that a condition can write (in any case of a to z), and names that hold an operator, a
// bar or a leading "!" or "?", which only their position or the whole condition names.
const std::vector<QString> Names = {"ID", "NAME", "name", "AGE",    "É",  "é",  "x y",
                                    "A",  "B",    "A=1",  "B|trim", "!B", "?A", "C in(1)"};

bool nameHoldsAnOperator(const QString& name) {
    return name.contains(u'|') || name.contains(u'=') || name.contains(u'<') ||
           name.contains(u'>') || name.contains(u'~') || name.contains(QStringLiteral(" in(")) ||
           name.startsWith(u'!');
}

// Numbers, texts that nearly are (no digit before the point, an exponent, blanks, a comma,
// digits beyond ASCII), empty values, letters beyond ASCII and operator characters.
const std::vector<QString> Values = {"0",
                                     "1",
                                     "-1",
                                     "+1",
                                     "-0",
                                     "007",
                                     "7",
                                     "10",
                                     "010",
                                     "9.5",
                                     "0.50",
                                     "0.5",
                                     "-12.5",
                                     "100",
                                     "99999999999999999999",
                                     "99999999999999999998",
                                     "123456789012345678901234.5",
                                     "1.",
                                     ".5",
                                     "1e3",
                                     " 1",
                                     "1 ",
                                     "1,5",
                                     "--1",
                                     "+",
                                     "-",
                                     "\u0661",
                                     "1.2.3",
                                     "\u00BD",
                                     "",
                                     "",
                                     "",
                                     "a",
                                     "A",
                                     "b",
                                     "Cd",
                                     "cd",
                                     "\u00E9",
                                     "\u00C9",
                                     "\u00DF",
                                     "\u0131",
                                     "\U00010400",
                                     "\uFFFD",
                                     "Z\u00FCrich",
                                     "a b",
                                     "  pad  ",
                                     "\t",
                                     "\u00A0x\u00A0",
                                     "=",
                                     "<",
                                     "~x",
                                     "!",
                                     ",",
                                     ")",
                                     "\\",
                                     "n/a",
                                     "x|y"};

const std::vector<QString> Expressions = {
    "^a",  "b$",  "[\u00E9\U00010400]", "^$",     "(?i)cd", "\\d", "^-?\\d+$",
    "^.$", "\\s", "\u00E9|\u00DC",      "(?!a).", "x\\|y",  "(",   "[a"};

const std::vector<QString> DefaultTexts = {"",   "n/a",    "=",  "<5", "a,b", "x)y",
                                           "\\", "\u00E9", "10", " ",  "~!",  "x|y"};

QString escaped(const QString& text, const QString& special, Gen& g) {
    QString out;
    for (QChar c : text)
        out += (special.contains(c) || g.chance(5) ? QStringLiteral("\\") : QString()) + c;
    return out;
}

/** A condition over `header` (mostly by position when it is no header), written into `text`. */
Meant randomCondition(Gen& g, const QStringList& header, bool noHeader, QString& text) {
    Meant m;
    m.negated = g.chance(25);
    const int column = g.below(int(header.size()));
    if (g.chance(3))
        m.field = QStringLiteral("NOPE");
    else if (g.chance(3))
        m.field = QStringLiteral("#%1").arg(header.size() + 1);
    else if (g.chance(noHeader ? 90 : 25) || nameHoldsAnOperator(header[column]))
        m.field = QStringLiteral("#%1").arg(column + 1);
    else
        m.field = g.chance(50) ? header[column].toLower() : header[column];
    text = (m.negated ? QStringLiteral("!") : QString()) + m.field;
    // The whole name of a field, operators and all, now and then.
    if (g.chance(5)) {
        text = (m.negated ? QStringLiteral("!") : QString()) + header[column];
        m.field = QStringLiteral("NOPE");
        return m;
    }
    for (int i = g.chance(30) ? 1 + g.below(2) : 0; i > 0; --i) {
        static const std::vector<QString> names = {"upper", "lower", "trim",
                                                   "left",  "right", "default"};
        Filter f{g.pick(names), QString()};
        text += QStringLiteral("|") + f.name;
        if (f.name == QLatin1String("left") || f.name == QLatin1String("right")) {
            f.arg = QString::number(g.below(4));
            text += QStringLiteral("(") + f.arg + QStringLiteral(")");
        } else if (f.name == QLatin1String("default")) {
            f.arg = g.pick(DefaultTexts);
            text += QStringLiteral("(") + escaped(f.arg, QStringLiteral(",)\\"), g) +
                    QStringLiteral(")");
        }
        m.filters.push_back(f);
    }
    switch (g.below(10)) {
    case 0:
        break;
    case 1:
    case 2: {
        m.op = QStringLiteral("in");
        for (int i = g.below(3); i >= 0; --i)
            m.operands.append(g.pick(Values));
        QStringList items;
        for (const QString& item : m.operands)
            items.append(escaped(item, QStringLiteral(",)\\"), g));
        text += QStringLiteral(" in(") + items.join(u',') + QStringLiteral(")");
        break;
    }
    case 3:
        m.op = QStringLiteral("~");
        m.operands = {g.pick(Expressions)};
        text += QStringLiteral("~") + m.operands[0]; // an expression keeps its backslashes
        break;
    case 4:
        if (g.chance(50)) {
            // Forms that cannot be read: operators that are none, lists not closed at the end,
            // a filter that is none or without its number.
            static const std::vector<QString> faults = {
                "==1", "<>1", "=>1", "=!1", " in(a,b", " in(a)b", "|nope", "|left(x)=1"};
            text += g.pick(faults);
            m.faulty = true;
            break;
        }
        [[fallthrough]];
    default: {
        static const std::vector<QString> ops = {"=", "!=", "<", "<=", ">", ">="};
        m.op = g.pick(ops);
        m.operands = {g.pick(Values)};
        // A right side that begins with an operator's character needs a backslash before it.
        QString right = escaped(m.operands[0], QStringLiteral("\\"), g);
        if (!right.startsWith(u'\\') && !right.isEmpty() &&
            QStringLiteral("=!<>~").contains(right[0]))
            right.prepend(u'\\');
        text += m.op + right;
    }
    }
    return m;
}

class Collected : public ByteOutput {
public:
    void write(QByteArrayView bytes) override { code += bytes; }
    void finish() override {}
    QByteArray code;
};

std::string shown(const QByteArray& bytes) {
    std::string out;
    for (char c : bytes)
        out += c == '\r'   ? std::string("\\r")
               : c == '\n' ? std::string("\\n\n")
                           : std::string(1, c);
    return out;
}

} // namespace

// Conditions of every kind over numbers, near-numbers, empty values and letters beyond ASCII,
// fields by name and by position (with a header and without), records shorter and longer than
// the header: the text route, the byte path and the workers each take the model's records and
// write their code, and a condition that cannot be read stops the run before anything is written.
TEST(WhereModelTest, EveryRouteTakesTheRecordsTheModelTakes) {
    TempDir dir;
    int split = 0;
    int unreadable = 0;
    constexpr unsigned Seeds = 800;
    for (unsigned seed = 1; seed <= Seeds; ++seed) {
        Gen g(seed);
        QStringList header;
        for (int i = 1 + g.below(4); i > 0; --i)
            header.append(g.pick(Names));
        const bool noHeader = g.chance(15);
        QString where;
        const Meant meant = randomCondition(g, header, noHeader, where);
        const Resolved model = resolve(where, meant, header, noHeader);

        // Every value comes back in the code, so the records taken are seen whole.
        QString templateText;
        for (qsizetype k = 1; k <= header.size(); ++k)
            templateText += (k > 1 ? QStringLiteral("|@@#") : QStringLiteral("@@#")) +
                            QString::number(k) + QStringLiteral("@@");
        const QByteArray end = g.chance(50) ? "\r\n" : "\n";
        // The header's line first: without a header, a record too.
        std::vector<QStringList> lines = {header};
        for (int r = g.below(16); r >= 0; --r) {
            QStringList values;
            if (lines.size() > 1 && g.chance(20)) {
                values = lines[std::size_t(1 + g.below(int(lines.size()) - 1))];
            } else {
                const int count =
                    g.chance(80) ? int(header.size()) : 1 + g.below(int(header.size()) + 1);
                // Values that equal the right side now and then, so that = and in hold too.
                for (int v = 0; v < count; ++v)
                    values.append(!meant.operands.isEmpty() && meant.op != QLatin1String("~") &&
                                          g.chance(25)
                                      ? meant.operands[g.below(int(meant.operands.size()))]
                                      : g.pick(Values));
            }
            lines.push_back(values);
        }
        QByteArray file;
        for (const QStringList& values : lines)
            file += values.join(u';').toUtf8() + end;
        QByteArray want;
        qint64 records = 0, taken = 0;
        for (std::size_t line = noHeader ? 0 : 1; line < lines.size(); ++line) {
            const QStringList& values = lines[line];
            ++records;
            // A record shorter than the header has empty values at its end.
            if (!model.readable ||
                holds(model.test, values.value(model.column)) == model.test.negated)
                continue;
            ++taken;
            QStringList echoed;
            for (qsizetype k = 0; k < header.size(); ++k)
                echoed.append(values.value(k));
            want += echoed.join(u'|').toUtf8() + end;
        }
        if (model.readable && taken > 0 && taken < records)
            ++split;
        if (!model.readable)
            ++unreadable;
        const QString path = dir.write(QStringLiteral("w.csv"), file);

        RunSettings s = semicolonRun(templateText);
        s.where = where;
        s.expansion.doubleQuotes = false;
        s.expansion.rows[0].enabled = false;
        s.lineEnds = end == "\n" ? LineEnds::Lf : LineEnds::CrLf;
        s.standardCsv = g.chance(30);
        s.noHeader = noHeader;
        const struct {
            const char* name;
            RunTuning tuning;
        } routes[] = {{"text route", textRoute()},
                      {"byte path", RunTuning()},
                      {"workers", threadedRuns(1 + g.below(40))}};
        for (const auto& route : routes) {
            s.tuning = route.tuning;
            FileLines input(path);
            Collected out;
            Utf8CodeSink sink(out);
            GenerationResult result;
            QString error;
            try {
                runGeneration(s, input, sink, result);
            } catch (const AppError& e) {
                error = e.message();
            }
            const std::string context = "seed " + std::to_string(seed) + ", " + route.name +
                                        ", --where «" + where.toStdString() + "»\nrecords:\n" +
                                        shown(file) + "\ncode:\n" + shown(out.code) + "\nmodel:\n" +
                                        shown(want) + "\nerror: " + error.toStdString();
            if (model.readable) {
                ASSERT_TRUE(error.isEmpty() && out.code == want) << context;
                ASSERT_EQ(result.records, records) << context;
                ASSERT_EQ(result.taken, taken) << context;
            } else {
                ASSERT_TRUE(error.startsWith(
                    QStringLiteral("Error in the condition of the records to take")))
                    << context;
                ASSERT_TRUE(out.code.isEmpty()) << context;
            }
        }
    }
    // Conditions that take some records and leave others, and some that cannot be read, have
    // to come up often, or the test checks little.
    EXPECT_GT(split, int(Seeds) / 4);
    EXPECT_GT(unreadable, int(Seeds) / 40);
}
