// SPDX-License-Identifier: MIT
// Records numbered, taken or grouped by value as they are read, expanded on the workers: the
// same code as on the run's thread, in the same order, whatever the batches.

#include "codegen/code_sinks.h"
#include "codegen/generation_run.h"
#include "core/app_error.h"
#include "csv/line_source.h"

#include "codegen/run_helpers.h"
#include "core/temp_dir.h"
#include "qstring_printer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

/**
 * Customers in runs of one to four orders, some quantities empty, some customers not ASCII, and
 * one quantity that is no number.
 */
QByteArray orders(int count) {
    QByteArray csv = "CUST;ITEM;QTY\n";
    int cust = 1;
    for (int i = 0; i < count; ++i) {
        if (i % 7 == 0 || i % 5 == 3)
            ++cust;
        const QByteArray name =
            cust % 11 == 0 ? "Müller" + QByteArray::number(cust) : "c" + QByteArray::number(cust);
        csv += name + ";item" + QByteArray::number(i) + ';' +
               (i == 450     ? QByteArray("x")
                : i % 6 == 0 ? QByteArray()
                             : QByteArray::number(i % 13)) +
               '\n';
    }
    return csv;
}

/** The code of a run, and how many records it read and took. */
QByteArray runCounted(const RunSettings& settings, const QString& path) {
    GenerationResult result;
    bool failed = false;
    QByteArray code = runFile(settings, path, result, &failed);
    if (!failed)
        code += "|records " + QByteArray::number(result.records) + " taken " +
                QByteArray::number(result.taken);
    return code;
}

struct NumberedCase {
    const char* name;
    const char* templateText;
    const char* where;
    const char* groupBy;
    const char* header;
    const char* footer;
    const char* size;
};

void PrintTo(const NumberedCase& c, std::ostream* os) {
    *os << c.name;
}

class NumberedWorkersTest : public ::testing::TestWithParam<NumberedCase> {};

TEST_P(NumberedWorkersTest, WorkersGiveTheCodeOfTheRunsThread) {
    const NumberedCase& c = GetParam();
    TempDir dir;
    const QString path = dir.write(QStringLiteral("orders.csv"), orders(600));
    RunSettings s = semicolonRun(QString::fromUtf8(c.templateText));
    s.lineEnds = LineEnds::Lf;
    s.where = QString::fromUtf8(c.where);
    s.groupBy = QString::fromUtf8(c.groupBy);
    s.groups.header = QString::fromUtf8(c.header);
    s.groups.footer = QString::fromUtf8(c.footer);
    s.groups.size = QString::fromUtf8(c.size);
    s.groups.between = QStringLiteral(",");

    RunTuning alone;
    alone.workers = 0;
    const QByteArray expected = runCounted(tuned(s, alone), path);
    ASSERT_GT(expected.count('\n'), 40) << expected.toStdString();
    // Every separator (one beyond ASCII cuts the records as text) and either reading, every route.
    for (const QChar separator : {QChar(u';'), QChar(u'\t'), QChar(u'\u00A7')}) {
        for (const bool standard : {false, true}) {
            SCOPED_TRACE(QString(separator).toStdString() + (standard ? " standard" : ""));
            RunSettings other = s;
            other.separator = separator;
            other.standardCsv = standard;
            const QString file = dir.write(QStringLiteral("other.csv"),
                                           orders(600).replace(';', QString(separator).toUtf8()));
            for (const qsizetype batch : {qsizetype(1), qsizetype(64), qsizetype(4096)}) {
                EXPECT_EQ(runCounted(tuned(other, threadedRuns(batch, 3)), file), expected)
                    << "batch " << batch;
                RunTuning text = threadedRuns(batch, 2);
                text.textOnly = true;
                EXPECT_EQ(runCounted(tuned(other, text), file), expected)
                    << "text, batch " << batch;
            }
        }
    }
}

const NumberedCase NumberedCases[] = {
    {"RecordAndGroupBySize", "@@#record|zfill(4)@@/@@#group@@ @@ITEM@@", "", "", "", "", "4"},
    {"RecordOfThoseTaken", "@@#record@@ @@CUST@@ @@QTY@@", "QTY>=5", "", "", "", "0"},
    {"RecordInAPiece", "@@?#record>590@@last @@/#record@@@@ITEM@@", "!QTY=", "", "", "", "0"},
    {"GroupsByValue", "@@ITEM@@", "", "CUST", "<@@CUST@@ #@@#group@@>", "</@@#count@@>", "0"},
    {"GroupsByValueNumbered", "@@#group@@.@@#record@@ @@ITEM@@", "QTY~^[0-9]$", "CUST",
     "<@@CUST@@>", "</@@CUST@@ @@#count@@>", "2"},
    {"FailsAtARecord", "@@#record@@ @@QTY|decimal@@", "!QTY=", "CUST", "", "", "0"},
};

INSTANTIATE_TEST_SUITE_P(Runs, NumberedWorkersTest, ::testing::ValuesIn(NumberedCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
