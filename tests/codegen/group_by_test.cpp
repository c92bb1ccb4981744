// SPDX-License-Identifier: MIT
// Records in groups by value: where groups begin, their header and footer, files and faults.

#include "codegen/folder_code_sink.h"
#include "codegen/generation_run.h"
#include "core/app_error.h"
#include "core/folder_output.h"
#include "csv/line_source.h"

#include "codegen/run_helpers.h"
#include "core/temp_dir.h"
#include "qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray Orders = "CUST;ITEM;QTY\n"
                          "1;apple;2\n"
                          "1;pear;3\n"
                          "2;fig;1\n"
                          "1;kiwi;5\n"
                          "1;plum;0\n";

RunSettings byCustomer(const char* header, const char* footer) {
    RunSettings s;
    s.separator = QLatin1Char(';');
    s.templateText = QStringLiteral("@@ITEM@@");
    s.templateComment = false;
    s.lineEnds = LineEnds::Lf;
    s.groupBy = QStringLiteral("CUST");
    s.groups.header = QString::fromUtf8(header);
    s.groups.footer = QString::fromUtf8(footer);
    s.groups.between = QStringLiteral(",");
    return s;
}

} // namespace

// A group begins wherever the value changes, the records as they come (customer 1 comes back);
// the header and footer take the first record's values, the group's number and its count.
TEST(GroupByTest, AGroupBeginsWhereTheValueChanges) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("o.csv"), Orders);
    const struct {
        const char* header;
        const char* footer;
        const char* size;
        const char* where;
        const char* want;
    } cases[] = {
        {"<@@CUST@@ #@@#group@@>", "</@@cust@@: @@#COUNT@@>", "0", "",
         "<1 #1>\napple,\npear\n</1: 2>\n<2 #2>\nfig\n</2: 1>\n<1 #3>\nkiwi,\nplum\n</1: 2>\n"},
        // Without a header or footer only the text between records shows the groups.
        {"", "", "0", "", "apple,\npear\nfig\nkiwi,\nplum\n"},
        // A full group ends too; the next one begins with the same value.
        {"[@@#group@@]", "", "1", "", "[1]\napple\n[2]\npear\n[3]\nfig\n[4]\nkiwi\n[5]\nplum\n"},
        // Records not taken are in no group: customer 1's records around fig make one group.
        {"[@@CUST@@]", "(@@#count@@)", "0", "CUST=1", "[1]\napple,\npear,\nkiwi,\nplum\n(4)\n"},
        // Nor does fig part pear from kiwi; the header holds the first record's value.
        {"'@@ITEM@@'", "", "0", "QTY>=3", "'pear'\npear,\nkiwi\n"},
        // The numbers take filters as any value does.
        {"<@@#group|zfill(2)@@>", "</@@#count|zfill(3)@@ @@#count@@ @@?#count>1@@many@@/#count@@>",
         "0", "QTY>=1",
         "<01>\napple,\npear\n</002 2 many>\n<02>\nfig\n</001 1 >\n<03>\nkiwi\n</001 1 >\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        RunSettings s = byCustomer(c.header, c.footer);
        s.groups.size = QString::fromUtf8(c.size);
        s.where = QString::fromUtf8(c.where);
        for (const RunTuning& tuning : {textRoute(), RunTuning(), threadedRuns(8)})
            EXPECT_EQ(runFile(tuned(s, tuning), path), QByteArray(c.want));
    }
}

// The code template's numbers follow the groups by value and count only the records taken.
TEST(GroupByTest, TheTemplatesNumbersCountGroupsByValueAndRecordsTaken) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("o.csv"), Orders);
    RunSettings s = byCustomer("", "");
    s.groups.between.clear();
    s.templateText = QStringLiteral("@@#record@@/@@#group@@ @@ITEM@@");
    EXPECT_EQ(runFile(s, path), "1/1 apple\n2/1 pear\n3/2 fig\n4/3 kiwi\n5/3 plum\n");
    s.where = QStringLiteral("QTY>=2");
    // fig is in no group, so kiwi goes on with the group of pear.
    EXPECT_EQ(runFile(s, path), "1/1 apple\n2/1 pear\n3/1 kiwi\n");
    s.groupBy.clear();
    EXPECT_EQ(runFile(s, path), "1/1 apple\n2/2 pear\n3/3 kiwi\n");
}

