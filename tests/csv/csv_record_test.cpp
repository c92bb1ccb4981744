// SPDX-License-Identifier: MIT
#include "core/text_file.h"
#include "csv/csv_record.h"
#include "csv/csv_split.h"
#include "csv/record_cursor.h"

#include "qstring_printer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <type_traits>

namespace {

/** What a reader made of an input: its records and where each began, or its error. */
struct ReadResult {
    // After an error these are the records completed before it.
    QList<QStringList> records;
    // Counted from 1, with one entry for each record at the same index.
    QList<qint64> startLines;
    QString error;
};

/** The values of the record the cursor read last, as texts. */
QStringList valuesOf(const RecordCursor& cursor, RecordCutter& cutter) {
    // A record arrives in one of two forms, and both must end up as the same kind of text list for
    // the comparisons.
    QStringList values;
    // The cursor has already cut this record, and its values are UTF-8 bytes.
    if (!cursor.whole()) {
        for (QByteArrayView v : cursor.values())
            values << QString::fromUtf8(v);
        return values;
    }
    QByteArray converted;
    // A whole record comes as raw bytes that are still to be cut. The cutter hands out views, so
    // the text is kept in a variable until each value has been copied. The line number goes along
    // with the text.
    const QString text = QString::fromUtf8(asUtf8(cursor.bytes(), converted));
    for (QStringView v : cutter.cutText(text, cursor.line()))
        values << v.toString();
    return values;
}

// The cursor and the cutter get the same separator and mode, as either may do the cutting of a
// record. The first CsvError ends the reading and keeps what was collected.
ReadResult readAll(LineSource& lines, QChar sep, bool standard = true) {
    ReadResult result;
    RecordCursor cursor(lines, sep, standard);
    RecordCutter cutter(sep, standard);
    try {
        while (cursor.next()) {
            result.records << valuesOf(cursor, cutter);
            result.startLines << cursor.line();
        }
    } catch (const CsvError& e) {
        result.error = e.message();
    }
    return result;
}

/** Lines of a text broken at CR LF, CR and LF, each line with the line end that ended it. */
class TextLines : public LineSource {
public:
    explicit TextLines(const QString& text) {
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != u'\r' && text[i] != u'\n')
                continue;
            // CR LF counts as one line end. In "a\r\nb" the CR is at 1, so i moves to 2, start
            // becomes 3, and the loop goes on at "b".
            const qsizetype endSize = text.mid(i, 2) == QLatin1String("\r\n") ? 2 : 1;
            m_lines << text.mid(start, i - start).toUtf8();
            m_ends << text.mid(i, endSize).toUtf8();
            i += endSize - 1;
            start = i + 1;
        }
        // Only a rest without a line end is added here, so "h\n" is one line and not two. Its
        // empty end keeps both lists the same length.
        if (start < text.size()) {
            m_lines << text.mid(start).toUtf8();
            m_ends << QByteArray();
        }
    }
    // The view points into a list that is not changed after construction, so it stays valid for as
    // long as this object lives.
    bool nextLine(QByteArrayView& line) override {
        if (m_next >= m_lines.size())
            return false;
        line = m_lines[m_next++];
        return true;
    }
    // Belongs to the line handed out last, so nextLine must have succeeded once before; until then
    // the index would be -1.
    QByteArrayView lineEnd() override { return m_ends[m_next - 1]; }

private:
    QByteArrayList m_lines, m_ends;
    qsizetype m_next = 0;
};

struct RecordCase {
    const char* name;
    const char16_t* text;
    QList<QStringList> records;
    // Empty means that the text is read to its end, so the cases without an error can leave it
    // out.
    QString error = {};
};

