// SPDX-License-Identifier: MIT
// The one generation run: its sources, its sinks, the lists it leaves and how it ends.

#include "codegen/generation_run.h"
#include "core/app_error.h"
#include "core/editor_lines.h"
#include "core/text_file.h"
#include "csv/csv_record.h"

#include "codegen/run_helpers.h"
#include "core/temp_dir.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include <iterator>
#include <optional>
#include <random>

namespace {

RunSettings settingsFor(const char* templateText) {
    RunSettings s;
    s.separator = QLatin1Char(';');
    s.templateText = QString::fromUtf8(templateText);
    return s;
}

/** Runs into a text sink; returns the new code, or the error's text after "!". */
QString runText(const RunSettings& settings, RecordInput& source, GenerationResult& result,
                OutputBefore before = OutputBefore::Empty, const RunMessages& messages = {}) {
    TextCodeSink sink(before);
    try {
        runGeneration(settings, source, sink, result, messages);
    } catch (const AppError& e) {
        return (sink.begun() ? sink.takeNewCode() : QString()) + u'!' + e.message();
    }
    return sink.takeNewCode();
}

QStringList lines(const char* text) {
    return splitEditorLines(QString::fromUtf8(text));
}

TEST(GenerationRunTest, WorkedExampleAndTheListsItLeaves) {
    EditorLines source(lines("ID;NAME\n1;Ann\n2;O'Brien\n"));
    GenerationResult result;
    EXPECT_EQ(runText(settingsFor("INSERT INTO T VALUES (@@ID@@, '@@NAME@@');"), source, result),
              QStringLiteral("/* Template used:\r\nINSERT INTO T VALUES (@@ID@@, '@@NAME@@');\r\n"
                             "*/\r\n\r\nINSERT INTO T VALUES (1, 'Ann');\r\n"
                             "INSERT INTO T VALUES (2, 'O''Brien');\r\n"));
    EXPECT_EQ(result.fieldNames, (QStringList{"ID", "NAME"}));
    EXPECT_EQ(result.templateFields, (QStringList{"ID", "NAME"}));
    EXPECT_EQ(result.records, 2);
}

TEST(GenerationRunTest, OptionsAndAppending) {
    struct Case {
        const char* name;
        bool comment;
        bool clear;
        OutputBefore before;
        const char* code;
    };
    const Case cases[] = {
        {"no comment", false, true, OutputBefore::EndsInLine, "<1>\r\n"},
        {"append to nothing", false, false, OutputBefore::Empty, "<1>\r\n\r\n"},
        {"append after a break", false, false, OutputBefore::EndsWithLineBreak, "<1>\r\n\r\n"},
        {"append to a line", false, false, OutputBefore::EndsInLine, "\r\n<1>\r\n"},
        {"comment appended", true, false, OutputBefore::EndsInLine,
         // Joined on to a line, the comment's empty line merges with its end.
         "\r\n/* Template used:\r\n<@@A@@>\r\n*/\r\n<1>\r\n\r\n"},
    };
    for (const Case& c : cases) {
        RunSettings s = settingsFor("<@@A@@>");
        s.templateComment = c.comment;
        s.clearOutput = c.clear;
        EditorLines source(lines("A\n1"));
        GenerationResult result;
        EXPECT_EQ(runText(s, source, result, c.before), QString::fromUtf8(c.code)) << c.name;
    }
}

TEST(GenerationRunTest, StandardCsvRecordsTakeSeveralLines) {
    RunSettings s = settingsFor("<@@ID@@|@@NOTE@@>");
    s.standardCsv = true;
    s.templateComment = false;
    TempDir dir;
    EditorLines memo(lines("\"ID\";\"NOTE\"\n1;\"a;\"\"b\"\"\nc\"\n2;x\n"));
    // A value keeps the line break it was read with.
    FileLines file(dir.write(QStringLiteral("r.csv"), "ID;NOTE\n1;\"a;\"\"b\"\"\r\nc\"\n2;x\n"));
    for (LineSource* source : std::initializer_list<LineSource*>{&memo, &file}) {
        GenerationResult result;
        EXPECT_EQ(runText(s, *source, result), QStringLiteral("<1|a;\"b\"\r\nc>\r\n<2|x>\r\n"));
        EXPECT_EQ(result.fieldNames, (QStringList{"ID", "NOTE"}));
        EXPECT_EQ(result.records, 2);
    }

    // A quote still open at the end ends the run there, the code before it kept.
    EditorLines open(lines("ID;NOTE\n1;a\n2;\"open\n3;x\n"));
    GenerationResult result;
    EXPECT_EQ(runText(s, open, result),
              QStringLiteral("<1|a>\r\n!Unterminated quoted field in the record that starts on "
                             "line 3."));
    EditorLines header(lines("ID;\"NOTE\n1;a"));
    EXPECT_EQ(runText(s, header, result),
              QStringLiteral("!Unterminated quoted field in the record that starts on line 1."));
}

TEST(GenerationRunTest, ErrorsKeepWhatWasDoneBefore) {
    GenerationResult result;
    FailingLines failing("A;B", ";x");
    EXPECT_EQ(runText(settingsFor("@@A@@"), failing, result),
              QStringLiteral("/* Template used:\r\n@@A@@\r\n*/\r\n\r\n1\r\n2\r\n!I/O error 5"));

    // A template error stops the run before the output; the names before it are kept.
    RunMessages messages;
    messages.notAvailable = QStringLiteral("missing:%s%s%s");
    EditorLines source(lines("A;B\n1;2"));
    EXPECT_EQ(
        runText(settingsFor("@@B@@ @@C@@ @@A@@"), source, result, OutputBefore::Empty, messages),
        QStringLiteral("!Template: line 1: missing:\r\nC\r\n The fields of the header: A, B"));
    EXPECT_EQ(result.fieldNames, (QStringList{"A", "B"}));
    EXPECT_EQ(result.templateFields, QStringList{"B"});

    RunSettings noMarks = settingsFor("x");
    noMarks.prefixSuffix.clear();
    EXPECT_EQ(runText(noMarks, source, result),
              QStringLiteral("!Error: prefix/suffix for field value placeholders must be set!"));
}

TEST(GenerationRunTest, TemplateLanguageFaultsInTheRunsWords) {
    RunMessages messages;
    messages.dateNotInFormat = QStringLiteral("date %d %s %s %s");
    messages.notANumber = QStringLiteral("number %d %s %s");
    messages.unknownFilter = QStringLiteral("filter %s");
    messages.pieceNotClosed = QStringLiteral("open %s");
    messages.pieceCrossed = QStringLiteral("crossed %s");
    messages.templateLine = QStringLiteral("at %d: %s");
    const struct {
        const char* templ;
        const char* message;
        qsizetype at; // the placeholder's opening mark; -1: a value's fault
        const char* file = "";
    } cases[] = {
        {"@@A|date(yyyy,dd)@@", "date 2 A x yyyy", -1},
        {"@@A|decimal@@", "number 2 A x", -1},
        {"a\r\n@@A|no@@", "at 2: filter @@A|no@@", 3},
        {"@@?A@@ @@?B@@ @@/A@@", "at 1: open @@?B@@", 7},
        {"x\r\n\r\n @@/A@@", "at 3: crossed @@/A@@", 6},
        // A template from a file names the file and its line there (a job's template begins
        // further down its file).
        {"x\r\n\r\n @@/A@@", "in.quelbrix: line 7: crossed @@/A@@", 6, "in.quelbrix"},
        {"@@A|decimal@@", "number 2 A x", -1, "in.quelbrix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.templ);
        EditorLines source(lines("A;B\nx;1"));
        TextCodeSink sink;
        GenerationResult result;
        RunSettings settings = settingsFor(c.templ);
        settings.templateFile = QString::fromUtf8(c.file);
        settings.templateFirstLine = 5;
        if (settings.templateFile.isEmpty())
            settings.templateFirstLine = 1;
        try {
            runGeneration(settings, source, sink, result, messages);
            ADD_FAILURE() << "no error";
        } catch (const TemplateRunError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            EXPECT_EQ(e.at, c.at);
        } catch (const ValueFilterError& e) {
            // Still a value's fault, which the command line names its input for.
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            EXPECT_EQ(c.at, -1);
        }
    }
}

/** Collects the pieces; remembers whether the run finished them. */
class Pieces : public ByteOutput {
public:
    void write(QByteArrayView bytes) override { pieces.append(bytes.toByteArray()); }
    void finish() override { finished = true; }
    QList<QByteArray> pieces;
    bool finished = false;
};

/** Stops the run after `stopAt` records. */
class Stopper : public RunObserver {
public:
    explicit Stopper(qint64 stopAt) : m_stopAt(stopAt) {}
    qint64 interval() const override { return 2; }
    bool progress(const RunProgress& state) override {
        seen << state.records;
        return state.records < m_stopAt;
    }
    QList<qint64> seen;

private:
    qint64 m_stopAt;
};

TEST(GenerationRunTest, AnObserverSeesTheRunAndCanStopIt) {
    RunSettings s = settingsFor("@@A@@");
    s.templateComment = false;
    s.clearOutput = false;
    Pieces out;
    Utf8CodeSink sink(out);
    EditorLines source(lines("A\n1\n2\n3\n4\n5\n6"));
    GenerationResult result;
    Stopper stopper(4);
    runGeneration(s, source, sink, result, {}, &stopper);
    EXPECT_EQ(stopper.seen, (QList<qint64>{0, 2, 4}));
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.records, 4);
    // A stopped run is not a finished one: a file output would be dropped.
    EXPECT_FALSE(out.finished);
}

TEST(GenerationRunTest, Utf8OutputComesInWholeLinePiecesAsSaveCodeWritesThem) {
    TempDir dir;
    QByteArray csv = "ID;CITY\n";
    QByteArray expected = "/* Template used:\r\n<@@ID@@|@@CITY@@>\r\n*/\r\n\r\n";
    for (int i = 0; i < 120'000; ++i) {
        const QByteArray n = QByteArray::number(i);
        // A lone CR inside a value (LF file): the editor breaks the line there.
        const QByteArray city = i % 1000 == 7 ? "a\rb" : "Z\xC3\xBCrich \xE2\x82\xAC";
        csv += n + ';' + city + '\n';
        expected += '<' + n + '|' + (i % 1000 == 7 ? QByteArray("a\r\nb") : city) + ">\r\n";
    }
    FileLines input(dir.write(QStringLiteral("in.csv"), csv));
    Pieces out;
    Utf8CodeSink sink(out);
    GenerationResult result;
    runGeneration(settingsFor("<@@ID@@|@@CITY@@>"), input, sink, result);
    EXPECT_EQ(result.records, 120'000);
    EXPECT_TRUE(out.finished);
    ASSERT_GT(out.pieces.size(), 1);
    for (const QByteArray& piece : out.pieces) {
        EXPECT_TRUE(piece.endsWith("\r\n"));
        EXPECT_LT(piece.size(), 4 << 20);
    }
    EXPECT_TRUE(out.pieces.join() == expected);
}

TEST(GenerationRunTest, Utf8OutputWithLfLineEndsHasNoCrLeft) {
    // Every line break that would be saved as CR LF (template, comment, lone CR in a value,
    // empty line after records) comes out as LF; the output editor's text is the same either way.
    RunSettings s = settingsFor("a\r\n@@A@@");
    s.expansion.emptyLineAfter = true;
    for (const bool lf : {false, true}) {
        s.lineEnds = lf ? LineEnds::Lf : LineEnds::CrLf;
        Pieces out;
        Utf8CodeSink sink(out);
        EditorLines source({QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("3\r4")});
        GenerationResult result;
        runGeneration(s, source, sink, result);
        QByteArray want =
            "/* Template used:\r\na\r\n@@A@@\r\n*/\r\n\r\na\r\n1\r\n\r\na\r\n3\r\n4\r\n\r\n";
        if (lf)
            want.replace("\r\n", "\n");
        EXPECT_EQ(out.pieces.join(), want) << lf;

        TextCodeSink text;
        EditorLines again({QStringLiteral("A"), QStringLiteral("1")});
        runGeneration(s, again, text, result);
        EXPECT_TRUE(text.takeNewCode().contains(QStringLiteral("\r\n")));
    }
}

// A file's records go to UTF-8 code mostly without decoding; whichever way a record takes, the
// bytes are those of the text run saved as the editor saves them.
TEST(GenerationRunTest, FileRecordsGiveTheSameUtf8CodeAsTheirText) {
    TempDir dir;
    const QByteArray lf =
        "ID;NAME;MAIL\n1;O'Brien;o'brien@example.com\n2;null;\n3;Z\xFCrich;a@@b\n"
        "4;\xC3\x9F\xC4\xB1;@@ID@@\n5;a\rb;x\n6;\"q\";y\n7;\"two\nlines \"\"x\"\"\";\"\xE9;\nb\"\n";
    for (const QByteArray& bytes : {lf, QByteArray(lf).replace("\n", "\r\n")}) {
        const QString path = dir.write(QStringLiteral("in.csv"), bytes);
        struct Case {
            const char* templateText;
            bool standardCsv;
            LineEnds lineEnds;
        };
        for (const Case& c : {Case{"('@@ID@@', '@@NAME@@', '@@MAIL@@')", false, LineEnds::CrLf},
                              Case{"@@NAME@@\r\n@@MAIL@@ '@@ID@@'", false, LineEnds::CrLf},
                              Case{"@@NAME@@\r\n@@MAIL@@ '@@ID@@'", false, LineEnds::Lf},
                              Case{"('@@ID@@', '@@NAME@@', '@@MAIL@@')", true, LineEnds::CrLf},
                              Case{"('@@ID@@', '@@NAME@@', '@@MAIL@@')", true, LineEnds::Lf}}) {
            RunSettings s = settingsFor(c.templateText);
            s.standardCsv = c.standardCsv;
            s.lineEnds = c.lineEnds;
            s.expansion.rows[1] = ReplaceRow{true, QStringLiteral("B"), QStringLiteral("[b]")};
            FileLines textInput(path);
            GenerationResult textResult;
            const QString text = runText(tuned(s, textRoute()), textInput, textResult);
            FileLines input(path);
            Pieces out;
            Utf8CodeSink sink(out);
            GenerationResult result;
            runGeneration(s, input, sink, result);
            EXPECT_EQ(out.pieces.join(), withLineEnds(textAsEditorSaves(text), c.lineEnds).toUtf8())
                << c.templateText << (c.lineEnds == LineEnds::Lf ? " LF" : "");
            EXPECT_TRUE(out.finished);
        }
    }
}

// A record refused half-way through the file: the code of the records before it goes out, and
// nothing of it; the output is not finished, so a file would be dropped.
TEST(GenerationRunTest, AFailedRecordLeavesTheCodeOfTheRecordsBefore) {
    TempDir dir;
    const QString path =
        dir.write(QStringLiteral("in.csv"),
                  "A;B\n1;2\n3;4\n@@B@@@@B@@@@B@@@@B@@;" + QByteArray(40, 'x') + "\n5;6\n");
    RunSettings s = settingsFor("@@A@@,@@A@@,@@A@@,@@B@@");
    s.templateComment = false;
    s.expansion.codeLimit = 16;
    FileLines input(path);
    Pieces out;
    Utf8CodeSink sink(out);
    GenerationResult result;
    EXPECT_THROW(runGeneration(s, input, sink, result), RecordTooLargeError);
    EXPECT_EQ(out.pieces.join(), QByteArray("1,1,1,2\r\n3,3,3,4\r\n"));
    EXPECT_FALSE(out.finished);

    // Standard records: a quoted field still open at the end.
    s.standardCsv = true;
    FileLines open(dir.write(QStringLiteral("open.csv"), "A;B\r\n1;\"2\r\n2\"\r\n3;\"4\r\n"));
    Pieces openOut;
    Utf8CodeSink openSink(openOut);
    try {
        runGeneration(s, open, openSink, result);
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), unterminatedQuoteMessage(4));
    }
    EXPECT_EQ(openOut.pieces.join(), QByteArray("1,1,1,2\r\n2\r\n"));
    EXPECT_FALSE(openOut.finished);
}

