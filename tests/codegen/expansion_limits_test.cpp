// SPDX-License-Identifier: MIT
// A record whose code would grow without measure is refused with a message that says where and
// why; records of any real size, however large their values, are not.

#include "codegen/expansion.h"
#include "codegen/record_expander.h"
#include "csv/csv_split.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <malloc.h>

namespace {

struct LimitCase {
    const char* what;
    QString templateText;
    QStringList fields;         // the header; the template fields are given below
    QStringList templateFields; // in the order the template names them, repeats included
    QString line;
    ReplaceRow row2;
    qsizetype codeLimit;
    // Expected: refused with this cause (and row), or the block's size when it is not refused.
    bool refused;
    RecordTooLargeError::Cause cause = RecordTooLargeError::Cause::Values;
    int row = 0;
    qsizetype blockSize = 0;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.what;
}

QString repeated(const QString& text, int times) {
    QString out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

class ExpansionLimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(ExpansionLimitTest, RefusesOnlyRecordsPastTheLimit) {
    const LimitCase& c = GetParam();
    ExpansionOptions options;
    options.codeLimit = c.codeLimit;
    options.rows[1] = c.row2;
    RecordExpander expander(u';', QStringLiteral("@@"), c.templateText, c.fields, c.templateFields,
                            options);
    QString output = QStringLiteral("before\r\n");
    try {
        expander.expandRecord(c.line, output, 12);
        ASSERT_FALSE(c.refused) << "not refused; code of " << output.size() << " characters";
        EXPECT_EQ(output.size(), 8 + c.blockSize + 2);
    } catch (const RecordTooLargeError& error) {
        ASSERT_TRUE(c.refused) << error.what();
        EXPECT_EQ(error.cause, c.cause);
        EXPECT_EQ(error.row, c.row);
        EXPECT_EQ(error.line, 12);
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Line 12: "))) << error.what();
        // Nothing of the refused record reaches the output.
        EXPECT_EQ(output, QStringLiteral("before\r\n"));
    }
}

const QString ThreeUses = QStringLiteral("@@N@@ @@N@@ @@N@@");

INSTANTIATE_TEST_SUITE_P(
    Records, ExpansionLimitTest,
    testing::Values(
        // The value holds the placeholder that the template uses three times: each use doubles
        // the block (2 KB of data would need gigabytes).
        LimitCase{"value holding a placeholder used again",
                  ThreeUses,
                  {"N"},
                  {"N", "N", "N"},
                  repeated(QStringLiteral("@@N@@"), 400),
                  {},
                  1 << 20,
                  true},
        LimitCase{"a later field's placeholder in a value",
                  QStringLiteral("@@A@@ @@B@@ @@B@@"),
                  {"A", "B"},
                  {"A", "B", "B"},
                  repeated(QStringLiteral("@@B@@"), 300) + QStringLiteral(";") +
                      repeated(QStringLiteral("@@B@@"), 300),
                  {},
                  1 << 20,
                  true},
        // A long value used very often, without any placeholder in it.
        LimitCase{"many uses of a long value",
                  repeated(QStringLiteral("@@N@@"), 2000),
                  {"N"},
                  {"N"},
                  QString(1000, u'v'),
                  {},
                  1 << 20,
                  true},
        LimitCase{"find-and-replace that multiplies",
                  QStringLiteral("@@N@@"),
                  {"N"},
                  {"N"},
                  QString(5000, u'a'),
                  ReplaceRow{true, QStringLiteral("a"), QString(500, u'b')},
                  1 << 20,
                  true,
                  RecordTooLargeError::Cause::Row,
                  2},
        // Large records are not refused: the limit grows with the record and the template.
        LimitCase{"large value used twice",
                  QStringLiteral("@@N@@ @@N@@"),
                  {"N"},
                  {"N"},
                  QString(100000, u'v'),
                  {},
                  1000,
                  false,
                  {},
                  0,
                  200001},
        LimitCase{"values holding placeholders, within the limit",
                  ThreeUses,
                  {"N"},
                  {"N", "N", "N"},
                  QStringLiteral("@@N@@@@N@@"), // twelve copies after three steps
                  {},
                  1000,
                  false,
                  {},
                  0,
                  12 * 10 + 2}));

TEST(ExpansionLimitTest, MessageNamesLineAndCause) {
    const RecordTooLargeError values(RecordTooLargeError::Cause::Values, 0, qsizetype(1) << 27);
    EXPECT_EQ(values.message(),
              QStringLiteral("The code of a record grows past 256 MiB; the values put in for the "
                             "placeholders make it grow (a value may hold a placeholder that the "
                             "template uses more than once)."));
    const RecordTooLargeError row =
        RecordTooLargeError(RecordTooLargeError::Cause::Row, 3, qsizetype(1) << 27).atLine(1234567);
    EXPECT_EQ(row.message(), QStringLiteral("Line 1234567: the code of this record grows past "
                                            "256 MiB; find-and-replace row 3 makes it grow."));
    EXPECT_EQ(row.line, 1234567);
}

} // namespace

namespace {

/** UTF-8 code gathered in one byte array. */
class GatheredBytes : public Utf8CodeOut {
public:
    void append(QByteArrayView bytes) override { code += bytes; }
    bool atLineStart() const override { return true; }
    QByteArray code;
};

/** How one record came out: its code in UTF-8, or the refusal's cause and row. */
QString outcome(const std::function<QByteArray()>& expand) {
    try {
        return QString::fromUtf8(expand());
    } catch (const RecordTooLargeError& error) {
        return QStringLiteral("refused %1 %2 at %3")
            .arg(int(error.cause))
            .arg(error.row)
            .arg(error.line);
    }
}

} // namespace

// The byte path measures a huge record's code instead of building it; it must draw the line
// exactly where the text path does, in UTF-16 code units, whatever the options.
TEST(ExpansionLimitTest, TheBytePathRefusesExactlyWhatTheTextPathRefuses) {
    struct Case {
        const char* what;
        QString unit; // the value is this, repeated
        ValueEscape escape = ValueEscape::None;
        bool emptyAsNull = false;
        ReplaceRow row2 = {};
    };
    const Case cases[] = {
        {"plain", QStringLiteral("v")},
        {"escaped", QStringLiteral("&v'"), ValueEscape::Html},
        {"escaped for C", QStringLiteral("\"\\"), ValueEscape::C},
        {"empty as NULL", QStringLiteral("v"), ValueEscape::Json, true},
        {"beyond ASCII", QStringLiteral("é\U0001D11Ex")},
        {"a row that lengthens", QStringLiteral("ax"), ValueEscape::None, false,
         ReplaceRow{true, QStringLiteral("A"), QStringLiteral("bbb")}},
        {"a row that shortens", QStringLiteral("ax"), ValueEscape::None, false,
         ReplaceRow{true, QStringLiteral("aX"), QStringLiteral("y")}},
    };
    // Five uses of N: the code passes four times the record and the template at about 120
    // characters of value.
    const QString templateText = QStringLiteral("@@N@@|@@N@@|@@E@@|@@N@@|@@N@@|@@N@@");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpansionOptions options;
        options.codeLimit = 100;
        options.escape = c.escape;
        options.emptyAsNull = c.emptyAsNull;
        options.rows[1] = c.row2;
        const QStringList fields{"N", "E"};
        const QStringList used{"N", "E"};
        RecordExpander text(u';', QStringLiteral("@@"), templateText, fields, used, options);
        RecordExpander bytes(u';', QStringLiteral("@@"), templateText, fields, used, options);
        ASSERT_TRUE(bytes.utf8Capable());
        int refused = 0;
        int bytePath = 0;
        for (int times = 1; times < 200; ++times) {
            const QString line = repeated(c.unit, times) + u';';
            const QString want = outcome([&] {
                QString code;
                text.expandRecord(line, code, 7);
                return code.toUtf8();
            });
            const QByteArray lineBytes = line.toUtf8();
            std::vector<QByteArrayView> split;
            splitCsvLineBytes(lineBytes, split, ';');
            bool taken = false;
            const QString got = outcome([&] {
                GatheredBytes out;
                taken = bytes.expandUtf8(split, true, lineBytes, out, 7);
                return out.code;
            });
            if (!taken && !got.startsWith(QStringLiteral("refused")))
                continue; // left to the text path
            ++bytePath;
            refused += want.startsWith(QStringLiteral("refused"));
            ASSERT_EQ(got, want) << times << " times " << c.unit.toStdString();
        }
        EXPECT_GT(refused, 0);
        EXPECT_GT(bytePath, refused);
    }
}