TEST(CsvRecordTest, RecordsGiveTheirValues) {
    const RecordCase cases[] = {
        {"plain", u"a,b,c\n1,,3,", {{"a", "b", "c"}, {"1", "", "3", ""}}},
        {"doubled quotes",
         u"\"O\"\"Brien\",\"\"\"\",\"say \"\"hi\"\"\"",
         {{"O\"Brien", "\"", "say \"hi\""}}},
        {"separator inside quotes", u"\"a,b\",c", {{"a,b", "c"}}},
        {"CR LF inside quotes",
         u"1,\"line one\r\nline two\"\r\n2,x",
         {{"1", "line one\r\nline two"}, {"2", "x"}}},
        {"LF and CR inside quotes", u"\"x\ny\",\"p\rq\"", {{"x\ny", "p\rq"}}},
        {"empty quoted fields", u"\"\",x,\"\"", {{"", "x", ""}}},
        {"quote inside an unquoted field", u"ab\"c,d\"", {{"ab\"c", "d\""}}},
        {"text after a closing quote", u"\"ab\"cd,\"x\" ,\"p\"q\"r\"", {{"abcd", "x ", "pq\"r\""}}},
        {"blank before a quote makes it plain", u" \"a,b\"", {{" \"a", "b\""}}},
        {"empty line", u"h\n\nx", {{"h"}, {""}, {"x"}}},
        {"values before and after a value over lines",
         u"a,b\"\",\"c\r\n\"\"d\",e\nf",
         {{"a", "b\"\"", "c\r\n\"d", "e"}, {"f"}}},
        {"line ends only inside quotes", u"\"\r\n\r\n\"", {{"\r\n\r\n"}}},
        {"doubled quote at a line end", u"\"a\"\"\nb\"", {{"a\"\nb"}}},
        {"header with quoted names",
         u"\"ID\",\"Full, name\",\"say \"\"hi\"\"\"\n1,2,3",
         {{"ID", "Full, name", "say \"hi\""}, {"1", "2", "3"}}},
        {"unterminated at the end",
         u"h\n1\n2,\"abc\ndef\n",
         {{"h"}, {"1"}},
         "Unterminated quoted field in the record that starts on line 3."},
        {"unterminated in the last line",
         u"h\n\"",
         {{"h"}},
         "Unterminated quoted field in the record that starts on line 2."},
        {"doubled quote left open",
         u"\"a\"\"",
         {},
         "Unterminated quoted field in the record "
         "that starts on line 1."},
    };
    for (const RecordCase& c : cases) {
        TextLines lines(QString::fromUtf16(c.text));
        const ReadResult result = readAll(lines, QLatin1Char(','));
        EXPECT_EQ(result.records, c.records) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name;
    }
}

TEST(CsvRecordTest, NumbersTheLineWhereEachRecordBegins) {
    TextLines lines(QStringLiteral("h;\"x\r\ny\"\n1;\"a\n\nb\"\n2;z\n\"\n\""));
    const ReadResult result = readAll(lines, QLatin1Char(';'));
    EXPECT_EQ(result.startLines, (QList<qint64>{1, 3, 6, 7}));
    EXPECT_TRUE(result.error.isEmpty());
}

TEST(CsvRecordTest, ErrorsKeepTheRecordsBeforeAndBoundTheRecord) {
    TextLines text(QStringLiteral("h,i\n1,\"a\"\"b\"\n2,\"never\nclosed"));
    const ReadResult result = readAll(text, QLatin1Char(','));
    EXPECT_EQ(result.records, (QList<QStringList>{{"h", "i"}, {"1", "a\"b"}}));
    EXPECT_EQ(result.error, unterminatedQuoteMessage(3));

    // Each of the three lines is at most 5 characters long, so only the joined record of 16 can
    // pass the limit of 10. The limit thus applies while lines are being added to an open quoted
    // field.
    TextLines big(QStringLiteral("\"abcd\nefgh\nijkl\""));
    RecordCursor bounded(big, QLatin1Char(','), true);
    bounded.setMaxRecordChars(10);
    QString error;
    try {
        bounded.next();
    } catch (const CsvError& e) {
        error = e.message();
    }
    EXPECT_EQ(error, QStringLiteral("The record that starts on line 1 is longer than 10 bytes"));
}

TEST(CsvRecordTest, EditorLinesJoinWithCrLf) {
    // Editor lines have no line ends of their own, so a value that spans two of them needs one put
    // in between.
    EditorLines lines({"ID\tNote", "1\t\"two", "lines\"", "2\tx"});
    const ReadResult result = readAll(lines, QLatin1Char('\t'));
    EXPECT_EQ(result.records,
              (QList<QStringList>{{"ID", "Note"}, {"1", "two\r\nlines"}, {"2", "x"}}));
}

