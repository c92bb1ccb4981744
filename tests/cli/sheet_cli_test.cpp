// SPDX-License-Identifier: MIT
// quelbrix-gen reads spreadsheets as it reads CSV files: directly, with --sheet, from a job.
#include "gen_process.h"

#include "core/temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace {

QString sheetFixture(const char* name) {
    return fixturePath("sheets/") + QLatin1String(name);
}

// The code stands in apostrophes and the count bare, so a sheet's number has to come out written
// as in the CSV: 2.5, not another form of the same value.
const char Template[] = "INSERT INTO t VALUES ('@@code@@', @@count@@);";

TEST(SheetCli, ASheetGivesTheCodeOfItsCsvDirectlyWithSheetAndFromAJob) {
    TempDir dir;
    const QString tpl = dir.write("t.tpl", Template);
    // The CSV needs its own separator and quoting; the sheet ignores both.
    const GenResult csv = RunGen({"--defaults", "--template", tpl, "--separator", "comma",
                                  "--rfc4180", sheetFixture("other.csv")});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    // Comparing outputs alone would also pass if every run gave the same wrong code, so one known
    // row is checked first.
    ASSERT_TRUE(csv.out.contains("('b', 2.5)"));
    // The sheet is named once by its name and once by its position, counted from 1: "Other" comes
    // second, after "Data".
    for (const char* sheet : {"Other", "2"}) {
        const GenResult run = RunGen(
            {"--defaults", "--template", tpl, "--sheet", sheet, sheetFixture("values.xlsx")});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, csv.out);
    }
    // A job keeps the sheet after its files, and reads it again.
    const QString job = dir.path("sheet.quelbrix");
    ASSERT_EQ(RunGen({"--defaults", "--template", tpl, "--sheet", "Other", "--save-job", job,
                      sheetFixture("values.xlsx")})
                  .exitCode,
              0);
    EXPECT_TRUE(bytesOf(job).contains("\nsheet = Other\n"));
    // Only the job is passed here, so template, sheet and input file all have to come from it.
    const GenResult fromJob = RunGen({"--job", job});
    EXPECT_EQ(fromJob.exitCode, 0) << fromJob.err.toStdString();
    EXPECT_EQ(fromJob.out, csv.out);
}

TEST(SheetCli, FaultsNameTheFileAndTheSheets) {
    TempDir dir;
    const QString tpl = dir.write("t.tpl", Template);
    // CSV text under a spreadsheet's name: the extension alone must not make it pass.
    const QString fake = dir.write("fake.xlsx", "code,count\n");
    // Each case pairs the arguments with a piece of the expected message; pieces suffice because
    // full paths differ from run to run.
    const std::pair<QStringList, QByteArray> cases[] = {
        {{"--sheet", "Nope", sheetFixture("values.xlsx")},
         ": no sheet \"Nope\"; the sheets are \"Data\", \"Other\""},
        {{"--sheet", "3", sheetFixture("values.ods")}, "\"Sheet1\", \"Zweite Tabelle\""},
        {{fake}, "fake.xlsx: not a spreadsheet"},
        {{dir.path("missing.ods")}, "missing.ods: "},
    };
    for (const auto& [args, said] : cases) {
        const GenResult run = RunGen(QStringList{"--defaults", "--template", tpl} + args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(said)) << run.err.toStdString();
        // A failed run must leave standard output empty.
        EXPECT_EQ(run.out, QByteArray());
    }
}

} // namespace
