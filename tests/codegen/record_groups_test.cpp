// SPDX-License-Identifier: MIT
#include "codegen/generation_run.h"
#include "codegen/record_groups.h"
#include "codegen/run_helpers.h"
#include "core/app_error.h"
#include "core/editor_lines.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Checks the texts written around and between the records' code blocks, from parsing the settings
// up to whole runs. The first tests call the escape decoder, the size parser and the preparing
// step directly. The later ones build settings with grouped() and mostly go through run(), which
// turns a run into one string: its code with line ends as "|", or the code so far, "!" and the
// error. The last two call runGeneration themselves, one to pass an observer that stops the run,
// the other to write UTF-8 bytes.
TEST(RecordGroupsTest, EscapesGiveTabLineBreakAndBackslashOnly) {
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"", ""},
        {"plain, text", "plain, text"},
        {"\\t|\\n|\\\\", "\t|\r\n|\\"},
        {"},\\n", "},\r\n"},
        // A backslash pair is taken first: "\\n" is a backslash and an n.
        {"\\\\n", "\\n"},
        {"\\\\\\n", "\\\r\n"},
        {"C:\\temp\\x", "C:\temp\\x"},
        {"\\r \\q \\", "\\r \\q \\"},
        {"\\N\\T", "\\N\\T"},
    };
    // In "C:\temp\x" the \t turns into a tab, so a path typed with single backslashes changes,
    // while \x stays because it is no known escape. A line break is decoded to CR LF, not to a
    // lone LF.
    for (const auto& c : cases)
        EXPECT_EQ(decodeGroupEscapes(QString::fromUtf8(c.text)), QString::fromUtf8(c.decoded))
            << c.text;
}

// Blanks around the number are dropped, but one inside it ("1 000") makes it invalid. Signs,
// fractions, exponents and digits outside ASCII are refused, and so is an empty text, which does
// not count as 0.
TEST(RecordGroupsTest, GroupSizeIsAWholeNumberOfZeroOrMore) {
    // Digits beyond the range are capped, not refused: the 23-digit row gives the same size as
    // 9223372036854775807, which is the limit itself.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    const struct {
        const char* text;
        std::optional<qint64> size;
    } cases[] = {
        {"0", 0},
        {"1", 1},
        {" 1000 ", 1000},
        {"007", 7},
        {"9223372036854775807", largest},
        {"99999999999999999999999", largest},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"-1", std::nullopt},
        {"+2", std::nullopt},
        {"2.5", std::nullopt},
        {"1e3", std::nullopt},
        {"1 000", std::nullopt},
        {"ten", std::nullopt},
        {"\xd9\xa3", std::nullopt}, // an Arabic-Indic three
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseGroupSize(QString::fromUtf8(c.text)), c.size) << c.text;
}

TEST(RecordGroupsTest, ABadSizeIsRefusedWithTheTextShownAndKeptShort) {
    RecordGroupSettings settings;
    settings.size = QStringLiteral("x2");
    try {
        prepareRecordGroups(settings, QStringLiteral("bad: \"%s\""));
        // FAIL() returns from the test, so when the first size is accepted the long one below is
        // not tried.
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("bad: \"x2\""));
    }
    // A long text is cut to its first 255 characters plus "...", so a large paste into the size
    // field cannot flood the message.
    settings.size = QString(100000, u'x');
    try {
        prepareRecordGroups(settings, QStringLiteral("%s"));
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), QString(255, u'x') + QStringLiteral("..."));
    }
}

} // namespace

