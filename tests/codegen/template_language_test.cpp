// SPDX-License-Identifier: MIT
// Filters, conditional pieces and fields by position: what they make of values and templates,
// their errors, and the byte path against the text route with them in the template.

#include "codegen/generation_run.h"
#include "codegen/messages.h"
#include "codegen/placeholders.h"
#include "codegen/value_chains.h"
#include "codegen/value_steps.h"
#include "core/app_error.h"
#include "core/editor_lines.h"
#include "core/file_output.h"
#include "core/text_file.h"

#include "codegen/run_helpers.h"
#include "core/temp_dir.h"
#include "qstring_printer.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace {

/** `value` through the filters of `spec` and the default run's steps of a slot. */
QString filtered(const char* spec, const QString& value, const ExpansionOptions& options = {}) {
    bool raw = false;
    QString fault;
    // A spec that cannot be parsed gives no chain and leaves the name of the faulty filter in
    // `fault`; "!bad " keeps such a result apart from an error raised by a value.
    const std::optional<ValueChain> filters = parseFilters(QString::fromUtf8(spec), raw, fault);
    if (!filters)
        return QStringLiteral("!bad ") + fault;
    std::array<QString, 2> buffers;
    try {
        // The buffers belong to this function, so the result is made into a QString of its own
        // before they go.
        return applyChain(valueChainFor(options, *filters, raw), value, buffers).toString();
    } catch (const ValueFilterError& e) {
        return QStringLiteral("!") + e.message();
    }
}