// Filters that multiply a value are stopped at the step that would take it past the limit,
// before that value is made, on both paths and with the field's name in the message. Done to
// the end, these chains would make values of hundreds of megabytes.
TEST(ExpansionLimitTest, FiltersThatMultiplyAValueAreStoppedBeforeItGrowsPastTheLimit) {
    const QString sixteen(16, u'a');
    QString replaces = QStringLiteral("N");
    for (int i = 0; i < 5; ++i)
        replaces += QStringLiteral("|replace(a,%1)").arg(sixteen);
    QString sqls = QStringLiteral("N");
    for (int i = 0; i < 18; ++i)
        sqls += QStringLiteral("|sql");
    const struct {
        QString placeholder;
        QString value;
    } cases[] = {
        {replaces, QString(100, u'a')},                         // 100 * 16^5 characters
        {sqls, QString(10, u'\'')},                             // doubled eighteen times
        {replaces, QString::fromUtf8("é") + QString(99, u'a')}, // decoded first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placeholder.left(30).toStdString());
        ExpansionOptions options;
        options.codeLimit = 1 << 20;
        const QString templateText = QStringLiteral("x @@%1@@ y").arg(c.placeholder);
        RecordExpander expander(u';', QStringLiteral("@@"), templateText, {"N"}, {c.placeholder},
                                options);
        const QString want = QStringLiteral("Line 12: the code of this record grows past 2 MiB; "
                                            "the filters of field N make its value grow.");
        QString output = QStringLiteral("before\r\n");
        try {
            expander.expandRecord(c.value, output, 12);
            ADD_FAILURE() << "text path: not refused";
        } catch (const RecordTooLargeError& error) {
            EXPECT_EQ(error.cause, RecordTooLargeError::Cause::Filters);
            EXPECT_EQ(error.field, QStringLiteral("N"));
            EXPECT_EQ(error.message(), want);
        }
        EXPECT_EQ(output, QStringLiteral("before\r\n"));

        const QByteArray line = c.value.toUtf8();
        const std::vector<QByteArrayView> split{line};
        GatheredBytes out;
        ASSERT_TRUE(expander.utf8Capable());
        try {
            expander.expandUtf8(split, true, line, out, 12);
            ADD_FAILURE() << "byte path: not refused";
        } catch (const RecordTooLargeError& error) {
            EXPECT_EQ(error.cause, RecordTooLargeError::Cause::Filters);
            EXPECT_EQ(error.message(), want);
        }
        EXPECT_TRUE(out.code.isEmpty());
    }
}