/**
 * Separators the command line takes: the named ones and any single character, the double
 * quote, a space, a letter, a digit, a lone CR and characters beyond ASCII included.
 */
const char16_t AnySeparators[] = {u'\t', u';',  u',',  u'"',    u' ',    u'a',     u'7',
                                  u'@',  u'\'', u'\r', u'\xE9', u'\xA7', u'\x20AC'};

/** `sep` as a file may hold it: UTF-8, or the Windows-1252 byte when `ansi` and it has one. */
QByteArray separatorBytes(QChar sep, bool ansi) {
    if (ansi && sep.unicode() >= 0xA0 && sep.unicode() <= 0xFF)
        return QByteArray(1, char(sep.unicode()));
    if (ansi && sep == QChar(0x20AC))
        return "\x80";
    return QString(sep).toUtf8();
}

// Random files, read the plain and the standard way, with random separators and options: the
// UTF-8 code of a run (which takes the byte path where it can, on this thread or the workers)
// is the text run's code as the editor saves it, errors and the code before them included.
TEST(GenerationRunTest, RandomFilesGiveTheSameUtf8CodeAsTheirText) {
    // "|" stands for the separator.
    const std::vector<QByteArray> atoms = {"a",
                                           "Z",
                                           "'",
                                           "\"",
                                           "\"\"",
                                           "|",
                                           "|",
                                           "|",
                                           ";",
                                           ",",
                                           "\t",
                                           "\r\n",
                                           "\r\n",
                                           "\n",
                                           "\r",
                                           "@@",
                                           "@@ID@@",
                                           "@@N@@",
                                           "null",
                                           "'NULL'",
                                           "x@y",
                                           "\xC3\xA9",
                                           "\xE9",
                                           "\xC2\xA7",
                                           "\xA7",
                                           " ",
                                           "\xC4\xB1",
                                           "\xE2\x80\xA9",
                                           "12",
                                           "7",
                                           "\"a|b\"",
                                           "\"q\"\"\"",
                                           "\"\"|",
                                           "\"|\"",
                                           "\xF0\x9F\x98\x80",
                                           "\xC5\xBF",
                                           "\xEF\xB7\x90",
                                           "\xEF\xBB\xBF",
                                           "abcdefghij",
                                           "\xC3\xA9\xC3\xBC\xC3\xB6\xC3\xA4\xC3\xA9"};
    const std::vector<const char*> templates = {"('@@ID@@', '@@N@@')", "@@N@@\r\n-@@ID@@",
                                                "null @@ID@@ @@N@@@@N@@", "<@@N@@>"};
    TempDir dir;
    std::mt19937 rng(15);
    const auto below = [&](int n) { return int(rng() % unsigned(n)); };
    for (int round = 0; round < 2000; ++round) {
        const QChar sep(AnySeparators[below(int(std::size(AnySeparators)))]);
        QByteArray bytes = "ID" + separatorBytes(sep, below(2)) + (below(2) ? "N\r\n" : "N\n");
        for (int i = below(40); i > 0; --i) {
            const QByteArray& atom = atoms[std::size_t(below(int(atoms.size())))];
            for (char c : atom)
                bytes += c == '|' ? separatorBytes(sep, below(2)) : QByteArray(1, c);
        }
        // Now and then a Ctrl-Z, which ends the text, somewhere in the records.
        if (below(10) == 0)
            bytes.insert(bytes.size() - below(int(bytes.size()) / 2 + 1), '\x1A');
        const QString path = dir.write(QStringLiteral("r.csv"), bytes);
        RunSettings s = settingsFor(templates[std::size_t(below(int(templates.size())))]);
        s.separator = sep;
        s.standardCsv = below(2);
        s.templateComment = below(2);
        s.lineEnds = below(3) == 0 ? LineEnds::Lf : LineEnds::CrLf;
        s.expansion.doubleQuotes = below(4) != 0;
        s.expansion.emptyLineAfter = below(4) == 0;
        if (below(2))
            s.expansion.rows[1] = ReplaceRow{true, QStringLiteral("a"), QStringLiteral("<A>")};
        if (below(3) == 0)
            s.expansion.rows[2] = ReplaceRow{true, QStringLiteral("'\r\n"), QStringLiteral("")};
        else if (below(3) == 0)
            s.expansion.rows[2] = ReplaceRow{true, QStringLiteral("\u00C9"), QStringLiteral("<E>")};
        s.expansion.escape = *valueEscapeAt(below(4));
        s.expansion.emptyAsNull = below(3) == 0;
        // Now and then only some records are taken.
        const char* const wheres[] = {"N", "!N", "N in(a,Z,)", "ID~^a", "N|trim<7", "#2=12"};
        if (below(4) == 0)
            s.where = QString::fromUtf8(wheres[below(int(std::size(wheres)))]);

        // The same sink over the same file read as text only: the code as it was before bytes.
        const auto run = [&](LineSource& source, GenerationResult& result, QString& error) {
            Pieces out;
            Utf8CodeSink sink(out);
            try {
                runGeneration(s, source, sink, result);
            } catch (const AppError& e) {
                error = e.message();
            }
            return out.pieces.join();
        };
        FileLines textFile(path);
        GenerationResult textResult, result;
        QString textError, error;
        s.tuning = textRoute();
        const QByteArray want = run(textFile, textResult, textError);
        // The byte path in this thread, then with the records in batches on two workers.
        for (const bool threads : {false, true}) {
            s.tuning = threads ? threadedRuns(1 + below(40)) : RunTuning();
            FileLines input(path);
            result = {};
            error.clear();
            const QByteArray got = run(input, result, error);
            ASSERT_TRUE(got == want) << round << (threads ? " threads" : "") << " separator "
                                     << QString(sep).toStdString() << "\n"
                                     << bytes.toStdString() << "\n--\n"
                                     << got.toStdString() << "\n--\n"
                                     << want.toStdString();
            EXPECT_EQ(error, textError) << round;
            EXPECT_EQ(result.records, textResult.records) << round;
            EXPECT_EQ(result.taken, textResult.taken) << round;
        }
    }
}

