// SPDX-License-Identifier: MIT
// Loops over the fields: what they make of a header and its records, their faults, and the byte
// path and the workers against the text route with loops in the template.

#include "codegen/generation_run.h"
#include "core/app_error.h"
#include "core/editor_lines.h"
#include "core/file_output.h"
#include "core/text_file.h"

#include "codegen/run_helpers.h"
#include "core/temp_dir.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// One row of a table: a template and the whole text that runOn must give for it, either the code
// of every record or, where a fault is due, a message led by "!". The tests below walk such tables
// and print the template with a mismatch, so a failing row can be told from its neighbours.
struct Case {
    const char* templ;
    const char* want;
};

TEST(FieldLoopsTest, ALoopRepeatsItsTextForTheChosenFields) {
    // The record leaves Mail empty, which shows three ways an empty value can come out: as nothing
    // when plain, as NULL through sql, and as "-" through default(-). The quote in O'Hara comes
    // out doubled.
    const char* data = "ID;Name;Mail\r\n1;O'Hara;\r\n";
    // The choosing filters work on names or positions: except(#1, mail) drops ID by its position
    // and Mail in spite of its case, so only Name is left. With only(Mail,ID) the list sets the
    // order, yet .pos stays the position in the header, hence "Mail:03/ID:01". Choosing no field
    // at all is no fault and gives no text.
    const Case cases[] = {
        {"@@*@@[@@.pos@@ @@.name@@=@@.value@@]@@/*@@", "[1 ID=1][2 Name=O''Hara][3 Mail=]\r\n"},
        {"(@@*|sep(, )@@@@.name|ident@@@@/*@@) (@@*|sep(, )@@@@.value|sql@@@@/*@@)",
         "(\"ID\", \"Name\", \"Mail\") (1, 'O''Hara', NULL)\r\n"},
        {"@@*|except(ID)|sep(,)@@@@.name|lower@@@@/*@@", "name,mail\r\n"},
        {"@@*|except(#1, mail)|sep(,)@@@@.name@@@@/*@@", "Name\r\n"},
        {"@@*|except(ID,)|sep(,)@@@@.name@@@@/*@@", "Name,Mail\r\n"},
        {"@@*|only(Mail,ID)|sep(/)@@@@.name@@:@@.pos|zfill(2)@@@@/*@@", "Mail:03/ID:01\r\n"},
        {"@@*|only(ID)|except(ID)@@x@@/*@@|", "|\r\n"},
        // A separator keeps its commas and blanks; a backslash takes ")" as it is.
        {"@@*|sep( \\), )@@@@.pos@@@@/*@@", "1 ), 2 ), 3\r\n"},
        // Inside, a placeholder of a field and the value's filters work as anywhere.
        {"@@*|except(ID)@@<@@ID@@:@@.value|upper|default(-)@@>@@/*@@", "<1:O''HARA><1:->\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runOn(c.templ, data), QString::fromUtf8(c.want)) << c.templ;
}

TEST(FieldLoopsTest, PiecesInAndAroundALoop) {
    // Record 1 lacks B, record 2 lacks A and B, and record 3 has all three, so an empty repeat
    // turns up at the end of a loop, twice in a row, and not at all.
    const char* data = "ID;A;B\r\n1;x;\r\n2;;\r\n3;y;z\r\n";
    // An else text makes a repeat count as filled: with sep(+), record 1 has x for A and "_" for
    // the empty B, giving "x+_". In the row that tests .value=x, record 1 gives "X" for A and the
    // name of the empty B, record 2 gives "A,B", and record 3 matches neither piece in any repeat,
    // so it leaves no line in the code.
    const Case cases[] = {
        // A repeat that its pieces leave empty takes no separator: none left over at either end.
        {"{@@*|sep(, )@@@@?.value@@\"@@.name@@\": \"@@.value|json@@\"@@/.value@@@@/*@@}",
         "{\"ID\": \"1\", \"A\": \"x\"}\r\n{\"ID\": \"2\"}\r\n{\"ID\": \"3\", \"A\": \"y\", \"B\": "
         "\"z\"}\r\n"},
        {"@@*|except(ID)|sep(+)@@@@?.value@@@@.value@@@@:.value@@_@@/.value@@@@/*@@",
         "x+_\r\n_+_\r\ny+z\r\n"},
        {"@@*|sep(,)@@@@?.value=x@@X@@/.value@@@@!.value@@@@.name@@@@/.value@@@@/*@@",
         "X,B\r\nA,B\r\n"},
        // A loop inside a piece, and a piece of another field inside a loop.
        {"@@?B@@@@*|except(ID)|sep(,)@@@@.value@@@@/*@@@@:B@@none@@/B@@",
         "none\r\nnone\r\ny,z\r\n"},
        {"@@*|only(A,B)|sep(;)@@@@?ID=2@@-@@:ID@@@@.value@@@@/ID@@@@/*@@", "x;\r\n-;-\r\ny;z\r\n"},
        // Lines that hold only a loop's marks go; the separator goes before the repeat's break.
        {"(\r\n@@*|sep(,)@@\r\n  @@.name@@ TEXT\r\n  @@/*@@\r\n);",
         "(\r\n  ID TEXT,\r\n  A TEXT,\r\n  B TEXT\r\n);\r\n(\r\n  ID TEXT,\r\n  A TEXT,\r\n  B "
         "TEXT\r\n);\r\n(\r\n  ID TEXT,\r\n  A TEXT,\r\n  B TEXT\r\n);\r\n"},
        {"{\r\n@@*|sep(,)@@@@?.value@@\r\n  \"@@.name@@\": 1@@/.value@@@@/*@@\r\n}",
         "{\r\n  \"ID\": 1,\r\n  \"A\": 1\r\n}\r\n{\r\n  \"ID\": 1\r\n}\r\n{\r\n  \"ID\": 1,\r\n  "
         "\"A\": 1,\r\n  \"B\": 1\r\n}\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runOn(c.templ, data), QString::fromUtf8(c.want)) << c.templ;
}

TEST(FieldLoopsTest, HeaderNamesKeepTheirMeaning) {
    // Fields named like a loop's marks are those fields; names that are no plain words and
    // names given twice are their own fields in a loop all the same.
    EXPECT_EQ(runOn("@@*@@<@@/*@@>", "*;/*\r\n1;2\r\n"), QStringLiteral("1<2>\r\n"));
    // The four names are chosen to be mistaken: one holds the filter mark, one looks like a
    // position, and two differ only in case. Each must still come with its own value, 1 to 4.
    EXPECT_EQ(runOn("@@*|sep(,)@@@@.name@@=@@.value@@@@/*@@", "a|b;#1;X;x\r\n1;2;3;4\r\n"),
              QStringLiteral("a|b=1,#1=2,X=3,x=4\r\n"));
    // The header's own .value field wins inside the loop too: both repeats give its value 2, hence
    // "22", where the loop's meaning would give "12".
    EXPECT_EQ(runOn("@@*@@@@.value@@@@/*@@ @@.value@@", "A;.value\r\n1;2\r\n"),
              QStringLiteral("22 2\r\n"));
}

TEST(FieldLoopsTest, LoopFaultsNameTheirPlaceholder) {
    const Case cases[] = {
        {"x\r\n@@*@@@@*@@@@/*@@@@/*@@", "!Template: line 2: Error: the loop @@*@@ is inside "
                                        "another loop (a loop cannot hold a loop)"},
        {"@@*@@ x", "!Template: line 1: Error: conditional piece @@*@@ is not closed"},
        {"\r\n@@/*@@", "!Template: line 2: Error: @@/*@@ closes no open conditional piece "
                       "(pieces must nest)"},
        {"@@*|butnot(ID)@@@@/*@@",
         "!Template: line 1: Error: unknown filter or wrong arguments in placeholder "
         "@@*|butnot(ID)@@"},
        {"@@*|excpt(ID)@@@@/*@@", "!Template: line 1: Error: unknown filter or wrong arguments "
                                  "in placeholder @@*|excpt(ID)@@ (did you mean except?)"},
        {"@@*|except(Q)@@@@/*@@", "!Template: line 1: Error: field name within template not "
                                  "available in CSV data: \r\n Q \r\n (maybe also caused by "
                                  "wrong CSV separator) The fields of the header: ID, N"},
        {"@@*@@\r\n@@.value|uper@@@@/*@@",
         "!Template: line 2: Error: unknown filter or wrong "
         "arguments in placeholder @@.value|uper@@ (did you mean upper?)"},
        {"@@*@@\r\n\r\n@@.name|uper@@@@/*@@",
         "!Template: line 3: Error: unknown filter or wrong "
         "arguments in placeholder @@.name|uper@@ (did you mean upper?)"},
        {"@@.value@@", "!Template: line 1: Error: field name within template not available in "
                       "CSV data: \r\n .value \r\n (maybe also caused by wrong CSV separator) The "
                       "fields of the header: ID, N"},
        {"@@*@@\r\n@@?.value@@@@/*@@", "!Template: line 2: Error: conditional piece @@?.value@@ "
                                       "is not closed"},
        {"@@*|sep(@)@@@@/*@@", "!Template: line 1: Error: @@*|sep(@)@@ would put in \"@\", "
                               "which holds a character of the prefix/suffix"},
        {"@@*@@@@.name@@@@/*@@", "!Template: line 1: Error: @@.name@@ would put in \"@x\", which "
                                 "holds a character of the prefix/suffix"},
        {"@@*@@\r\n@@N|uper@@@@/*@@", "!Template: line 2: Error: unknown filter or wrong "
                                      "arguments in placeholder @@N|uper@@ (did you mean upper?)"},
    };
    for (const Case& c : cases) {
        // The row whose fault is a field name holding "@" needs a header with such a name. The
        // test for ".name@@" picks out that row alone, since in ".name|uper@@" a filter follows
        // the name, and that row keeps the header ID;N its message does not depend on.
        const char* data =
            QByteArrayView(c.templ).contains(".name@@") ? "@x\r\n1\r\n" : "ID;N\r\n1;a\r\n";
        EXPECT_EQ(runOn(c.templ, data), QString::fromUtf8(c.want)) << c.templ;
    }
    // A loop that would make the template huge is refused before any record.
    QByteArray header = "F0";
    // With F0 this makes 2000 fields. A body of 20000 characters repeated for each comes to
    // 40,000,000, above the 33,554,432 the message states, while the template as written stays
    // small.
    for (int i = 1; i < 2000; ++i)
        header += ";F" + QByteArray::number(i);
    const QString huge =
        QStringLiteral("x\r\n@@*@@") + QString(20000, u'x') + QStringLiteral("@@/*@@");
    EXPECT_EQ(runOn(semicolonRun(huge), (header + "\r\n1\r\n").constData()),
              QStringLiteral("!Template: line 2: Error: the loop @@*@@ would make the template "
                             "longer than 33554432 characters"));
    // Without a header there are no names to go over.
    RunSettings s = semicolonRun(QStringLiteral("@@*@@x@@/*@@"));
    // The same semicolon data could be read with a header, so the refusal here comes from this
    // setting alone.
    s.noHeader = true;
    EXPECT_EQ(runOn(s, "a;b\r\n"),
              QStringLiteral("!Template: line 1: Error: the loop @@*@@ goes over the header's "
                             "fields, but the first line is a record (no header)"));
}

// Random files through loops: the byte path, on this thread and on workers, gives the text
// route's code, errors included.
TEST(FieldLoopsTest, RandomFilesGiveTheSameCodeOnEveryPath) {
    // Semicolons and line breaks are listed more than once so that random picks make more fields
    // and records. Others are values that look like placeholders, a stray quote, and a lone \xE9,
    // which is not well-formed UTF-8, beside sequences that are.
    const std::vector<QByteArray> atoms = {
        "a",      "Z",       "'",     "\"",       ";",    ";",        ";",
        "\r\n",   "\r\n",    "\n",    " ",        "@@",   "@@ID@@",   "@@.value@@",
        "@@?N@@", "1.234,5", "08123", "\xC3\xA9", "\xE9", "\xC4\xB1", "\xE2\x80\xA9",
        "<&>",    ""};
    // The templates name only ID and N besides the loop's own fields, and each file begins with
    // the header ID;N;X, so no round is spent on an unknown field name.
    const std::vector<const char*> templates = {
        "INSERT INTO t (@@*|sep(, )@@@@.name|ident@@@@/*@@) VALUES "
        "(@@*|sep(, )@@@@.value|sql@@@@/*@@);",
        "{@@*|sep(, )@@@@?.value@@\"@@.name|json@@\": \"@@.value|json@@\"@@/.value@@@@/*@@}",
        "UPDATE t SET @@*|except(ID)|sep(, )@@@@.name@@ = @@.value|trim|upper|sql@@@@/*@@ WHERE "
        "ID = @@ID|sql@@;",
        "@@*|only(N,ID)@@\r\n@@?.value~^[a-z]@@lo @@.value@@@@:.value@@-@@/.value@@\r\n@@/*@@",
        "@@?ID@@@@*|except(#1)|sep(|)@@@@.value|html@@@@/*@@@@/ID@@ @@N@@",
    };
    TempDir dir;
    // The fixed seed gives the same rounds in every run, so a round number from a failure can be
    // reached again. Adding or removing a draw anywhere changes all the rounds after it.
    std::mt19937 rng(39);
    // Gives 0 to n - 1, so n must be above 0.
    const auto below = [&](int n) { return int(rng() % unsigned(n)); };
    for (int round = 0; round < 800; ++round) {
        QByteArray bytes = below(2) ? "ID;N;X\r\n" : "ID;N;X\n";
        for (int i = below(40); i > 0; --i)
            bytes += atoms[std::size_t(below(int(atoms.size())))];
        const QString path = dir.write(QStringLiteral("r.csv"), bytes);
        RunSettings s =
            semicolonRun(QString::fromUtf8(templates[std::size_t(below(int(templates.size())))]));
        s.standardCsv = below(2);
        s.lineEnds = below(3) == 0 ? LineEnds::Lf : LineEnds::CrLf;
        s.expansion.doubleQuotes = below(4) != 0;
        s.expansion.emptyAsNull = below(3) == 0;
        if (below(2))
            s.expansion.rows[1] = ReplaceRow{true, QStringLiteral("a"), QStringLiteral("<A>")};

        // Reads the file afresh on each call and takes s by reference, so the tuning set just
        // before the call is the one used. It returns what had reached the output even when the
        // run throws, which makes the code before an error part of the comparison. The error stays
        // empty when the run goes through.
        const auto run = [&](QString& error) {
            QByteArray code;
            // Appends to the code of the enclosing call, which outlives it; finish has nothing to
            // do because write holds nothing back.
            struct Collect : ByteOutput {
                QByteArray& code;
                explicit Collect(QByteArray& c) : code(c) {}
                void write(QByteArrayView b) override { code += b; }
                void finish() override {}
            } out(code);
            Utf8CodeSink sink(out);
            FileLines input(path);
            GenerationResult result;
            try {
                runGeneration(s, input, sink, result);
            } catch (const AppError& e) {
                error = e.message();
            }
            return code;
        };
        QString textError;
        // The text route goes first, as its code and its error are what both other paths are held
        // to.
        s.tuning = textRoute();
        const QByteArray want = run(textError);
        for (const bool threads : {false, true}) {
            // The default tuning runs the byte path on this thread; the other takes a random size
            // from 1 to 40, so that the borders between the workers' shares fall in different
            // places.
            s.tuning = threads ? threadedRuns(1 + below(40)) : RunTuning();
            QString error;
            const QByteArray got = run(error);
            // A difference in the code ends the test at once and prints the template, the file and
            // both results, which is all that is needed to repeat the case by hand.
            ASSERT_TRUE(got == want) << round << (threads ? " threads" : "") << "\n"
                                     << s.templateText.toStdString() << "\n--\n"
                                     << bytes.toStdString() << "\n--\n"
                                     << got.toStdString() << "\n--\n"
                                     << want.toStdString();
            EXPECT_EQ(error, textError) << round;
        }
    }
}

} // namespace