// The templates made for the ways a record's tested fields are empty or filled are kept within
// their bytes for all workers together, and the code does not change when they are made anew.
// Kept without a bound, these would hold 256 of them (tens of megabytes here, gigabytes for a
// large template).
TEST(ExpansionLimitTest, TheVariantsOfConditionalPiecesStayWithinTheirBytesForAllWorkers) {
    QStringList fields;
    QString templateText = QStringLiteral("@@ID@@\r\n");
    for (int f = 0; f < 8; ++f) {
        const QString name = QStringLiteral("F%1").arg(f);
        fields << name;
        templateText += QStringLiteral("@@?%1@@%2 @@%1@@\r\n@@/%1@@@@!%1@@none\r\n@@/%1@@")
                            .arg(name, QString(5000, QChar(u'a' + f)));
    }
    fields << QStringLiteral("ID");
    const QStringList used = [&] {
        QStringList names;
        for (qsizetype at = templateText.indexOf(u"@@"); at >= 0;) {
            const qsizetype end = templateText.indexOf(u"@@", at + 2);
            names << templateText.mid(at + 2, end - at - 2);
            at = templateText.indexOf(u"@@", end + 2);
        }
        return names;
    }();
    // Every way the eight fields can be filled, twice, in a scrambled order.
    std::vector<QString> lines;
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 256; ++k) {
            const int ways = (k * 167 + round * 59) % 256;
            QString line;
            for (int f = 0; f < 8; ++f)
                line += (ways >> f & 1 ? QStringLiteral("v%1").arg(f) : QString()) + u';';
            lines.push_back(line + QString::number(k));
        }
    ExpansionOptions unbounded;
    unbounded.variantBytes = qint64(1) << 40;
    RecordExpander reference(u';', QStringLiteral("@@"), templateText, fields, used, unbounded);
    std::vector<QString> want;
    for (const QString& line : lines) {
        want.emplace_back();
        reference.expandRecord(line, want.back());
    }
    EXPECT_GT(reference.variantBytes(), qint64(20) << 20);

    ExpansionOptions options;
    options.variantBytes = qint64(2) << 20;
    const auto heapInUse = [] { return qint64(mallinfo2().uordblks); };
    const qint64 heapBefore = heapInUse();
    RecordExpander first(u';', QStringLiteral("@@"), templateText, fields, used, options);
    std::vector<RecordExpander> workers(3, first);
    qint64 mostHeap = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        RecordExpander& worker = workers[i % workers.size()];
        QString code;
        if (i % 2 == 0) {
            worker.expandRecord(lines[i], code);
        } else {
            const QByteArray line = lines[i].toUtf8();
            std::vector<QByteArrayView> split;
            splitCsvLineBytes(line, split, ';');
            GatheredBytes out;
            ASSERT_TRUE(worker.expandUtf8(split, true, line, out));
            code = QString::fromUtf8(out.code);
        }
        ASSERT_EQ(code, want[i]) << lines[i].toStdString();
        ASSERT_LE(first.variantBytes(), options.variantBytes);
        mostHeap = std::max(mostHeap, heapInUse() - heapBefore);
    }
    EXPECT_GT(first.variantBytes(), 0); // some were kept
    // What the heap gave them: the budget, each worker's variant of the moment and its buffers.
    // (Not measured where a sanitizer keeps the heap.)
    if (mostHeap > 0) {
        EXPECT_LT(mostHeap, options.variantBytes + (qint64(2) << 20));
    }
}