/**
 * Numbered records as raw lines, for the template "@@A@@,@@A@@,@@A@@,@@B@@". Every 97th record
 * holds a placeholder of a later field (the text path); record `bigAt` makes much code of it;
 * a read error comes in place of record `failAt`.
 */
class NumberedLines : public LineSource {
public:
    explicit NumberedLines(int count, int failAt = 0, int bigAt = 0)
        : m_count(count), m_failAt(failAt), m_bigAt(bigAt) {}
    bool nextLine(QByteArrayView& bytes) override {
        if (m_next == 0) {
            m_line = "A;B";
        } else {
            if (m_next == m_failAt)
                throw FileError(QStringLiteral("I/O error 5"));
            if (m_next > m_count)
                return false;
            if (m_next == m_bigAt)
                m_line = "@@B@@@@B@@@@B@@@@B@@;" + QByteArray(40, 'x');
            else
                m_line =
                    (m_next % 97 == 0 ? QByteArray("@@B@@") : QByteArray::number(m_next)) + ";x";
        }
        ++m_next;
        bytes = m_line;
        return true;
    }
    QByteArrayView lineEnd() override { return "\r\n"; }
    qint64 done() const override { return m_next; }

    static QByteArray code(int from, int to) {
        QByteArray code;
        for (int i = from; i <= to; ++i) {
            const QByteArray a = i % 97 == 0 ? "x" : QByteArray::number(i);
            code += a + ',' + a + ',' + a + ",x\r\n";
        }
        return code;
    }

private:
    int m_count, m_failAt, m_bigAt;
    int m_next = 0; // 0: the header
    QByteArray m_line;
};