// The groups' texts and the records put in the same instant of the run.
TEST(GroupByTest, TheRunsTimeIsOneInstant) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("o.csv"), Orders);
    RunSettings s = byCustomer("@@#now@@", "@@#now|date(yyyy-MM-dd HH:mm:ss,ss)@@");
    s.groups.between.clear();
    s.templateText = QStringLiteral("@@#now@@");
    const QList<QByteArray> lines = runFile(s, path).split('\n');
    const QByteArray now = lines.value(0);
    const QByteArray s2 = now.right(2);
    EXPECT_EQ(lines, QList<QByteArray>({now, now, now, s2, now, now, s2, now, now, now, s2, ""}));
}

// Without the field set, a header's placeholders stay as they are, as they always did.
TEST(GroupByTest, WithoutItTheHeaderIsPlainText) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("o.csv"), Orders);
    RunSettings s = byCustomer("@@CUST@@ @@#group@@", "");
    s.groupBy.clear();
    s.groups.between.clear();
    EXPECT_EQ(runFile(s, path), "@@CUST@@ @@#group@@\napple\npear\nfig\nkiwi\nplum\n");
}

TEST(GroupByTest, FaultsNameTheFieldOrTheText) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("o.csv"), Orders);
    RunSettings s = byCustomer("", "");
    s.groupBy = QStringLiteral("NOPE");
    EXPECT_EQ(runFile(s, path), "!Error: the records are to be grouped by the field \"NOPE\", "
                                "which the header lacks The fields of the header: CUST, ITEM, QTY");
    s.groupBy = QStringLiteral("CUSTT");
    EXPECT_EQ(runFile(s, path), "!Error: the records are to be grouped by the field \"CUSTT\", "
                                "which the header lacks (did you mean CUST?) The fields of the "
                                "header: CUST, ITEM, QTY");
    // A field with a filter is no plain field: no guess at a name.
    s.groupBy = QStringLiteral("CUST|trim");
    EXPECT_EQ(runFile(s, path), "!Error: the records are to be grouped by the field "
                                "\"CUST|trim\", which the header lacks");
    // The count is known only when the group is whole.
    s = byCustomer("@@#count@@", "");
    EXPECT_EQ(runFile(s, path), "!Error in the group header or footer \"@@#count@@\": Error: field "
                                "name within template not available in CSV data: \r\n #count "
                                "\r\n (maybe also caused by wrong CSV separator) The fields of the "
                                "header: CUST, ITEM, QTY");
    s = byCustomer("", "@@CUST|nope@@");
    EXPECT_EQ(runFile(s, path), "!Error in the group header or footer \"@@CUST|nope@@\": Error: "
                                "unknown filter or wrong arguments in placeholder @@CUST|nope@@");
    // A lookup file the texts cannot read stops the run before any record; a key the file lacks
    // names the line of the group's first record.
    s = byCustomer("@@CUST|lookup(none.csv,K,V)@@", "");
    s.expansion.lookupFolder = dir.path(QString());
    EXPECT_EQ(runFile(s, path), "!Error in the group header or footer "
                                "\"@@CUST|lookup(none.csv,K,V)@@\": Error: lookup file none.csv: "
                                "no such file (" +
                                    dir.path(QStringLiteral("none.csv")).toUtf8() + ")");
    dir.write(QStringLiteral("names.csv"), "K;V\n1;one\n");
    s = byCustomer("@@CUST|lookup(names.csv,K,V)@@", "");
    s.expansion.lookupFolder = dir.path(QString());
    EXPECT_EQ(runFile(s, path), "one\napple,\npear\n!Error in line 4, field CUST: the value "
                                "\"2\" is no key of the lookup file \"names.csv\"");
}

// With many files, each group gets its file, its footer in it.
TEST(GroupByTest, AFilePerGroup) {
    QTemporaryDir dir;
    RunSettings s = byCustomer("[", "] @@#count@@");
    s.fileNameTemplate = QStringLiteral("c@@CUST@@-@@#group@@.txt");
    runInto(dir.path(), s, QString::fromUtf8(Orders.trimmed()).split(u'\n'));
    const auto read = [&](const char* name) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(read("c1-1.txt"), "[\napple,\npear\n] 2\n");
    EXPECT_EQ(read("c2-2.txt"), "[\nfig\n] 1\n");
    EXPECT_EQ(read("c1-3.txt"), "[\nkiwi,\nplum\n] 2\n");
}

// A field of the header named like a group's number keeps its meaning.
TEST(GroupByTest, AFieldNamedLikeTheNumbersKeepsItsMeaning) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("g.csv"), "T;#group\na;x\nb;y\n");
    RunSettings s = byCustomer("@@#group@@", "@@#count@@");
    s.groupBy = QStringLiteral("T");
    s.templateText = QStringLiteral("@@T@@");
    s.groups.between.clear();
    EXPECT_EQ(runFile(s, path), "x\na\n1\ny\nb\n1\n");
}