namespace {

/** Settings for "(@@A@@)" records with groups, no comment block. */
RunSettings grouped(const char* header, const char* between, const char* afterLast,
                    const char* footer, const char* size) {
    RunSettings s;
    s.templateText = QStringLiteral("(@@A@@)");
    s.templateComment = false;
    // The fields' order differs from the parameters': between and afterLast come before header
    // here. All five are strings, so the compiler would not notice two of them swapped.
    s.groups = {QString::fromUtf8(between), QString::fromUtf8(afterLast), QString::fromUtf8(header),
                QString::fromUtf8(footer), QString::fromUtf8(size)};
    return s;
}

/** The new code of a run into a text sink, or what it had and "!" and the error's text. */
QString run(const RunSettings& s, LineSource& source) {
    TextCodeSink sink;
    GenerationResult result;
    try {
        runGeneration(s, source, sink, result);
    } catch (const AppError& e) {
        // Code is taken from the sink only if the run had begun it. This path keeps CR LF as it
        // is, so the expected texts of failing runs spell out \r\n where those of good runs have
        // "|".
        return (sink.begun() ? sink.takeNewCode() : QString()) + u'!' + e.message();
    }
    return sink.takeNewCode().replace(QLatin1String("\r\n"), QLatin1String("|"));
}

QString run(const RunSettings& s, const char* records) {
    EditorLines source(splitEditorLines(QString::fromUtf8(records)));
    return run(s, source);
}

// With size 2 and three records, the second block fills the group and takes the text after the
// last, then the footer. The third opens a new group and closes it although it is not full. Size 0
// never fills a group, so just the last record ends it.
TEST(RecordGroupsRunTest, BlocksGroupsAndTheirTexts) {
    const char* const three = "A\n1\n2\n3";
    const struct {
        const char* name;
        RunSettings settings;
        const char* records;
        const char* code; // line ends shown as "|"
    } cases[] = {
        {"defaults: as without groups", grouped("", "", "", "", "0"), three, "(1)|(2)|(3)|"},
        {"a size alone changes nothing", grouped("", "", "", "", "2"), three, "(1)|(2)|(3)|"},
        {"one JSON array", grouped("[", ",", "", "]", "0"), three, "[|(1),|(2),|(3)|]|"},
        {"two rows per statement", grouped("INSERT INTO t VALUES", ",", ";", "", "2"), three,
         "INSERT INTO t VALUES|(1),|(2);|INSERT INTO t VALUES|(3);|"},
        {"one record per group", grouped("H", ",", ";", "F", "1"), three,
         "H|(1);|F|H|(2);|F|H|(3);|F|"},
        {"a size larger than the input", grouped("H", ",", ";", "F", "4"), three,
         "H|(1),|(2),|(3);|F|"},
        {"a size too large to hold", grouped("H", ",", ";", "F", " 99999999999999999999 "), three,
         "H|(1),|(2),|(3);|F|"},
        {"a footer alone", grouped("", "", "", "F", "2"), three, "(1)|(2)|F|(3)|F|"},
        {"a full last group closes once", grouped("H", "", "", "F", "3"), three,
         "H|(1)|(2)|(3)|F|"},
        {"escapes: tab, line break, backslash", grouped("\\\\x\\ty", ",\\t", ";\\n", "\\\\n", "2"),
         three, "\\x\ty|(1),\t|(2);||\\n|\\x\ty|(3);||\\n|"},
        {"unknown escapes stay", grouped("", "\\r", "\\", "", "0"), three, "(1)\\r|(2)\\r|(3)\\|"},
        {"header only: no group at all", grouped("[", ",", ";", "]", "2"), "A", ""},
        {"a header and a line break: no group either", grouped("[", ",", ";", "]", "0"), "A\n", ""},
        {"an empty record is a record", grouped("[", ",", "", "]", "0"), "A\n1\n\n2",
         "[|(1),|(),|(2)|]|"},
    };
    // In the escapes row the text after the last is ";" and a line break of its own. The block's
    // own line end follows it, which gives the empty line seen as ";||".
    for (const auto& c : cases)
        EXPECT_EQ(run(c.settings, c.records), QString::fromUtf8(c.code)) << c.name;
}

TEST(RecordGroupsRunTest, TextsStayAsTypedAndJoinTheBlocksLastLine) {
    // Placeholders, doubled quotes and the find-and-replace rows leave the texts alone.
    RunSettings s = grouped("@@A@@ 'x'", "'x',", "@@A@@", "", "0");
    s.expansion.rows[1] = ReplaceRow{true, QStringLiteral("x"), QStringLiteral("y")};
    // The value x' becomes y'' through the replace row and the doubled quote, yet the 'x' in the
    // header and in the text between keeps its x and its single quotes. The @@A@@ after the last
    // block is written literally, not filled with the value.
    EXPECT_EQ(run(s, "A\nx'\nx"), QStringLiteral("@@A@@ 'x'|(y'')'x',|(y)@@A@@|"));

    // A block of several lines takes the text on its last line.
    s = grouped("", ",", ";", "", "0");
    s.templateText = QStringLiteral("<@@A@@\r\n>");
    EXPECT_EQ(run(s, "A\n1\n2"), QStringLiteral("<1|>,|<2|>;|"));
}

TEST(RecordGroupsRunTest, ARecordWhosePiecesLeaveNoLineIsInNoGroup) {
    // Records 1 and 4 write nothing: no text between for them, no group of their own, and the
    // last record that writes code takes the text after the last.
    const auto pieces = [](const char* header, const char* between, const char* afterLast,
                           const char* footer, const char* size) {
        RunSettings s = grouped(header, between, afterLast, footer, size);
        // The piece is written just when A has a value, so an empty record leaves nothing of its
        // line.
        s.templateText = QStringLiteral("@@?A@@(@@A@@)@@/A@@");
        return s;
    };
    const char* records = "A\n\n2\n3\n\n5\n";
    EXPECT_EQ(run(pieces("[", ",", "", "]", "0"), records), QStringLiteral("[|(2),|(3),|(5)|]|"));
    // The size counts the records that write code: 2 and 3 fill the first group although an empty
    // record came before them, and 5 stands alone in the second.
    EXPECT_EQ(run(pieces("INSERT", ",", ";", "", "2"), records),
              QStringLiteral("INSERT|(2),|(3);|INSERT|(5);|"));
    // The record after 2 writes nothing, so 2 is the last and takes ";". Which text follows a
    // block therefore depends on whether a later record writes code, not on whether one is read.
    EXPECT_EQ(run(pieces("[", ",", ";", "]", "0"), "A\n2\n\n"), QStringLiteral("[|(2);|]|"));
    EXPECT_EQ(run(pieces("[", ",", ";", "]", "0"), "A\n\n"), QString());
    RunSettings after = pieces("", ",", "", "", "0");
    after.expansion.emptyLineAfter = true;
    EXPECT_EQ(run(after, records), QStringLiteral("(2),||(3),||(5)||"));
}

TEST(RecordGroupsRunTest, TheEmptyLineFollowsEachBlockAndItsText) {
    RunSettings s = grouped("[", ",", ";", "]", "2");
    s.expansion.emptyLineAfter = true;
    // The text joins the block's line first and the empty line comes after it: "(1)," then an
    // empty line. Header and footer get none of their own.
    EXPECT_EQ(run(s, "A\n1\n2\n3"), QStringLiteral("[|(1),||(2);||]|[|(3);||]|"));

    // The comment block first; appending to old code ends with the empty line after the footer.
    s.expansion.emptyLineAfter = false;
    s.templateComment = true;
    s.clearOutput = false;
    EXPECT_EQ(run(s, "A\n1"), QStringLiteral("/* Template used:|(@@A@@)|*/||[|(1);|]||"));
}

TEST(RecordGroupsRunTest, AFailureKeepsWhatCameBeforeAndLeavesItsGroupOpen) {
    const struct {
        const char* size;
        const char* code;
    } cases[] = {
        // The failing record was the next in the group: the block before it had a successor.
        {"0", "[\r\n(1),\r\n(2),\r\n!I/O error 5"},
        {"3", "[\r\n(1),\r\n(2),\r\n!I/O error 5"},
        // The group was full and is closed; the next one never opened.
        {"2", "[\r\n(1),\r\n(2);\r\n]\r\n!I/O error 5"},
        {"1", "[\r\n(1);\r\n]\r\n[\r\n(2);\r\n]\r\n!I/O error 5"},
    };
    for (const auto& c : cases) {
        // The source counts the lines it has handed out, so each case needs a new one. It gives
        // the header, "1" and "2", and throws when the third record is read.
        FailingLines source("A", "");
        EXPECT_EQ(run(grouped("[", ",", ";", "]", c.size), source), QString::fromUtf8(c.code))
            << c.size;
    }
}

TEST(RecordGroupsRunTest, ABadSizeStopsTheRunBeforeTheOutput) {
    for (const char* size : {"", "-1", "two", "1.5"}) {
        EditorLines source(splitEditorLines(QStringLiteral("A\n1")));
        // The expected text starts with "!", so no code, not even a block without group texts,
        // came out before the size was refused. The empty size is an error too and does not fall
        // back to 0.
        EXPECT_EQ(run(grouped("", ",", "", "", size), source),
                  QStringLiteral("!Error: records per group must be a whole number of 0 or more "
                                 "(0: all in one group), not \"%1\"")
                      .arg(QString::fromUtf8(size)))
            << size;
    }
}

TEST(RecordGroupsRunTest, AStoppedRunLeavesItsGroupOpen) {
    class StopAtTwo : public RunObserver {
        qint64 interval() const override { return 2; }
        // Returning false stops the run. With an interval of 2 that happens at the second record,
        // before the third is written.
        bool progress(const RunProgress& state) override { return state.records < 2; }
    } stop;
    EditorLines source(splitEditorLines(QStringLiteral("A\n1\n2\n3")));
    TextCodeSink sink;
    GenerationResult result;
    // The {} stands for the default messages, so that the observer can be passed after them.
    runGeneration(grouped("[", ",", ";", "]", "0"), source, sink, result, {}, &stop);
    EXPECT_TRUE(result.stopped);
    // Stopping is no error: nothing is thrown and result.stopped tells of it. The second block
    // already has its "," as more input follows, but neither ";" nor "]" is written.
    EXPECT_EQ(sink.takeNewCode(), QStringLiteral("[\r\n(1),\r\n(2),\r\n"));
}

TEST(RecordGroupsRunTest, Utf8OutputIsTheSameCodeInPieces) {
    class Bytes : public ByteOutput {
    public:
        void write(QByteArrayView bytes) override { all += bytes.toByteArray(); }
        void finish() override { finished = true; }
        QByteArray all;
        bool finished = false;
    } out;
    QStringList records{QStringLiteral("A")};
    QByteArray expected = "[\r\n";
    const int count = 100'000;
    for (int i = 1; i <= count; ++i) {
        // A lone CR in some values: the saved code breaks the line there.
        records << (i % 997 == 0 ? QStringLiteral("%1\rx").arg(i) : QString::number(i));
        // The expected bytes are built by the plain rule: every third record and the last one
        // close a group. As 100000 leaves 1 when divided by 3, the last group holds a single
        // record.
        expected += '(' + QByteArray::number(i) + (i % 997 == 0 ? "\r\nx" : "") + ')' +
                    (i % 3 == 0 || i == count ? ";\r\n]\r\n" : ",\r\n");
        // A header follows a closed group just when another record comes, so a count divisible by
        // 3 would not leave an empty group at the end.
        if (i % 3 == 0 && i != count)
            expected += "[\r\n";
    }
    EditorLines source(records);
    Utf8CodeSink sink(out);
    GenerationResult result;
    runGeneration(grouped("[", ",", ";", "]", "3"), source, sink, result);
    EXPECT_TRUE(out.finished);
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both arrays on a mismatch, each
    // more than a megabyte long.
    EXPECT_TRUE(out.all == expected);
}

} // namespace
