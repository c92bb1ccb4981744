// SPDX-License-Identifier: MIT
#include "core/editor_lines.h"
#include "core/temp_dir.h"
#include "core/text_file.h"
#include "csv/record_cursor.h"

#include <gtest/gtest.h>
#include <random>
#include <utility>
#include <vector>

namespace {

// Reads CSV text through RecordCursor and compares records, start lines and errors with expected
// ones. Small inputs from an editor or a file go through readAll, which takes the header and then
// one record at a time. The long random test instead lets recordsOf read the same file twice, once
// record by record as the reference and once in blocks split by BlockRecords, and asks for equal
// results. Both helpers copy the bytes of each record into their result, so the comparison runs
// after the cursor is gone.
struct Read {
    QStringList header;
    QList<QByteArray> records; // as one piece; values joined by | when not whole
    QList<qint64> lines;
    QList<bool> spans;
};

// The header is read before the first next(), so the records start behind it and their line
// numbers still count its lines.
Read readAll(LineSource& source, QChar sep, bool standard) {
    RecordCursor cursor(source, sep, standard);
    Read read;
    read.header = cursor.readHeader().names;
    while (cursor.next()) {
        QByteArray record = cursor.bytes().toByteArray();
        // A record that is not whole is looked at through its values, which come without their
        // quotes; the | then shows in the result which way the record came.
        if (!cursor.whole()) {
            QByteArrayList values;
            for (QByteArrayView v : cursor.values())
                values << v.toByteArray();
            record = values.join('|');
        }
        read.records << record;
        read.lines << cursor.line();
        read.spans << cursor.spansLines();
    }
    return read;
}

TEST(RecordCursorTest, EditorLinesAndFilesGiveTheSameRecordsWithTheirLines) {
    TempDir dir;
    // A byte-order mark only at the very start goes; a later U+FEFF is a character.
    EditorLines memo(splitEditorLines(QStringLiteral("\uFEFFID\r\n1\r\n\r\n\uFEFF2\r\n")));
    FileLines file(dir.write(QStringLiteral("r.csv"), "\xEF\xBB\xBFID\r\n1\r\n\r\n\xEF\xBB\xBF"
                                                      "2\r\n"));
    EXPECT_EQ(memo.lineCountHint(), 4);
    EXPECT_EQ(file.total(), 18);
    for (LineSource* source : std::initializer_list<LineSource*>{&memo, &file}) {
        const Read read = readAll(*source, u';', false);
        EXPECT_EQ(read.header, QStringList{"ID"});
        EXPECT_EQ(read.records, (QList<QByteArray>{"1", "",
                                                   "\xEF\xBB\xBF"
                                                   "2"}));
        EXPECT_EQ(read.lines, (QList<qint64>{2, 3, 4}));
    }
}

TEST(RecordCursorTest, StandardRecordsOverSeveralLinesComeJoinedWithTheirLineEnds) {
    TempDir dir;
    // A Windows-1252 line inside a record is read as such, line by line.
    const QByteArray csv = "\"I\nD\";N\n1;\"a\r\nb\xE9\"\n2;\"x\"\"\ny\"\"\";z\n3;q\n";
    FileLines file(dir.write(QStringLiteral("s.csv"), csv));
    const Read read = readAll(file, u';', true);
    EXPECT_EQ(read.header, (QStringList{"I\nD", "N"}));
    EXPECT_EQ(read.records,
              (QList<QByteArray>{"1;\"a\r\nb\xC3\xA9\"", "2;\"x\"\"\ny\"\"\";z", "3;q"}));
    EXPECT_EQ(read.lines, (QList<qint64>{3, 5, 7}));
    EXPECT_EQ(read.spans, (QList<bool>{true, true, false}));

    // A separator beyond ASCII finds the ends by the same rule.
    FileLines again(dir.write(QStringLiteral("e.csv"), "A\xC2\xA7"
                                                       "B\n\"1\xC2\xA7\n2\"\xC2\xA7x\n"));
    // This separator is one QChar but two bytes in UTF-8. Inside the quotes it must not split, and
    // behind the closing quote it must.
    const Read wide = readAll(again, QChar(0xA7), true);
    EXPECT_EQ(wide.header, (QStringList{"A", "B"}));
    EXPECT_EQ(wide.records, (QList<QByteArray>{"\"1\xC2\xA7\n2\"\xC2\xA7x"}));
}

TEST(RecordCursorTest, AHugeRecordOverSeveralLinesComesCutNotJoined) {
    TempDir dir;
    // The first value alone fills JoinBytes, so with its quotes, the line break and the second
    // value the record is longer than that.
    const QByteArray big(RecordCursor::JoinBytes, 'v');
    FileLines file(dir.write(QStringLiteral("h.csv"), "A;B\n\"" + big + "\n\";2\n3;4\n"));
    const Read read = readAll(file, u';', true);
    ASSERT_EQ(read.records.size(), 2);
    // The | and the lack of quotes prove that the record came as values. Comparing inside
    // EXPECT_TRUE keeps a failure from printing the huge value.
    EXPECT_TRUE(read.records[0] == big + "\n|2");
    EXPECT_EQ(read.records[1], QByteArray("3;4"));
}

TEST(RecordCursorTest, AnOpenQuoteAtTheEndIsAnError) {
    EditorLines open(splitEditorLines(QStringLiteral("A;B\n1;\"x\n2;y")));
    RecordCursor cursor(open, u';', true);
    cursor.readHeader();
    try {
        cursor.next();
        // Reached only when next() returns, as an open quote must end in a throw and not in a
        // record or a plain end.
        ADD_FAILURE() << "no error";
    } catch (const CsvError& e) {
        EXPECT_EQ(e.message(), unterminatedQuoteMessage(2));
    }
    EditorLines none(QStringList{});
    // A source without lines still has a header of one empty name, not an empty list.
    EXPECT_EQ(RecordCursor(none, u';', true).readHeader().names, QStringList{QString()});
}

/** One record as a reader gave it. */
struct Record {
    QByteArray bytes;
    qint64 line;
    bool spans;
    // All three members are compared, so a block with the right bytes but a shifted line number
    // fails too.
    bool operator==(const Record&) const = default;
};

/**
 * The records of `path` read one by one, or (with `room`) as blocks where the cursor gives them,
 * with `alternate` a record one by one after each block; then the error, if any. `fromBlocks`
 * counts the records that came in blocks.
 */
std::pair<std::vector<Record>, QString> recordsOf(const QString& path, QChar sep, bool standard,
                                                  qsizetype room, qint64& fromBlocks,
                                                  bool alternate = true) {
    FileLines file(path);
    RecordCursor cursor(file, sep, standard);
    std::vector<Record> records;
    try {
        cursor.readHeader();
        bool block = room > 0;
        for (;;) {
            qint64 first = 0, count = 0;
            char lineEnd = 0;
            bool spans = false;
            // An empty view leaves count at 0, which sends the loop on to next(). That holds for a
            // turn without a block as well as for a place where the cursor gives none.
            const QByteArrayView lines =
                block ? cursor.nextLines(room, alternate ? 3 : 1000, first, count, lineEnd, spans)
                      : QByteArrayView();
            // Set before either path goes on, so it covers both. With room and alternate the value
            // flips each turn; without alternate it stays true, and with room 0 it stays false.
            block = room > 0 && (!block || !alternate);
            if (count > 0) {
                EXPECT_LE(lines.size(), room);
                BlockRecords each(lines, first, lineEnd, spans);
                qint64 last = first;
                while (each.next()) {
                    records.push_back({each.bytes().toByteArray(), each.line(), each.spansLines()});
                    last = each.line();
                    ++fromBlocks;
                }
                // The block's lines run from first to first + count - 1, and its last record
                // cannot start behind them.
                EXPECT_GE(first + count - 1, last);
                continue;
            }
            // The end of the data is decided here alone; a turn without a block does not end the
            // loop.
            if (!cursor.next())
                break;
            records.push_back({cursor.bytes().toByteArray(), cursor.line(), cursor.spansLines()});
        }
    } catch (const AppError& e) {
        // The records read before the error are kept, so both ways of reading must fail after the
        // same record.
        return {records, e.message()};
    }
    return {records, QString()};
}

// Records read as blocks (the workers' records) are the records read one by one, line numbers
// and errors included, whatever the quotes, line ends and encodings; and blocks do come.
TEST(RecordCursorTest, RecordsReadAsBlocksAreTheRecordsReadOneByOne) {
    const char* const atoms[] = {"a",        "Z",       ";",        ",",          "\"",
                                 "\"\"",     "\"a;b\"", "\"x\ny\"", "\"p\r\nq\"", "\"r\"\"s\"",
                                 "\r\n",     "\r\n",    "\n",       "\r",         "\xE9",
                                 "\xC3\xA9", " \"",     "\"c\"d",   "\"\"\"\"",   "12"};
    // Fields of plain quoting only: blocks take records of them all.
    const char* const plainFields[] = {"a", "", "12", "\"a;b\"", "\"x\ny\"", "\"r\"\"s\"", "\"\""};
    TempDir dir;
    // The fixed seed makes the same files in every run, so a failing round can be repeated.
    std::mt19937 rng(24);
    const auto below = [&](int n) { return int(rng() % unsigned(n)); };
    qint64 fromBlocks = 0;
    for (int round = 0; round < 600; ++round) {
        // Rounds 0, 3, 6 and so on use plain quoting, 200 of the 600; the others string atoms
        // together and often leave quotes open.
        const bool plain = round % 3 == 0;
        const char* const ends[] = {"\r\n", "\n", "\r"};
        QByteArray bytes = QByteArray("h;i") + ends[below(3)];
        for (int i = below(60); i > 0 && !plain; --i)
            bytes += atoms[below(int(std::size(atoms)))];
        for (int i = below(12); i > 0 && plain; --i) {
            // k counts down to 0, so a record has one to four fields, with a semicolon behind each
            // but the last.
            for (int k = below(4); k >= 0; --k)
                bytes += plainFields[below(int(std::size(plainFields)))] + QByteArray(k ? ";" : "");
            bytes += "\r\n";
        }
        const QString path = dir.write(QStringLiteral("r.csv"), bytes);
        // A TAB, and the quote itself, which the count of quotes leaves to the reader.
        const char16_t seps[] = {u';', u';', u',', u'\t', u'"'};
        const QChar sep = seps[below(int(std::size(seps)))];
        const bool standard = plain || below(3) != 0;
        qint64 none = 0;
        // Room 0 turns blocks off, which makes this the reference for the three rooms below.
        const auto want = recordsOf(path, sep, standard, 0, none);
        // The small rooms force blocks to end after a few bytes, while the largest holds any file
        // made here.
        for (const qsizetype room : {qsizetype(4), qsizetype(16), qsizetype(1) << 16}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " room " << room << "\n"
                                            << bytes.toStdString());
            qint64 blocks = 0;
            const auto got = recordsOf(path, sep, standard, room, blocks);
            ASSERT_EQ(got.second, want.second);
            // The sizes must agree before the loop uses one index for both lists.
            ASSERT_EQ(got.first.size(), want.first.size());
            for (std::size_t i = 0; i < want.first.size(); ++i)
                ASSERT_TRUE(got.first[i] == want.first[i]) << "record " << i;
            fromBlocks += blocks;
        }
        if (plain && sep == u';') {
            // Records of plain quoting all come in blocks.
            qint64 blocks = 0;
            // Without alternation a single read happens only where no block comes, so the count
            // below would miss that record.
            const auto got = recordsOf(path, sep, standard, qsizetype(1) << 16, blocks, false);
            EXPECT_TRUE(got.first == want.first);
            EXPECT_EQ(blocks, qint64(want.first.size())) << round;
        }
    }
    // Keeps the test from passing with the cursor never giving a block.
    EXPECT_GT(fromBlocks, 1000);
}