TEST(CsvRecordTest, SeparatorsOutsideQuotesOnly) {
    // The separator tells where fields begin, and with that which quotes open one. In "x\"a,b\""
    // the field begins with x, so its quotes are plain characters and the comma counts. In
    // "\"a\"\",\tb\";c" the doubled quote keeps the field open, so the tab does not.
    const QChar semicolon(u';');
    EXPECT_FALSE(occursOutsideQuotes(u"\"a,b\"", QLatin1Char(','), semicolon));
    EXPECT_TRUE(occursOutsideQuotes(u"\"a,b\",c", QLatin1Char(','), semicolon));
    EXPECT_FALSE(occursOutsideQuotes(u"\"a\"\",\tb\";c", QLatin1Char('\t'), semicolon));
    EXPECT_TRUE(occursOutsideQuotes(u"x\"a,b\"", QLatin1Char(','), semicolon));
    EXPECT_FALSE(occursOutsideQuotes(u"\"a\r\n,b\"", QLatin1Char(','), semicolon));
    EXPECT_TRUE(occursOutsideQuotes(u"\"a\";\"b\",", QLatin1Char(','), semicolon));
}

/** The values of `views` as texts. */
template <class View> QStringList texts(const std::vector<View>& views) {
    // Byte views are decoded as UTF-8 while text views are copied; only the branch that suits the
    // view type is compiled.
    QStringList list;
    for (View v : views) {
        if constexpr (std::is_same_v<View, QByteArrayView>)
            list << QString::fromUtf8(v);
        else
            list << v.toString();
    }
    return list;
}

/**
 * Checks every quick cut of `line` against the record splitter: the look at whether the record
 * ends on the line, the cut of a simple record, the byte splitter against the text one, and the
 * plain cut of bytes against that of text.
 */
void expectCutsAgree(const QByteArray& line, char sep) {
    // The separator is shown as a number because it may be a control character.
    const std::string shown = line.toStdString() + " separator " + std::to_string(int(sep));
    const QString text = QString::fromUtf8(line);
    CsvByteRecordSplitter bytes{QLatin1Char(sep)};
    CsvRecordSplitter chars{QLatin1Char(sep)};
    // False means a quoted field is still open at the end of the line. The fields are then
    // incomplete and are not compared.
    const bool ends = bytes.startRecord(line, 1);
    ASSERT_EQ(chars.startRecord(text, 1), ends) << shown;
    EXPECT_EQ(csvRecordEndsOnLine(line, sep), ends) << shown;
    if (ends) {
        EXPECT_EQ(texts(bytes.fields()), texts(chars.fields())) << shown;
    }
    std::vector<QByteArrayView> values;
    // The quick cut may decline a line, which proves nothing. If it accepts, the record must end
    // on the line and the values must equal those of the splitter.
    if (cutSimpleCsvRecord(line, sep, values)) {
        ASSERT_TRUE(ends) << shown;
        EXPECT_EQ(values, bytes.fields()) << shown;
    }
    // With a buffer the quick cut can also take values with doubled quotes. The buffer starts with
    // old content, which must not get into the new values.
    QByteArray built("left from the record before");
    if (cutSimpleCsvRecord(line, sep, values, &built)) {
        ASSERT_TRUE(ends) << shown;
        EXPECT_EQ(values, bytes.fields()) << shown;
    }
    std::vector<QStringView> plain;
    // These two cut without the rules for records, so they are compared with each other and not
    // with the splitters.
    splitCsvLineViews(text, plain, QLatin1Char(sep));
    splitCsvLineBytes(line, values, sep);
    EXPECT_EQ(texts(values), texts(plain)) << shown;
}

// The run takes quick cuts where it can; each gives the values of the rule it stands for, with
// every separator the byte path takes (any ASCII character, the double quote too).
TEST(CsvRecordTest, QuickCutBuildsValuesWithDoubledQuotes) {
    std::vector<QByteArrayView> values;
    // A value such as say "hi" does not occur in the line as one run of bytes, since its quotes
    // are doubled there. It needs storage that lives as long as the views.
    QByteArray built;
    ASSERT_TRUE(
        cutSimpleCsvRecord("\"say \"\"hi\"\"\",x,\"\"\"\",\"a\r\nb\"\"\"", ',', values, &built));
    EXPECT_EQ(values, (std::vector<QByteArrayView>{"say \"hi\"", "x", "\"", "a\r\nb\""}));
    // Text after a closing quote, and a field still open, are left to the splitter.
    for (const char* line : {"\"a\"\"b\"c,d", "\"a\"\"b", "\"a\"\""})
        EXPECT_FALSE(cutSimpleCsvRecord(line, ',', values, &built)) << line;
}

