// SPDX-License-Identifier: MIT
// The records a run takes: the condition, its faults, and the run's routes, groups and files.

#include "codegen/folder_code_sink.h"
#include "codegen/generation_run.h"
#include "core/app_error.h"
#include "core/folder_output.h"
#include "csv/line_source.h"

#include "codegen/run_helpers.h"
#include "core/temp_dir.h"
#include "qstring_printer.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

RunSettings settingsFor(const char* templateText, const char* where) {
    RunSettings s;
    s.separator = QLatin1Char(';');
    s.templateText = QString::fromUtf8(templateText);
    s.templateComment = false;
    s.lineEnds = LineEnds::Lf;
    s.where = QString::fromUtf8(where);
    return s;
}

/** The code of the file `path`, or "!" and the error. */
const QByteArray People = "ID;COUNTRY;AGE\n"
                          "1;DE;17\n"
                          "2;US;30\n"
                          "3;AT;18\n"
                          "4;;9\n"
                          "5;de;120\n";

} // namespace

// Each condition on every route: the text route, the byte path, and records in batches on
// workers give the same records taken.
TEST(RecordWhereTest, TakesTheRecordsThatMeetTheConditionOnEveryRoute) {
    const struct {
        const char* where;
        const char* ids;
    } cases[] = {
        {"", "1 2 3 4 5 "},
        {"COUNTRY in(DE,AT)", "1 3 "},
        {"AGE>=18", "2 3 5 "}, // as numbers: 120 is more than 18
        {"AGE<18", "1 4 "},
        {"COUNTRY", "1 2 3 5 "},
        {"!COUNTRY", "4 "},
        {"!COUNTRY in(DE,AT)", "2 4 5 "},
        {"COUNTRY|upper=DE", "1 5 "},
        {"country=US", "2 "}, // a field's name as placeholders find it
        {"#2~^[A-D]", "1 3 "},
        {"COUNTRY=", "4 "},
        {"AGE>200", ""},
    };
    TempDir dir;
    const QString path = dir.write(QStringLiteral("p.csv"), People);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        for (const RunTuning& tuning : {textRoute(), RunTuning(), threadedRuns(8)}) {
            const RunSettings s = tuned(settingsFor("@@ID@@ ", c.where), tuning);
            GenerationResult result;
            QByteArray code = runFile(s, path, result);
            code.replace('\n', "");
            EXPECT_EQ(code, QByteArray(c.ids));
            EXPECT_EQ(result.records, 5);
            EXPECT_EQ(result.taken, QByteArray(c.ids).count(' '));
        }
    }
}

TEST(RecordWhereTest, ManyRecordsOnWorkersKeepTheirOrder) {
    QByteArray bytes = "ID;N\n";
    QByteArray want;
    for (int i = 1; i <= 20000; ++i) {
        bytes += QByteArray::number(i) + ';' + QByteArray::number(i % 10) + '\n';
        if (i % 10 == 3)
            want += "<" + QByteArray::number(i) + ">\n";
    }
    TempDir dir;
    const QString path = dir.write(QStringLiteral("n.csv"), bytes);
    for (const bool standard : {false, true}) {
        RunSettings s = tuned(settingsFor("<@@ID@@>", "N=3"), threadedRuns(4096, 3));
        s.standardCsv = standard;
        GenerationResult result;
        EXPECT_EQ(runFile(s, path, result), want);
        EXPECT_EQ(result.taken, 2000);
    }
}

// A record not taken is in no group: no text between, no header or footer of its own, and the
// groups' sizes count the records taken.
TEST(RecordWhereTest, RecordsNotTakenAreInNoGroup) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("p.csv"), People);
    RunSettings s = settingsFor("@@ID@@", "AGE>=18");
    s.groups.header = QStringLiteral("[");
    s.groups.footer = QStringLiteral("]");
    s.groups.between = QStringLiteral(",");
    s.groups.size = QStringLiteral("2");
    for (const RunTuning& tuning : {textRoute(), RunTuning(), threadedRuns(8)}) {
        GenerationResult result;
        EXPECT_EQ(runFile(tuned(s, tuning), path, result), "[\n2,\n3\n]\n[\n5\n]\n");
    }
}

// With many files, only the records taken get one, numbered among themselves.
TEST(RecordWhereTest, OnlyTheRecordsTakenGetFiles) {
    QTemporaryDir dir;
    RunSettings s = settingsFor("@@ID@@", "COUNTRY|upper=DE");
    s.fileNameTemplate = QStringLiteral("@@#record@@-@@ID@@.txt");
    runInto(dir.path(), s, QString::fromUtf8(People.trimmed()).split(u'\n'));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("1-1.txt"), QStringLiteral("2-5.txt")}));
}

// A condition that cannot be read stops the run before anything is written, naming it; a
// filter that fails on a value names the record's line.
TEST(RecordWhereTest, FaultsNameTheCondition) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("p.csv"), People);
    const struct {
        const char* where;
        const char* message;
    } cases[] = {
        {"NOPE=1",
         "!Error in the condition of the records to take \"NOPE=1\": Error: field name within "
         "template not available in CSV data: \r\n NOPE=1 \r\n (maybe also caused by wrong CSV "
         "separator) The fields of the header: ID, COUNTRY, AGE"},
        {"AGE==1", "!Error in the condition of the records to take \"AGE==1\": Error: unknown "
                   "operator in placeholder AGE==1 (the operators are =, !=, <, <=, >, >=, ~ and "
                   "in(...))"},
        {"COUNTRY in(DE", "!Error in the condition of the records to take \"COUNTRY in(DE\": "
                          "Error: the list in placeholder COUNTRY in(DE is malformed (write "
                          "in(A,B,C), the \")\" last)"},
        {"COUNTRY|nope=1", "!Error in the condition of the records to take \"COUNTRY|nope=1\": "
                           "Error: unknown filter or wrong arguments in placeholder "
                           "COUNTRY|nope=1"},
        // The numbers are the run's, counted over the records taken: never a condition's.
        {"#record<=2", "!Error in the condition of the records to take \"#record<=2\": Error: "
                       "#record is a value the run computes as it writes code, not a field of "
                       "the records: the records to take are chosen by their fields"},
        {"!#group", "!Error in the condition of the records to take \"!#group\": Error: #group "
                    "is a value the run computes as it writes code, not a field of the records: "
                    "the records to take are chosen by their fields"},
        {"AGE|decimal|left(1)=1", "1\n3\n5\n"}, // every AGE is a number
        {"COUNTRY|decimal=1", "!Error in line 2, field COUNTRY: the value \"DE\" is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        GenerationResult result;
        const QByteArray code = runFile(settingsFor("@@ID@@", c.where), path, result);
        EXPECT_EQ(code, QByteArray(c.message));
    }
    GenerationResult result;
    const QByteArray code = runFile(settingsFor("@@ID@@", "COUNTRY~("), path, result);
    EXPECT_TRUE(code.startsWith("!Error in the condition of the records to take \"COUNTRY~(\": "
                                "Error: the regular expression in placeholder COUNTRY~( is not "
                                "valid: "))
        << code.toStdString();
}

// Without a header the fields are named by position, and the first line is a record too.
TEST(RecordWhereTest, PositionsWithoutAHeader) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("p.csv"), People);
    RunSettings s = settingsFor("@@#1@@", "#3>=18");
    s.noHeader = true;
    GenerationResult result;
    // "AGE" is no number: it comes after "18" by code points.
    EXPECT_EQ(runFile(s, path, result), "ID\n2\n3\n5\n");
}