TEST(RecordCursorTest, CutLinesShowTheCutAndKeepCharactersAndQuotesWhole) {
    struct Case {
        QByteArray line;
        bool standard;
        QByteArray cut;
    };
    const Case cases[] = {
        {"abcd", false, "abcd"},                                 // short enough: as it is
        {"abcdef", false, "abcd\xE2\x80\xA6"},                   // the mark where it is cut
        {"ab\xC3\xBC\xC3\xBC", false, "ab\xC3\xBC\xE2\x80\xA6"}, // never half a character
        {"abc\xFC\xFC", false, "abc\xFC\x85"},      // Windows-1252 gets its own ellipsis
        {"a;\"bcdef", true, "a;\"b\xE2\x80\xA6\""}, // an open quote is closed
        {"a;\"bcdef", false, "a;\"b\xE2\x80\xA6"},  // only standard quoting has quotes
    };
    for (const Case& c : cases) {
        CutLines cut(std::make_unique<EditorLines>(
                         QStringList{QString::fromUtf8(c.line), QStringLiteral("next")}),
                     4, c.standard);
        // An editor's lines are UTF-8: the Windows-1252 line comes from a file.
        TempDir dir;
        std::unique_ptr<LineSource> file = std::make_unique<FileLines>(
            dir.write(QStringLiteral("r.csv"), c.line + "\r\nnext\r\n"));
        CutLines fromFile(std::move(file), 4, c.standard);
        QByteArrayView line;
        ASSERT_TRUE(fromFile.nextLine(line));
        EXPECT_EQ(line.toByteArray(), c.cut) << c.line.constData();
        ASSERT_TRUE(fromFile.nextLine(line));
        EXPECT_EQ(line.toByteArray(), "next");
        if (isValidUtf8(c.line.constData(), c.line.size())) {
            ASSERT_TRUE(cut.nextLine(line));
            EXPECT_EQ(line.toByteArray(), c.cut);
        }
    }
}

} // namespace