TEST(CsvRecordTest, QuickCutsGiveTheSplittersValuesWithAnySeparator) {
    // With the quote as separator, "" in a quoted field is a quote, not the field's end.
    CsvByteRecordSplitter splitter{QLatin1Char('"')};
    ASSERT_TRUE(splitter.startRecord("\"a\"\"b\"", 1));
    EXPECT_EQ(splitter.fields(), (std::vector<QByteArrayView>{"a\"b"}));
    // With the quote as separator each quote could open, close, double or separate, so these lines
    // are checked by hand before the random ones.
    for (const char* line : {"\"a\"\"b\"", "x\"\"a\"\"b\"", "\"a\"\"\"", "\"\"\"\"", "\"a\"b\"c\""})
        expectCutsAgree(line, '"');

    // "|" stands for the separator; lines of sixteen bytes and more take the vector loops.
    const char* const atoms[] = {"\"",
                                 "\"\"",
                                 "|",
                                 "|",
                                 "a",
                                 "\xC3\xA9",
                                 " ",
                                 "\"x\"",
                                 "\"|",
                                 "|\"",
                                 "\"\"|",
                                 ";",
                                 "\t",
                                 "\xF0\x9F\x98\x80",
                                 "0123456789abcdefghij"};
    std::mt19937 rng(12);
    // Separator 0 is included, so the line is built and passed on as a QByteArray with its size
    // and not as a C string.
    for (int c = 0; c < 0x80; ++c) {
        const char sep = char(c);
        for (int round = 0; round < 400; ++round) {
            QByteArray line;
            // The count is drawn once, from 0 to 19 atoms, so the empty line occurs as well.
            for (int i = int(rng() % 20); i > 0; --i) {
                for (const char* a = atoms[rng() % std::size(atoms)]; *a; ++a)
                    line += *a == '|' ? sep : *a;
            }
            expectCutsAgree(line, sep);
            // A failed assertion leaves only the helper. Without this check the remaining rounds,
            // up to 51200 in all, would go on and repeat the failure.
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

QList<QStringList> jsonRecords(const QString& path) {
    QFile file(path);
    // A file that cannot be opened yields one record with its path, so the comparison fails and
    // shows the reason.
    if (!file.open(QIODevice::ReadOnly))
        return {{"(missing) " + path}};
    QList<QStringList> records;
    // The file is an array of rows, each an array of strings. A value of another JSON type would
    // read as empty, so numbers have to be stored as strings too.
    for (const QJsonValue row : QJsonDocument::fromJson(file.readAll()).array()) {
        QStringList values;
        for (const QJsonValue v : row.toArray())
            values << v.toString();
        records << values;
    }
    return records;
}

// Files written by another program's CSV writer: every value must come back exactly.
TEST(CsvRecordTest, ReadsWhatAnIndependentWriterWrote) {
    const struct {
        const char* name;
        char16_t sep;
    } files[] = {{"excel-comma", u','}, {"all-quoted-semicolon-lf", u';'}, {"tab-cp1252", u'\t'}};
    // Each name stands for a pair: the .csv file to read and the .json file with the values
    // expected from it. The source folder is compiled in, so the working folder does not matter.
    for (const auto& f : files) {
        const QString base =
            QStringLiteral(QUELBRIX_SOURCE_DIR "/tests/fixtures/csv/") + QLatin1String(f.name);
        FileLines lines(base + ".csv");
        const ReadResult result = readAll(lines, QChar(f.sep));
        EXPECT_EQ(result.records, jsonRecords(base + ".json")) << f.name;
        EXPECT_TRUE(result.error.isEmpty()) << f.name;
    }
}

TEST(CsvRecordTest, OneLinePerRecordWhenOff) {
    // With the standard rules off a quoted field cannot run over a line end, so the two lines are
    // two records. The first field loses its outer quotes but keeps the doubled one, "\"c" without
    // a closing quote gives an empty value, and "d\"" stays as it is.
    TextLines text(QStringLiteral("\"a\"\"b\";\"c\nd\""));
    const ReadResult result = readAll(text, QLatin1Char(';'), false);
    EXPECT_EQ(result.records, (QList<QStringList>{{"a\"\"b", ""}, {"d\""}}));
    EXPECT_EQ(result.startLines, (QList<qint64>{1, 2}));
}

TEST(CsvRecordTest, TheHeaderKeepsItsTextAsRead) {
    TextLines text(QStringLiteral("\"a\r\nb\",c\nd"));
    RecordCursor cursor(text, QLatin1Char(','), true);
    // The text keeps the quotes and the CR LF inside them, while the names are the cut values
    // without the quotes.
    const CsvHeader header = cursor.readHeader();
    EXPECT_EQ(header.text, QStringLiteral("\"a\r\nb\",c"));
    EXPECT_EQ(header.names, (QStringList{"a\r\nb", "c"}));
}

} // namespace