// Where the limit grows with the record, the byte path, which knows the record's size in bytes,
// must refuse a filtered value exactly where the text path does, in UTF-16 code units.
TEST(ExpansionLimitTest, TheBytePathRefusesAFilteredValueWhereTheTextPathDoes) {
    ExpansionOptions options;
    options.codeLimit = 100;
    for (const char* placeholder : {"N|replace(a,aaaaaaaa)", "N|sql|sql|sql|sql|sql"}) {
        SCOPED_TRACE(placeholder);
        const QString name = QString::fromUtf8(placeholder);
        const QString templateText = QStringLiteral("<@@%1@@>").arg(name);
        RecordExpander text(u';', QStringLiteral("@@"), templateText, {"N"}, {name}, options);
        RecordExpander bytes(u';', QStringLiteral("@@"), templateText, {"N"}, {name}, options);
        int refused = 0;
        for (int m = 0; m < 200; m += 3) {
            const QString line =
                QString(60, QChar(0xE9)) + QString(m, u'a') + QString(m / 4, u'\'');
            const QString want = outcome([&] {
                QString code;
                text.expandRecord(line, code, 7);
                return code.toUtf8();
            });
            const QByteArray lineBytes = line.toUtf8();
            const std::vector<QByteArrayView> split{lineBytes};
            const QString got = outcome([&] {
                GatheredBytes out;
                EXPECT_TRUE(bytes.expandUtf8(split, true, lineBytes, out, 7));
                return out.code;
            });
            ASSERT_EQ(got, want) << m;
            refused += want.startsWith(QStringLiteral("refused 2"));
        }
        EXPECT_GT(refused, 0);
    }
}