// With the records in batches on workers, the code still comes in the records' order, and a
// read error, a refused record or a stop leaves exactly the code of the records before.
TEST(GenerationRunTest, WorkerThreadsKeepTheOrderAndTheRecordsBeforeAFailure) {
    for (const bool standard : {false, true}) {
        SCOPED_TRACE(standard ? "standard CSV" : "plain");
        RunSettings s = settingsFor("@@A@@,@@A@@,@@A@@,@@B@@");
        s.tuning = threadedRuns(100);
        s.templateComment = false;
        s.standardCsv = standard;
        const auto run = [&](LineSource& source, GenerationResult& result,
                             RunObserver* observer = nullptr) {
            Pieces out;
            Utf8CodeSink sink(out);
            try {
                runGeneration(s, source, sink, result, {}, observer);
            } catch (const AppError& e) {
                return out.pieces.join() + '!' + e.message().toUtf8();
            }
            return out.pieces.join();
        };
        GenerationResult result;
        NumberedLines all(5000);
        EXPECT_TRUE(run(all, result) == NumberedLines::code(1, 5000));
        EXPECT_EQ(result.records, 5000);

        NumberedLines failing(5000, 3001);
        EXPECT_TRUE(run(failing, result) == NumberedLines::code(1, 3000) + "!I/O error 5");
        EXPECT_EQ(result.records, 3000);

        s.expansion.codeLimit = 16;
        NumberedLines refused(5000, 0, 2345);
        const QByteArray code = run(refused, result);
        EXPECT_TRUE(code.startsWith(NumberedLines::code(1, 2344) + "!")) << code.size();
        EXPECT_EQ(result.records, 2344);
        s.expansion.codeLimit = ExpansionOptions{}.codeLimit;

        Stopper stopper(2500);
        NumberedLines stopped(5000);
        const QByteArray partial = run(stopped, result, &stopper);
        EXPECT_TRUE(result.stopped);
        EXPECT_GE(result.records, 2500);
        EXPECT_TRUE(partial == NumberedLines::code(1, int(result.records)));

        // The same from a file, whose lines reach the workers as blocks.
        TempDir files;
        const auto fileOf = [&](NumberedLines lines) {
            QByteArray csv;
            QByteArrayView line;
            while (lines.nextLine(line))
                csv += line.toByteArray() + "\r\n";
            return files.write(QStringLiteral("numbered.csv"), csv);
        };
        FileLines allFile(fileOf(NumberedLines(5000)));
        EXPECT_TRUE(run(allFile, result) == NumberedLines::code(1, 5000));
        s.expansion.codeLimit = 16;
        FileLines refusedFile(fileOf(NumberedLines(5000, 0, 2345)));
        const QByteArray refusedCode = run(refusedFile, result);
        EXPECT_TRUE(refusedCode.startsWith(NumberedLines::code(1, 2344) + "!"));
        EXPECT_TRUE(refusedCode.contains("2346")) << refusedCode.right(200).toStdString();
        EXPECT_EQ(result.records, 2344);
        s.expansion.codeLimit = ExpansionOptions{}.codeLimit;
        Stopper fileStopper(2500);
        FileLines stoppedFile(fileOf(NumberedLines(5000)));
        const QByteArray filePartial = run(stoppedFile, result, &fileStopper);
        EXPECT_TRUE(result.stopped);
        EXPECT_GE(result.records, 2500);
        EXPECT_TRUE(filePartial == NumberedLines::code(1, int(result.records)));

        // A record too long for a batch is expanded on the run's own thread, in its place. The
        // workers cut the records around it as the reader does, whatever the separator: with the
        // double quote as separator, "" in a quoted field is still one quote.
        TempDir dir;
        for (const char16_t sep : {u';', u'"', u'\xE9'}) {
            const QByteArray sepBytes = QString(QChar(sep)).toUtf8();
            s.separator = QChar(sep);
            QByteArray csv = "A" + sepBytes + "B\n";
            for (int i = 1; i <= 3000; ++i) {
                csv += i == 1500 ? QByteArray(100'000, 'y') + sepBytes + "\"big\"\n"
                                 : QByteArray::number(i) + sepBytes +
                                       (i % 7 ? "\"x\"\n" : "\"a\"\"b\"\n");
            }
            const QString path = dir.write(QStringLiteral("long.csv"), csv);
            FileLines textFile(path);
            GenerationResult textResult;
            s.tuning.textOnly = true;
            const QByteArray want = run(textFile, textResult);
            s.tuning.textOnly = false;
            FileLines file(path);
            EXPECT_TRUE(run(file, result) == want) << QString(QChar(sep)).toStdString();
            EXPECT_EQ(result.records, 3000) << QString(QChar(sep)).toStdString();
        }
    }
}

// The code of a big run is written on a thread of its own: a write that fails there ends the
// run with its error, nothing after it is written, and the output is not finished.
TEST(GenerationRunTest, AWriteFailingBehindTheRunEndsIt) {
    class FailingOutput : public Pieces {
    public:
        void write(QByteArrayView bytes) override {
            if (pieces.size() == 2)
                throw FileError(QStringLiteral("Disk full"));
            Pieces::write(bytes);
            writers.insert(std::this_thread::get_id());
        }
        std::set<std::thread::id> writers;
    } out;
    TempDir dir;
    QByteArray csv = "A;B\n";
    for (int i = 0; i < 200'000; ++i)
        csv += QByteArray::number(i) + ";xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n";
    FileLines input(dir.write(QStringLiteral("big.csv"), csv));
    Utf8CodeSink sink(out);
    GenerationResult result;
    RunSettings s = settingsFor("@@A@@ @@B@@ @@B@@ @@B@@");
    s.tuning = threadedRuns(qsizetype(64) << 10);
    s.templateComment = false;
    try {
        runGeneration(s, input, sink, result);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Disk full"));
    }
    ASSERT_EQ(out.pieces.size(), 2);
    EXPECT_TRUE(out.pieces[0].startsWith("0 xxx"));
    EXPECT_TRUE(out.pieces[1].endsWith("\r\n"));
    EXPECT_FALSE(out.finished);
    EXPECT_EQ(out.writers.count(std::this_thread::get_id()), 0u);
}

TEST(GenerationRunTest, Utf8OutputBreaksLinesWhereTheEditorDoes) {
    // A lone LF in the template, a U+2029 brought in by a replacement, a lone CR in a value.
    RunSettings s = settingsFor("a\n@@A@@");
    s.templateComment = false;
    s.expansion.rows[1] = ReplaceRow{true, QStringLiteral("x"), QString(QChar(0x2029))};
    Pieces out;
    Utf8CodeSink sink(out);
    EditorLines source({QStringLiteral("A"), QStringLiteral("1x2"), QStringLiteral("3\r4")});
    GenerationResult result;
    runGeneration(s, source, sink, result);
    EXPECT_EQ(out.pieces.join(), QByteArray("a\r\n1\r\n2\r\na\r\n3\r\n4\r\n"));
}

TEST(GenerationRunTest, ATextSinkRefusesCodeBeyondItsLimit) {
    EditorLines source(lines("ID\n1\n22\n333\n"));
    GenerationResult result;
    RunSettings settings = settingsFor("<@@ID@@>");
    settings.templateComment = false;
    TextCodeSink sink(OutputBefore::Empty, 12); // "<1>\r\n<22>\r\n" is 11 bytes
    try {
        runGeneration(settings, source, sink, result, {});
        FAIL() << "no error";
    } catch (const CodeLimitError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The code is larger than 12 bytes."));
    }
    EditorLines again(lines("ID\n1\n22\n"));
    TextCodeSink enough(OutputBefore::Empty, 11);
    runGeneration(settings, again, enough, result, {});
    EXPECT_EQ(enough.takeNewCode(), QStringLiteral("<1>\r\n<22>\r\n"));

    // A line: a lone CR or LF in a value breaks it as the editor shows it; lines over pieces.
    struct Case {
        const char* records;
        bool refused;
    };
    const Case cases[] = {{"ID\n1234\n1\n", false},     // "<1234>" is 6 bytes
                          {"ID\n12345\n", true},        // 7
                          {"ID\n\"12\n345\"\n", false}, // "<12" and "345>"
                          {"ID\n\"12\r345\"\n", false}};
    settings.standardCsv = true;
    for (const Case& c : cases) {
        EditorLines source(lines(c.records));
        TextCodeSink sink(OutputBefore::Empty, -1, 6);
        bool refused = false;
        try {
            runGeneration(settings, source, sink, result, {});
        } catch (const CodeLimitError& e) {
            refused = e.line;
            EXPECT_EQ(e.message(), QStringLiteral("A line of the code is longer than 6 bytes."));
        }
        EXPECT_EQ(refused, c.refused) << c.records;
    }
}

TEST(GenerationRunTest, AGlanceSinkCutsLongLinesAndTheWholeWithAMark) {
    struct Case {
        QByteArrayList pieces;
        QString kept;
    };
    const QString mark(QChar(0x2026));
    const Case cases[] = {
        {{"abc\r\nde\r\n"}, QStringLiteral("abc\r\nde\r\n")},
        {{"abcdefgh\r\nxy\r\n"}, QStringLiteral("abcd") + mark + QStringLiteral("\r\nxy\r\n")},
        // a character cut between two pieces, and a line going on in the next piece
        {{"ab\xC3", "\xBC"
                    "cdef\r\n"},
         QString::fromUtf8("ab\xC3\xBC"
                           "c") +
             mark + "\r\n"},
        {{"abcd\r\nabcd\r\nabcd\r\n"}, QStringLiteral("abcd\r\nabcd\r\nab\r\n") + mark},
    };
    for (const Case& c : cases) {
        GlanceCodeSink sink(4, 14);
        sink.begin(0);
        for (const QByteArray& piece : c.pieces)
            sink.write(piece);
        EXPECT_EQ(sink.takeCode(), c.kept);
    }
    EXPECT_EQ(GlanceCodeSink::cut(QStringLiteral("abcdefg"), 3, 100), QStringLiteral("abc") + mark);
}

/** Records that come as values, as a kind of file that cuts its own records gives them. */
class ValueRows final : public RecordInput {
public:
    explicit ValueRows(std::vector<std::vector<QByteArray>> rows) : m_rows(std::move(rows)) {}
    std::unique_ptr<RecordSource> records(QChar, bool) override {
        return std::make_unique<Records>(m_rows);
    }
    bool cutsOwnRecords() const override { return true; }

private:
    class Records final : public RecordSource {
    public:
        explicit Records(const std::vector<std::vector<QByteArray>>& rows) : m_rows(rows) {}
        CsvHeader readHeader() override {
            CsvHeader header;
            next();
            for (const QByteArrayView name : m_values)
                header.names << QString::fromUtf8(name);
            return header;
        }
        bool next() override {
            if (m_next >= m_rows.size())
                return false;
            m_values.assign(m_rows[m_next].begin(), m_rows[m_next].end());
            ++m_next;
            return true;
        }
        qint64 line() const override { return qint64(m_next); }
        const std::vector<QByteArrayView>& values() const override { return m_values; }

    private:
        const std::vector<std::vector<QByteArray>>& m_rows;
        std::size_t m_next = 0;
        std::vector<QByteArrayView> m_values;
    };
    std::vector<std::vector<QByteArray>> m_rows;
};

TEST(GenerationRunTest, RecordsGivenAsValuesGiveTheCodeOfTheirStandardCsv) {
    // Rows of several widths, many to a batch of the workers, in groups or not: each value
    // reaches its record as it is, whatever the separator and quoting set.
    std::vector<std::vector<QByteArray>> rows{{"A", "B", "C", "D"}};
    QString csv = QStringLiteral("A,B,C,D\r\n");
    const QByteArray samples[] = {"x", "", "a;b", "say \"hi\"", "l1\r\nl2", "it's", "\xc3\xa9"};
    for (int r = 0; r < 300; ++r) {
        std::vector<QByteArray> row;
        QStringList fields;
        for (int c = 0; c < 1 + r % 5; ++c) {
            const QByteArray value = samples[std::size_t(r + c) % std::size(samples)];
            row.push_back(value);
            fields << u'"' + QString::fromUtf8(value).replace(u'"', QStringLiteral("\"\"")) + u'"';
        }
        rows.push_back(row);
        csv += fields.join(u',') + QStringLiteral("\r\n");
    }
    for (const bool grouped : {false, true}) {
        RunSettings settings = settingsFor("[@@A@@|@@B@@|@@C@@|@@D@@]");
        if (grouped) {
            settings.groups.size = QStringLiteral("7");
            settings.groups.between = QStringLiteral(",");
        }
        settings.separator = QLatin1Char(',');
        settings.standardCsv = true;
        EditorLines text(splitEditorLines(csv));
        GenerationResult expected;
        const QString code = runText(settings, text, expected);
        ASSERT_FALSE(code.contains(u'!')) << code.toStdString();
        ASSERT_EQ(expected.records, 300);
        settings.separator = QLatin1Char(';');
        settings.standardCsv = false;
        for (const RunTuning& tuning :
             {RunTuning(), threadedRuns(64), threadedRuns(1 << 10, 3), textRoute()}) {
            ValueRows values(rows);
            GenerationResult result;
            EXPECT_EQ(runText(tuned(settings, tuning), values, result), code)
                << grouped << " " << tuning.batchBytes << " " << tuning.textOnly;
            EXPECT_EQ(result.fieldNames, (QStringList{"A", "B", "C", "D"}));
        }
    }
}

} // namespace