TEST(TemplateLanguageTest, EachFilterOnItsValues) {
    struct Case {
        const char* spec;
        const char* value;
        const char* want;
    };
    const Case cases[] = {
        {"upper", "Müller", "MÜLLER"},
        {"upper", "smith-42 z", "SMITH-42 Z"}, // ASCII
        {"upper", "ABC", "ABC"},
        {"lower", "ÄB", "äb"},
        {"lower", "Hello @Z", "hello @z"},
        {"trim|upper|sql", "  o'brien \t", "'O''BRIEN'"},
        {"trim|sql", " 42 ", "42"},
        {"sql|lower", "", "null"},
        {"trim", " \t a b \r\n", "a b"},
        {"default(n/a)", "", "n/a"},
        {"default(n/a)", "x", "x"},
        {"replace(a,bb)", "banana", "bbbnbbnbb"},
        {"replace(\\,,;)", "1,2", "1;2"},     // an escaped comma
        {"replace(\\),\\|)", "f(x)", "f(x|"}, // an escaped bracket and bar
        {"left(2)", "abc", "ab"},
        {"right(2)", "abc", "bc"},
        {"left(9)", "abc", "abc"},
        {"left(1)", "\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80"}, // beyond 16 bits
        {"right(1)", "x\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"pad(5)", "ab", "ab   "},
        {"pad(1)", "ab", "ab"},
        {"zfill(5)", "42", "00042"},
        {"zfill(5)", "-42", "-0042"},
        {"date(dd.MM.yyyy,yyyy-MM-dd)", "07.03.1984", "1984-03-07"},
        {"date(d.M.yyyy,dd/MM/yyyy)", "7.3.1984", "07/03/1984"},
        {"date(yyyy-MM-dd HH:mm,HH.mm)", "2024-03-31 02:30", "02.30"}, // a skipped local hour
        {"date(dd.MM.yyyy,yyyy-MM-dd)", "", ""},
        {"decimal", "1.234,5", "1234.5"},
        {"decimal", "1,234.5", "1234.5"},
        {"decimal", "-3,25", "-3.25"},
        {"decimal", "1.234.567", "1234567"},
        {"decimal", "12", "12"},
        {"sql", "", "NULL"},
        {"sql", "-12.5", "-12.5"},
        {"sql", "0", "0"},
        {"sql", "08123", "'08123'"},
        {"sql", "1e5", "'1e5'"},
        {"sql", "O'Brien", "'O''Brien'"}, // no global doubling on top
        {"decimal|sql", "1.234,5", "1234.5"},
        {"ident", "my \"t\"", "\"my \"\"t\"\"\""},
        {"ident(mysql)", "a`b", "`a``b`"},
        {"ident(mssql)", "a]b", "[a]]b]"},
        {"html", "<a href='x'>&", "&lt;a href=&#39;x&#39;&gt;&amp;"},
        {"xml", "'\"", "&apos;&quot;"},
        {"json", "a\"b\\\n", "a\\\"b\\\\\\n"},
        {"c", "it's\t", "it\\'s\\t"},
        {"url", "a b/ä", "a%20b%2F%C3%A4"},
        {"raw", "O'Brien", "O'Brien"},
        // Digests of the UTF-8, an empty value's too; the run's steps have nothing to change.
        {"md5", "ann", "7e0d7f8a5d96c24ffcc840f31bce72b2"},
        {"md5", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"sha1", "ann", "744cb9a9fb3d5583744ea3ece9b4d819d90bdee2"},
        {"sha256", "ann", "49915e0d7d4b402e3017d010bc1c0e83cac6c797d6c16e66340fe3268693a6a1"},
        {"sha256", "\xC3\xA4", "33e6d73fee82904c8d7afb78de1154d1e8dc2a0edb08120e63df5b9385c2d9cc"},
        {"trim|md5", " ann ", "7e0d7f8a5d96c24ffcc840f31bce72b2"},
        {"md5|upper", "ann", "7E0D7F8A5D96C24FFCC840F31BCE72B2"},
        {"uuid", "ann", "a6d09729-c069-51d0-9e49-8e1cbec1e42c"},
        {"uuid", "", "52be2367-fb65-585d-bee3-d9bd8c0cdc39"},
        {"uuid|sql", "ann", "'a6d09729-c069-51d0-9e49-8e1cbec1e42c'"},
        {"md5(x)", "x", "!bad md5"},
        {"uuid4(4)", "x", "!bad uuid4"},
        {"trim|upper|default(NONE)", "  ", "NONE"},
        {"upper", "O'x", "O''X"}, // a plain filter keeps the run's quote doubling
        {"date(dd.MM.yyyy,yyyy)", "32.01.2000",
         "!Error in line 0, field : the value \"32.01.2000\" does not match the date format "
         "\"dd.MM.yyyy\""},
        {"decimal", "12a", "!Error in line 0, field : the value \"12a\" is not a number"},
        {"decimal", "1,", "!Error in line 0, field : the value \"1,\" is not a number"},
        {"nosuch", "x", "!bad nosuch"},
        {"upper(1)", "x", "!bad upper"},
        {"left(x)", "x", "!bad left"},
        {"replace(a)", "x", "!bad replace"},
        {"date(a,b", "x", "!bad date"},
        {"ident(db2)", "x", "!bad ident"},
        // A dialect's quotes for names, and its rule for text.
        {"ident(oracle)", "x", "\"x\""},
        {"ident(sqlserver)", "x]", "[x]]]"},
        {"ident(mariadb)", "x", "`x`"},
        {"sql(,mysql)", "a\\'b", "'a\\\\''b'"},
        {"sql(text,sqlserver)", "ä", "N'ä'"},
        {"sql(boolean,oracle)", "yes", "1"},
        {"sql(date,oracle)", "2024-01-05", "DATE '2024-01-05'"},
        {"sql(timestamp,oracle)", "2024-01-05T10:00", "TIMESTAMP '2024-01-05 10:00:00'"},
        {"sql(text,db2)", "x", "!bad sql"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filtered(c.spec, QString::fromUtf8(c.value)), QString::fromUtf8(c.want))
            << c.spec << " on " << c.value;

    // The run's escaping and NULL: a target language takes the escaping's place, raw all steps.
    ExpansionOptions options;
    options.escape = ValueEscape::Html;
    options.emptyAsNull = true;
    EXPECT_EQ(filtered("upper", QStringLiteral("<'"), options), QStringLiteral("&lt;&#39;&#39;"));
    EXPECT_EQ(filtered("json", QStringLiteral("<'"), options), QStringLiteral("<'"));
    EXPECT_EQ(filtered("json", QString(), options), QStringLiteral("NULL"));
    EXPECT_EQ(filtered("raw", QString(), options), QString());
}

// uuid4 is the one value a run cannot give again: each slot of each record has a new
// version-4 UUID, on the text route and on the workers alike.
TEST(TemplateLanguageTest, RandomUuidsAreNewInEverySlot) {
    const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QByteArray records = "ID;N\n";
    for (int i = 0; i < 200; ++i)
        records += "1;same\n";
    TempDir dir;
    const QString path = dir.write(QStringLiteral("r.csv"), records);
    for (const RunTuning& tuning : {textRoute(), RunTuning(), threadedRuns(64)}) {
        RunSettings s = semicolonRun(QStringLiteral("@@ID|uuid4@@ @@N|uuid4@@"));
        s.tuning = tuning;
        FileLines input(path);
        TextCodeSink sink(OutputBefore::Empty);
        GenerationResult result;
        runGeneration(s, input, sink, result);
        QSet<QString> seen;
        const QStringList lines =
            sink.takeNewCode().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 200);
        for (const QString& line : lines) {
            const QStringList two = line.split(u' ');
            ASSERT_EQ(two.size(), 2) << line.toStdString();
            for (const QString& uuid : two) {
                EXPECT_TRUE(v4.match(uuid).hasMatch()) << uuid.toStdString();
                seen.insert(uuid);
            }
        }
        EXPECT_EQ(seen.size(), 400);
    }
}

TEST(TemplateLanguageTest, ConditionalPiecesKeepOrDropTextAndTheirLines) {
    const char* data = "ID;N;M\r\n1;a;\r\n2;;b\r\n";
    struct Case {
        const char* templ;
        const char* want;
    };
    const Case cases[] = {
        {"@@ID@@@@?N@@ n=@@N@@@@/N@@@@!N@@ none@@/N@@", "1 n=a\r\n2 none\r\n"},
        // Nested, over lines; a line left blank by a piece goes with its line break.
        {"{\r\n  \"id\": @@ID@@@@?N@@,\r\n  \"n\": \"@@N@@\"@@/N@@\r\n@@?M@@  \"m\": 1\r\n@@/M@@}",
         "{\r\n  \"id\": 1,\r\n  \"n\": \"a\"\r\n}\r\n{\r\n  \"id\": 2\r\n  \"m\": 1\r\n}\r\n"},
        {"a\r\n  @@?N@@\r\nN\r\n@@/N@@\r\nz", "a\r\nN\r\nz\r\na\r\nz\r\n"},
        // A record whose pieces leave it no line writes nothing, not even an empty line.
        {"@@?N@@[@@?M@@both@@/M@@@@!M@@n only@@/M@@]@@/N@@", "[n only]\r\n"},
        {"@@!M@@-- no m for @@ID@@@@/M@@", "-- no m for 1\r\n"},
        {"@@?M@@ m \r\n@@/M@@ \t@@?M@@@@/M@@", " m \r\n"},
        // A line that was empty in the template stays; the last line may go.
        {"x\r\n\r\ny\r\n@@?M@@m@@/M@@", "x\r\n\r\ny\r\nx\r\n\r\ny\r\nm\r\n"},
        {"\r\n@@?M@@m@@/M@@", "\r\n\r\nm\r\n"},
        // A line that a value leaves empty stays.
        {"@@?ID@@@@/ID@@@@N@@", "a\r\n\r\n"},
        // Positions name fields too.
        {"@@?#2@@@@#2|upper@@@@/#2@@@@!N@@-@@/#2@@", "A\r\n-\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runOn(c.templ, data), QString::fromUtf8(c.want)) << c.templ;
}

/** The values of V that a piece `@@?V<condition>@@[@@V@@]@@/V@@` keeps, each on a line. */
QString keptBy(const QString& condition, const char* values) {
    const QString templ = QStringLiteral("@@?V") + condition + QStringLiteral("@@[@@V@@]@@/V@@");
    return runOn(semicolonRun(templ), (QByteArray("V\r\n") + values).constData());
}

TEST(TemplateLanguageTest, ComparisonsKeepTheirPieceWhenTheyHold) {
    struct Case {
        const char* condition;
        const char* kept;
    };
    // Less and greater as numbers when both sides are numbers, digit by digit: no rounding
    // makes the 20-digit IDs equal, -0 is 0, a leading zero or a trailing one changes nothing.
    const char* numbers = "9\r\n10\r\n010\r\n1.50\r\n-0\r\n-2\r\n-10\r\n12345678901234567890\r\n"
                          "12345678901234567891\r\n";
    const Case numberCases[] = {
        {"<10", "[9]\r\n[1.50]\r\n[-0]\r\n[-2]\r\n[-10]\r\n"},
        {"<=10", "[9]\r\n[10]\r\n[010]\r\n[1.50]\r\n[-0]\r\n[-2]\r\n[-10]\r\n"},
        {">12345678901234567890", "[12345678901234567891]\r\n"},
        {">=12345678901234567891", "[12345678901234567891]\r\n"},
        {"<0", "[-2]\r\n[-10]\r\n"},
        {">=1.5", "[9]\r\n[10]\r\n[010]\r\n[1.50]\r\n[12345678901234567890]\r\n"
                  "[12345678901234567891]\r\n"},
        {"<-2.0", "[-10]\r\n"},
        // Equal compares the characters.
        {"=10", "[10]\r\n"},
    };
    for (const Case& c : numberCases)
        EXPECT_EQ(keptBy(QString::fromUtf8(c.condition), numbers), QString::fromUtf8(c.kept))
            << c.condition;

    // Otherwise by code points: U+1F600 comes after U+FFFD, though its UTF-16 does not.
    const char* texts = "\r\nabc\r\nAbc\r\nab\r\n\xC3\xA9\r\n\xF0\x9F\x98\x80\r\n\xEF\xBF\xBD\r\n"
                        "a,b\r\na b\r\nx)\r\n=x\r\n";
    const Case textCases[] = {
        {"<ab", "[]\r\n[Abc]\r\n[a,b]\r\n[a b]\r\n[=x]\r\n"},
        {">\xEF\xBF\xBD", "[\xF0\x9F\x98\x80]\r\n"},
        {">=\xC3\xA9", "[\xC3\xA9]\r\n[\xF0\x9F\x98\x80]\r\n[\xEF\xBF\xBD]\r\n"},
        {"=", "[]\r\n"},
        {"=a b", "[a b]\r\n"},
        {"!=abc|x", "[]\r\n[abc]\r\n[Abc]\r\n[ab]\r\n[\xC3\xA9]\r\n[\xF0\x9F\x98\x80]\r\n"
                    "[\xEF\xBF\xBD]\r\n[a,b]\r\n[a b]\r\n[x)]\r\n[=x]\r\n"},
        // The right side takes the escapes of filter arguments.
        {"=\\=x", "[=x]\r\n"},
        {" in(ab,a\\,b,x\\))", "[ab]\r\n[a,b]\r\n[x)]\r\n"},
        // A regular expression matches anywhere; anchors make it the whole value.
        {"~b", "[abc]\r\n[Abc]\r\n[ab]\r\n[a,b]\r\n[a b]\r\n"},
        {"~^ab$", "[ab]\r\n"},
        {"~(?i)^abc$", "[abc]\r\n[Abc]\r\n"},
        {"~^\\w\\W\\w$", "[a,b]\r\n[a b]\r\n"},
        // Filters before the operator act on the value compared, not on the value put in.
        {"|upper=ABC", "[abc]\r\n[Abc]\r\n"},
        {"|replace(\\,, )=a b", "[a,b]\r\n[a b]\r\n"},
        // Operator characters in filter arguments are theirs; at the right side's start, escaped.
        {"|replace(=,<)|left(1)=\\<", "[=x]\r\n"},
        {"|left(1)", "[abc]\r\n[Abc]\r\n[ab]\r\n[\xC3\xA9]\r\n[\xF0\x9F\x98\x80]\r\n"
                     "[\xEF\xBF\xBD]\r\n[a,b]\r\n[a b]\r\n[x)]\r\n[=x]\r\n"},
    };
    for (const Case& c : textCases)
        EXPECT_EQ(keptBy(QString::fromUtf8(c.condition), texts), QString::fromUtf8(c.kept))
            << c.condition;

    // ! keeps its text when the comparison fails; a filter's fault names the line and field.
    EXPECT_EQ(runOn("@@!V~b@@[@@V@@]@@/V@@", "V\r\nabc\r\nxy\r\n"), QStringLiteral("[xy]\r\n"));
    EXPECT_EQ(runOn("@@?V|decimal>1@@[@@V@@]@@/V@@", "V\r\n2\r\nx\r\n"),
              QStringLiteral("[2]\r\n!Error in line 3, field V: the value \"x\" is not a number"));
}

TEST(TemplateLanguageTest, ElseKeepsTheRestOfAPieceWhenItsTextIsLeftOut) {
    const char* data = "ID;S;N\r\n1;m;Ann\r\n2;f;Bo\r\n3;;\r\n";
    struct Case {
        const char* templ;
        const char* want;
    };
    const Case cases[] = {
        {"@@?S=m@@Dear Mr@@:S@@Dear Ms@@/S@@ @@N@@", "Dear Mr Ann\r\nDear Ms Bo\r\nDear Ms \r\n"},
        {"@@!N@@-@@:N@@@@N|upper@@@@/N@@", "ANN\r\nBO\r\n-\r\n"},
        // Nested, and by position; a line that an else mark leaves blank goes as the others do.
        {"@@?N@@@@?S=m@@M@@:S@@F@@/S@@@@:N@@?@@/N@@", "M\r\nF\r\n?\r\n"},
        {"@@?#2=m@@\r\nMr\r\n@@:S@@\r\nMs\r\n@@/S@@\r\n@@N@@",
         "Mr\r\nAnn\r\nMs\r\nBo\r\nMs\r\n\r\n"},
        // A record that no branch leaves a line writes nothing.
        {"@@?S=m@@@@:S@@-- @@ID@@ is no m@@/S@@", "-- 2 is no m\r\n-- 3 is no m\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runOn(c.templ, data), QString::fromUtf8(c.want)) << c.templ;
}

TEST(TemplateLanguageTest, TemplateFaultsNameThePlaceholder) {
    struct Case {
        const char* templ;
        const char* want;
    };
    // Each names the template's line of the faulty placeholder.
    const Case cases[] = {
        {"@@?N@@ x", "!Template: line 1: Error: conditional piece @@?N@@ is not closed"},
        {"@@?N@@\r\n@@?M@@ x @@/N@@@@/M@@",
         "!Template: line 2: Error: conditional piece @@?M@@ is not closed"},
        {"x\r\n\r\n @@/N@@",
         "!Template: line 3: Error: @@/N@@ closes no open conditional piece (pieces must nest)"},
        {"@@N|uper@@", "!Template: line 1: Error: unknown filter or wrong arguments in placeholder "
                       "@@N|uper@@ (did you mean upper?)"},
        {"a\rb\n@@N|left(-1)@@", "!Template: line 3: Error: unknown filter or wrong arguments in "
                                 "placeholder @@N|left(-1)@@"},
        {"@@ID@@\r\n@@#4@@",
         "!Template: line 2: Error: field name within template not available in CSV data: \r\n #4 "
         "\r\n (maybe also caused by wrong CSV separator) The fields of the header: ID, N, M"},
        {"@@?X@@@@/X@@",
         "!Template: line 1: Error: field name within template not available in "
         "CSV data: \r\n ?X \r\n (maybe also caused by wrong CSV separator) The fields of "
         "the header: ID, N, M"},
        {"x\r\n@@ID", "!Template: line 2: Error: field name not terminated by suffix @@;\r\nerror "
                      "location in template in/after this position:\r\nx\r\n@@ID"},
        {"x\r\n@@?N==1@@@@/N@@",
         "!Template: line 2: Error: unknown operator in placeholder @@?N==1@@ (the operators are "
         "=, !=, <, <=, >, >=, ~ and in(...))"},
        {"@@?N<>1@@@@/N@@", "!Template: line 1: Error: unknown operator in placeholder @@?N<>1@@ "
                            "(the operators are =, !=, <, <=, >, >=, ~ and in(...))"},
        {"@@?N in(a,b@@@@/N@@", "!Template: line 1: Error: the list in placeholder @@?N in(a,b@@ "
                                "is malformed (write in(A,B,C), the \")\" last)"},
        {"@@?N in(a)b@@@@/N@@", "!Template: line 1: Error: the list in placeholder @@?N in(a)b@@ "
                                "is malformed (write in(A,B,C), the \")\" last)"},
        {"@@?N|uper=1@@@@/N@@", "!Template: line 1: Error: unknown filter or wrong arguments in "
                                "placeholder @@?N|uper=1@@ (did you mean upper?)"},
        {"@@?Q=1@@@@/Q@@",
         "!Template: line 1: Error: field name within template not available in "
         "CSV data: \r\n ?Q=1 \r\n (maybe also caused by wrong CSV separator) The "
         "fields of the header: ID, N, M"},
        {"\r\n@@:N@@", "!Template: line 2: Error: @@:N@@ is no else of an open conditional piece "
                       "of its field (one else a piece)"},
        {"@@?N@@@@:N@@\r\n@@:N@@@@/N@@", "!Template: line 2: Error: @@:N@@ is no else of an open "
                                         "conditional piece of its field (one else a piece)"},
        {"@@?N@@@@?M@@@@:N@@@@/M@@@@/N@@",
         "!Template: line 1: Error: conditional piece @@?M@@ is not closed"},
        {"@@/N@@", "!Template: line 1: Error: @@/N@@ closes no open conditional piece (pieces must "
                   "nest)"},
        // A close name is offered, fields and filters alike, and the computed values too.
        {"x\r\n@@IDD|trim@@", "!Template: line 2: Error: field name within template not available "
                              "in CSV data: \r\n IDD|trim \r\n (maybe also caused by wrong CSV "
                              "separator) (did you mean ID?) The fields of the header: ID, N, M"},
        {"@@!#recrod>2@@@@/#record@@", "!Template: line 1: Error: field name within template not "
                                       "available in CSV data: \r\n !#recrod>2 \r\n (maybe also "
                                       "caused by wrong CSV separator) (did you mean #record?) The "
                                       "fields of the header: ID, N, M"},
        {"@@ID|trim|sha265@@", "!Template: line 1: Error: unknown filter or wrong arguments in "
                               "placeholder @@ID|trim|sha265@@ (did you mean sha256?)"},
        {"@@ID|nothing@@", "!Template: line 1: Error: unknown filter or wrong arguments in "
                           "placeholder @@ID|nothing@@"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runOn(c.templ, "ID;N;M\r\n1;a;b\r\n"), QString::fromUtf8(c.want)) << c.templ;

    // A regular expression Qt refuses is named before any record, with Qt's words for its fault.
    EXPECT_TRUE(runOn("x\r\n@@?N~a(b@@@@/N@@", "ID;N;M\r\n1;a;b\r\n")
                    .startsWith(QStringLiteral("!Template: line 2: Error: the regular expression "
                                               "in placeholder @@?N~a(b@@ is not valid: ")));

    // A date that does not fit names the line, the field, the value and the format.
    EXPECT_EQ(runOn("@@D|date(dd.MM.yyyy,yyyy-MM-dd)@@", "D\r\n01.02.2003\r\n2003-02-01\r\n"),
              QStringLiteral("2003-02-01\r\n!Error in line 3, field D: the value \"2003-02-01\" "
                             "does not match the date format \"dd.MM.yyyy\""));
}

TEST(TemplateLanguageTest, HeaderNamesKeepTheirMeaningAndValuesFormNoPieces) {
    // Header fields named like the new forms are those fields.
    EXPECT_EQ(runOn("<@@A|B@@><@@?X@@><@@/X@@><@@#1@@>", "A|B;?X;/X;#1\r\n1;2;3;4\r\n"),
              QStringLiteral("<1><2><3><4>\r\n"));
    EXPECT_EQ(runOn("<@@?X=1@@><@@:X@@><@@!A~b@@>", "?X=1;:X;!A~b;X\r\n1;2;3;4\r\n"),
              QStringLiteral("<1><2><3>\r\n"));
    // ?NAME with NAME a field tests that field, though NAME reads as a comparison too.
    EXPECT_EQ(runOn("@@?A=B@@[@@A@@]@@/A=B@@", "A;A=B\r\nB;\r\nC;x\r\n"),
              QStringLiteral("[C]\r\n"));
    // A value that holds a later placeholder is expanded by it, filters and all; a value that
    // holds a piece's mark is put in as it is, as pieces are resolved on the template alone.
    EXPECT_EQ(runOn("@@A@@ @@B|upper@@", "A;B\r\n@@B|upper@@;x\r\n@@?B@@y@@/B@@;\r\n"),
              QStringLiteral("X X\r\n@@?B@@y@@/B@@ \r\n"));
    // A piece's own text holds placeholders that take part like any other.
    EXPECT_EQ(runOn("@@?B@@@@A@@@@/B@@|@@B@@", "A;B\r\n@@B@@;z\r\n"), QStringLiteral("z|z\r\n"));
}

// The record's and the group's numbers count the records taken, from 1, whatever the path; the
// run's time is one instant for every record; a header field of such a name is that field.
TEST(TemplateLanguageTest, ComputedValuesNumberTheRecordsAndTellTheRunsTime) {
    const char* data = "ID;N\r\n7;a\r\n8;\r\n9;c\r\n";
    EXPECT_EQ(runOn("@@#record|zfill(3)@@ @@#RECORD@@/@@#group@@ @@ID@@", data),
              QStringLiteral("001 1/1 7\r\n002 2/2 8\r\n003 3/3 9\r\n"));
    // A record that its pieces leave without code still counts.
    EXPECT_EQ(runOn("@@?N@@@@#record@@:@@N@@@@/N@@@@?#record>2@@ last@@/#record@@", data),
              QStringLiteral("1:a\r\n3:c last\r\n"));
    RunSettings grouped = semicolonRun(QStringLiteral("@@#group@@.@@#record@@"));
    grouped.groups.size = QStringLiteral("2");
    grouped.groups.header = QStringLiteral("--");
    EXPECT_EQ(runOn(grouped, data), QStringLiteral("--\r\n1.1\r\n1.2\r\n--\r\n2.3\r\n"));
    EXPECT_EQ(runOn("@@#record@@ @@#now@@", "#record;#now\r\nx;y\r\n"), QStringLiteral("x y\r\n"));
    EXPECT_EQ(runOn("@@#records@@", data).section(u'!', 1, 1).left(8), QStringLiteral("Template"));

    // One instant, on every record, in its one format that date() reads.
    const QString now = runOn("@@#now@@|@@#now|date(yyyy-MM-dd HH:mm:ss,dd.MM.yyyy)@@", data);
    const QRegularExpression line(
        QStringLiteral(R"(^(\d{4})-(\d\d)-(\d\d) \d\d:\d\d:\d\d\|(\d\d)\.(\d\d)\.(\d{4})$)"));
    const QStringList lines = now.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << now.toStdString();
    for (const QString& l : lines) {
        EXPECT_EQ(l, lines.front());
        const QRegularExpressionMatch m = line.match(l);
        ASSERT_TRUE(m.hasMatch()) << l.toStdString();
        EXPECT_EQ(m.captured(1) + m.captured(2) + m.captured(3),
                  m.captured(6) + m.captured(5) + m.captured(4));
    }
}

// The numbers come out the same on the text route, the byte path and with workers asked for,
// over records of many lines too.
TEST(TemplateLanguageTest, RecordNumbersAreTheSameOnEveryPath) {
    QByteArray records = "ID;N\n";
    QByteArray want;
    for (int i = 1; i <= 3000; ++i) {
        records += QByteArray::number(i % 7) + (i % 5 ? ";x\n" : ";\"a\nb\"\n");
        want += QByteArray::number(i) + " " + QByteArray::number((i - 1) / 100 + 1) + "\r\n";
    }
    TempDir dir;
    const QString path = dir.write(QStringLiteral("r.csv"), records);
    for (const RunTuning& tuning : {textRoute(), RunTuning(), threadedRuns(64)}) {
        RunSettings s = semicolonRun(QStringLiteral("@@#record@@ @@#group@@"));
        s.standardCsv = true;
        s.groups.size = QStringLiteral("100");
        s.tuning = tuning;
        FileLines input(path);
        TextCodeSink sink(OutputBefore::Empty);
        GenerationResult result;
        runGeneration(s, input, sink, result);
        EXPECT_TRUE(sink.takeNewCode().toUtf8() == want);
    }
}

// lookup maps a value through a second file, named relative to the run's lookup folder: the
// first row of a key wins, a default stands in for a missing key, and without one the run stops
// naming the line, the field, the value and the file. A changed file is read again.
TEST(TemplateLanguageTest, LookupMapsValuesThroughASecondFile) {
    TempDir dir;
    dir.write(QStringLiteral("cc.csv"),
              "\xEF\xBB\xBF"
              "Code;Name;Note\r\nDE;Germany;x\r\nFR;France\r\nDE;Dup;\r\n\r\n"
              "\"A;B\";semi;\r\n");
    RunSettings s = semicolonRun(QString());
    s.expansion.lookupFolder = dir.path(QString());
    const auto run = [&](const char* templ, const char* data) {
        s.templateText = QString::fromUtf8(templ);
        return runOn(s, data);
    };
    const char* data = "ID;CC\r\n1;DE\r\n2;FR\r\n3;XX\r\n";
    EXPECT_EQ(run("@@ID@@=@@CC|lookup(cc.csv,CODE,name,?)|upper@@ @@CC|lookup(cc.csv,Code,Note,)@@",
                  data),
              QStringLiteral("1=GERMANY x\r\n2=FRANCE \r\n3=? \r\n"));
    EXPECT_EQ(run("@@CC|lookup(cc.csv,Code,Name)@@", "CC\r\n\"A;B\"\r\n"),
              QStringLiteral("semi\r\n"));
    EXPECT_EQ(run("@@?CC|lookup(cc.csv,Code,Name,)=France@@fr @@/CC@@@@ID@@", data),
              QStringLiteral("1\r\nfr 2\r\n3\r\n"));
    EXPECT_EQ(run("@@CC|lookup(cc.csv,Code,Name)@@", data),
              QStringLiteral("Germany\r\nFrance\r\n!Error in line 4, field CC: the value \"XX\" "
                             "is no key of the lookup file \"cc.csv\""));
    // An absolute name is taken as it is.
    s.templateText = QStringLiteral("@@CC|lookup(%1,Code,Name,-)@@").arg(dir.path("cc.csv"));
    EXPECT_EQ(runOn(s, data), QStringLiteral("Germany\r\nFrance\r\n-\r\n"));

    // The file's faults stop the run before the first record, naming it and the placeholder's
    // line, in a condition too.
    EXPECT_EQ(run("@@CC|lookup(none.csv,Code,Name)@@", data).section(u'(', 0, 0),
              QStringLiteral("!Template: line 1: Error: lookup file none.csv: no such file "));
    EXPECT_EQ(
        run("x\r\n@@?CC|lookup(cc.csv,Code,Capital)=1@@@@/CC@@", data),
        QStringLiteral("!Template: line 2: Error: lookup file cc.csv: no field Capital in its "
                       "first line (Code, Name, Note)"));
    EXPECT_EQ(run("@@CC|lookup(cc.csv,Code)@@", data).left(14), QStringLiteral("!Template: lin"));

    // Changed (another size): read again.
    dir.write(QStringLiteral("cc.csv"), "Code;Name\nDE;Deutschland\n");
    EXPECT_EQ(run("@@CC|lookup(cc.csv,Code,Name,-)@@", data),
              QStringLiteral("Deutschland\r\n-\r\n-\r\n"));
}

// A looked-up value is the same on the text route, the byte path and the workers.
TEST(TemplateLanguageTest, LookupsGiveTheSameCodeOnEveryPath) {
    TempDir dir;
    QByteArray codes = "K;V\n";
    QByteArray records = "ID;K\n";
    for (int i = 0; i < 500; ++i)
        codes += QByteArray::number(i) + ";v\xC3\xA4" + QByteArray::number(i * i) + "\n";
    for (int i = 0; i < 5000; ++i)
        records += QByteArray::number(i) + ";" + QByteArray::number(i % 600) + "\n";
    dir.write(QStringLiteral("k.csv"), codes);
    const QString path = dir.write(QStringLiteral("r.csv"), records);
    std::optional<QString> first;
    for (const RunTuning& tuning : {textRoute(), RunTuning(), threadedRuns(256)}) {
        RunSettings s =
            semicolonRun(QStringLiteral("@@ID@@ @@K|lookup(k.csv,K,V,none)|upper|sql@@ @@K@@"));
        s.expansion.lookupFolder = dir.path(QString());
        s.tuning = tuning;
        FileLines input(path);
        TextCodeSink sink(OutputBefore::Empty);
        GenerationResult result;
        runGeneration(s, input, sink, result);
        const QString code = sink.takeNewCode();
        if (!first) {
            first = code;
            EXPECT_TRUE(code.startsWith(QString::fromUtf8("0 'V\xC3\x84"
                                                          "0' 0\r\n1 'V\xC3\x84"
                                                          "1' 1\r\n")));
            EXPECT_TRUE(code.contains(QStringLiteral("\r\n599 'NONE' 599\r\n")));
        }
        EXPECT_TRUE(code == *first);
    }
}

TEST(TemplateLanguageTest, WithoutAHeaderTheFirstLineIsARecord) {
    RunSettings s = semicolonRun(QStringLiteral("@@#2@@-@@#1|upper@@@@?#3@@+@@#3@@@@/#3@@"));
    s.noHeader = true;
    EXPECT_EQ(runOn(s, "a;b\r\nc;d;e\r\n"), QStringLiteral("b-A\r\nd-C+e\r\n"));
    s.templateText = QStringLiteral("@@a@@");
    EXPECT_TRUE(runOn(s, "a;b\r\n")
                    .startsWith(QStringLiteral(
                        "!Template: line 1: Error: field name within template not available in "
                        "CSV data")));
}

// Random files through templates with filters and pieces: the byte path, on this thread and on
// workers, gives the text route's code, errors and the code before them included.
TEST(TemplateLanguageTest, RandomFilesGiveTheSameCodeOnEveryPath) {
    const std::vector<QByteArray> atoms = {"a",
                                           "Z",
                                           "'",
                                           "\"",
                                           ";",
                                           ";",
                                           ";",
                                           "\r\n",
                                           "\r\n",
                                           "\n",
                                           " ",
                                           "@@",
                                           "@@ID@@",
                                           "@@N|upper@@",
                                           "@@?N@@",
                                           "07.03.1984",
                                           "1.234,5",
                                           "08123",
                                           "-12.5",
                                           "\xC3\xA9",
                                           "\xE9",
                                           "\xC4\xB1",
                                           "\xE2\x80\xA9",
                                           "\xF0\x9F\x98\x80",
                                           "<&>",
                                           "x@y",
                                           "12"};
    const std::vector<const char*> templates = {
        "(@@ID|sql@@, @@N|trim|upper|sql@@)",
        "@@ID|trim|upper@@;@@N|sql@@;@@ID|default(n/a)|json@@",
        "{\"id\": @@ID|json@@@@?N@@,\r\n \"n\": \"@@N|json@@\"@@/N@@}",
        "@@?ID@@<td>@@ID|html@@</td>@@/ID@@@@!ID@@<td/>@@/ID@@\r\n@@N|raw@@ @@#2|left(3)@@",
        "@@N|replace(a,@@ID@@)@@ @@ID@@ @@N|url@@",
        "@@ID|date(dd.MM.yyyy,yyyy-MM-dd)@@ @@N|decimal|sql@@",
        "@@?N@@@@?ID@@@@N|zfill(6)@@@@/ID@@@@/N@@ @@ID|pad(4)|c@@|",
        "@@?ID=12@@twelve@@:ID@@@@ID|sql@@@@/ID@@ @@?N|upper in(A,Z,\\,,)@@az@@/N@@",
        "@@?ID<-12.5@@lt@@/ID@@@@?ID>=08123@@ge@@:ID@@@@?N~^[a-z]@@lo@@/N@@@@/ID@@\r\n"
        "@@!N>\xC3\xA9@@@@N@@@@:N@@big@@/N@@",
        "@@?ID|decimal>1@@@@ID@@ > 1@@:ID@@@@?N!=@@@@N|trim@@@@/N@@@@/ID@@",
        "@@#record|zfill(4)@@ @@#group@@ @@?#record>3@@more@@/#record@@ @@ID@@",
        "@@ID|md5@@ @@N|sha1|upper@@ @@N|trim|uuid|sql@@ @@ID|replace(a,\xC3\xA4)|sha256@@",
    };
    TempDir dir;
    std::mt19937 rng(25);
    const auto below = [&](int n) { return int(rng() % unsigned(n)); };
    for (int round = 0; round < 1500; ++round) {
        QByteArray bytes = below(2) ? "ID;N\r\n" : "ID;N\n";
        for (int i = below(40); i > 0; --i)
            bytes += atoms[std::size_t(below(int(atoms.size())))];
        const QString path = dir.write(QStringLiteral("r.csv"), bytes);
        RunSettings s =
            semicolonRun(QString::fromUtf8(templates[std::size_t(below(int(templates.size())))]));
        s.standardCsv = below(2);
        s.templateComment = below(2);
        s.lineEnds = below(3) == 0 ? LineEnds::Lf : LineEnds::CrLf;
        s.expansion.doubleQuotes = below(4) != 0;
        s.expansion.emptyLineAfter = below(4) == 0;
        if (below(2))
            s.expansion.rows[1] = ReplaceRow{true, QStringLiteral("a"), QStringLiteral("<A>")};
        s.expansion.escape = *valueEscapeAt(below(4));
        s.expansion.emptyAsNull = below(3) == 0;

        const auto run = [&](GenerationResult& result, QString& error) {
            QByteArray code;
            struct Collect : ByteOutput {
                QByteArray& code;
                explicit Collect(QByteArray& c) : code(c) {}
                void write(QByteArrayView b) override { code += b; }
                void finish() override {}
            } out(code);
            Utf8CodeSink sink(out);
            FileLines input(path);
            try {
                runGeneration(s, input, sink, result);
            } catch (const AppError& e) {
                error = e.message();
            }
            return code;
        };
        GenerationResult textResult;
        QString textError;
        s.tuning = textRoute();
        const QByteArray want = run(textResult, textError);
        for (const bool threads : {false, true}) {
            s.tuning = threads ? threadedRuns(1 + below(40)) : RunTuning();
            GenerationResult result;
            QString error;
            const QByteArray got = run(result, error);
            ASSERT_TRUE(got == want) << round << (threads ? " threads" : "") << "\n"
                                     << s.templateText.toStdString() << "\n--\n"
                                     << bytes.toStdString() << "\n--\n"
                                     << got.toStdString() << "\n--\n"
                                     << want.toStdString();
            EXPECT_EQ(error, textError) << round;
            EXPECT_EQ(result.records, textResult.records) << round;
        }
    }
}

} // namespace
