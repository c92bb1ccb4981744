// SPDX-License-Identifier: MIT
#include "core/editor_lines.h"
#include "core/temp_dir.h"
#include "csv/record_cursor.h"

#include <gtest/gtest.h>

namespace {

struct Read {
    QStringList header;
    QList<QByteArray> records; // as one piece; values joined by | when not whole
    QList<qint64> lines;
    QList<bool> spans;
};

Read readAll(LineSource& source, QChar sep, bool standard) {
    RecordCursor cursor(source, sep, standard);
    Read read;
    read.header = cursor.readHeader().names;
    while (cursor.next()) {
        QByteArray record = cursor.bytes().toByteArray();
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
    EditorLines memo(splitEditorLines(QStringLiteral("ID\r\n1\r\n\r\n2\r\n")));
    FileLines file(dir.write(QStringLiteral("r.csv"), "ID\r\n1\r\n\r\n2\r\n"));
    EXPECT_EQ(memo.lineCountHint(), 4);
    EXPECT_EQ(file.total(), 12);
    for (LineSource* source : std::initializer_list<LineSource*>{&memo, &file}) {
        const Read read = readAll(*source, u';', false);
        EXPECT_EQ(read.header, QStringList{"ID"});
        EXPECT_EQ(read.records, (QList<QByteArray>{"1", "", "2"}));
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
    const Read wide = readAll(again, QChar(0xA7), true);
    EXPECT_EQ(wide.header, (QStringList{"A", "B"}));
    EXPECT_EQ(wide.records, (QList<QByteArray>{"\"1\xC2\xA7\n2\"\xC2\xA7x"}));
}

TEST(RecordCursorTest, AHugeRecordOverSeveralLinesComesCutNotJoined) {
    TempDir dir;
    const QByteArray big(RecordCursor::JoinBytes, 'v');
    FileLines file(dir.write(QStringLiteral("h.csv"), "A;B\n\"" + big + "\n\";2\n3;4\n"));
    const Read read = readAll(file, u';', true);
    ASSERT_EQ(read.records.size(), 2);
    EXPECT_TRUE(read.records[0] == big + "\n|2");
    EXPECT_EQ(read.records[1], QByteArray("3;4"));
}

TEST(RecordCursorTest, AnOpenQuoteAtTheEndIsAnError) {
    EditorLines open(splitEditorLines(QStringLiteral("A;B\n1;\"x\n2;y")));
    RecordCursor cursor(open, u';', true);
    cursor.readHeader();
    try {
        cursor.next();
        ADD_FAILURE() << "no error";
    } catch (const CsvError& e) {
        EXPECT_EQ(e.message(), unterminatedQuoteMessage(2));
    }
    EditorLines none(QStringList{});
    EXPECT_EQ(RecordCursor(none, u';', true).readHeader().names, QStringList{QString()});
}

} // namespace
