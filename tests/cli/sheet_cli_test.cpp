// SPDX-License-Identifier: MIT
// quelbrix-gen reads spreadsheets as it reads CSV files: directly, with --sheet, from a job.
#include "gen_process.h"

#include "core/temp_dir.h"
#include "sheets/zip_parts.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Runs the generator on spreadsheets and compares the result with what the same data gives as CSV.
// The first test takes the CSV run as the measure and repeats it with the sheet chosen by name, by
// number and from a saved job. The second checks the messages for wrong sheets and files. The last
// builds small .ods and .xlsx files with the odsContent(), odsRow() and odsCell() helpers and
// writeZip(), then runs each under a memory limit, where the generator has to refuse it with a
// message instead of running out of memory.
QString sheetFixture(const char* name) {
    return fixturePath("sheets/") + QLatin1String(name);
}

// The count stands without quotation marks, so a number read from a sheet must be written just as
// the CSV has it, as in 2.5.
const char Template[] = "INSERT INTO t VALUES ('@@code@@', @@count@@);";

TEST(SheetCli, ASheetGivesTheCodeOfItsCsvDirectlyWithSheetAndFromAJob) {
    TempDir dir;
    const QString tpl = dir.write("t.tpl", Template);
    // The CSV needs its own separator and quoting; the sheet ignores both.
    const GenResult csv = RunGen({"--defaults", "--template", tpl, "--separator", "comma",
                                  "--rfc4180", sheetFixture("other.csv")});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    // Checks the measure itself: without it, two equally empty outputs would pass the comparisons
    // below.
    ASSERT_TRUE(csv.out.contains("('b', 2.5)"));
    // The same sheet by its name and by its place, counted from 1.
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
    // With the line breaks around it the text must be a whole line, not a part of another setting.
    EXPECT_TRUE(bytesOf(job).contains("\nsheet = Other\n"));
    // Neither template nor sheet is given here, so both have to come from the job.
    const GenResult fromJob = RunGen({"--job", job});
    EXPECT_EQ(fromJob.exitCode, 0) << fromJob.err.toStdString();
    EXPECT_EQ(fromJob.out, csv.out);
}

TEST(SheetCli, FaultsNameTheFileAndTheSheets) {
    TempDir dir;
    const QString tpl = dir.write("t.tpl", Template);
    // Plain text under a spreadsheet's name: the message shows that the content is looked at and
    // not just the ending.
    const QString fake = dir.write("fake.xlsx", "code,count\n");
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
        EXPECT_EQ(run.out, QByteArray());
    }
}

// The rows go in as raw XML. The declaration stands before the root element, the only place where
// XML allows a document type. The three helpers are used only in the test below, whose body is
// left out under a sanitizer; the attribute keeps that build free of warnings.
[[maybe_unused]] QByteArray odsContent(const QByteArray& rows, const QByteArray& declaration = {}) {
    return "<?xml version=\"1.0\"?>" + declaration +
           "<office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"><office:body>"
           "<office:spreadsheet><table:table table:name=\"T\">" +
           rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
}

// The attributes follow the element's name directly, so they must begin with a space, as the
// repeat count below does.
[[maybe_unused]] QByteArray odsCell(const QByteArray& attributes, const QByteArray& text) {
    return "<table:table-cell" + attributes + "><text:p>" + text + "</text:p></table:table-cell>";
}

[[maybe_unused]] QByteArray odsRow(const QByteArray& cells, const QByteArray& attributes = {}) {
    return "<table:table-row" + attributes + ">" + cells + "</table:table-row>";
}

TEST(SheetCli, SmallFilesThatStandForGigabytesAreRefusedWithinAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer needs more address space than the limit leaves";
#else
    TempDir dir;
    const QString tpl = dir.write("t.tpl", "x");
    const QByteArray huge = " table:number-columns-repeated=\"9223372036854775807\"";
    // Entities of a few kilobytes each, used a million times: a kilobyte packed, gigabytes read.
    QByteArray laughs = "<!DOCTYPE d [<!ENTITY e0 \"laughlaughlaughlaughlaughlaughlaughlaugh\">";
    // Each level repeats the one before ten times: e0 has 40 characters, e1 400 and e2 4000. A
    // million uses of e2 stand for 4 GB.
    for (int i = 1; i < 3; ++i)
        laughs += "<!ENTITY e" + QByteArray::number(i) + " \"" +
                  ("&e" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    laughs += "]>";
    const QByteArray many = QByteArray("&e2;").repeated(1'000'000);
    const QByteArray book = "<workbook><sheets><sheet name=\"" + many +
                            "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // An ordinary first row, so that the fault lies further on and the message has to name the
    // right place, as in cell XFD2.
    const QByteArray a = odsRow(odsCell({}, "a"));
    // The sizes are chosen to pass the limit of 1 GiB, or 1,073,741,824 bytes. 23,000 runs of
    // 65,536 spaces make 1,507,328,000 in one cell. 16,384 cells of 65,536 spaces make exactly 1
    // GiB, so what stands between the cells takes the row over it.
    const struct {
        const char* what;
        QString path;
        QByteArray said;
    } cases[] = {
        {"a value repeated across all columns",
         writeZip(dir.path("columns.ods"),
                  {{"content.xml", odsContent(a + odsRow(odsCell({}, "a") + odsCell(huge, "b")))}}),
         "sheet \"T\", cell XFD2: beyond the last column a sheet may have"},
        {"a row with a value repeated without end",
         writeZip(
             dir.path("rows.ods"),
             {{"content.xml",
               odsContent(a + odsRow(odsCell({}, "b"),
                                     " table:number-rows-repeated=\"9223372036854775807\""))}}),
         "sheet \"T\", row 16777217: beyond the last row a sheet may have"},
        {"entities in the content",
         writeZip(dir.path("laughs.ods"),
                  {{"content.xml", odsContent(odsRow(odsCell({}, many)), laughs)}}),
         "its part content.xml has a document type declaration"},
        {"entities in the workbook",
         writeZip(dir.path("laughs.xlsx"), {{"xl/workbook.xml", laughs + book}}),
         "its part xl/workbook.xml has a document type declaration"},
        {"repeated spaces past the longest line",
         writeZip(dir.path("spaces.ods"),
                  {{"content.xml",
                    odsContent(odsRow(
                        odsCell({}, QByteArray("<text:s text:c=\"65536\"/>").repeated(23000))))}}),
         "sheet \"T\", cell A1: the cell holds more than 1 GiB, the most a line may hold"},
        {"a long cell repeated across a row",
         writeZip(
             dir.path("wide.ods"),
             {{"content.xml", odsContent(odsRow(odsCell(" table:number-columns-repeated=\"16384\"",
                                                        "<text:s text:c=\"65536\"/>")))}}),
         "sheet \"T\", row 1: the row holds more than 1 GiB, the most a line may hold"},
    };
    for (const auto& c : cases) {
        GenRun run({"--defaults", "--no-comment", "--template", tpl, c.path});
        run.timeoutMs = 30'000;
        run.outputFile = QStringLiteral("/dev/null"); // an endless run must not fill the test
        // The limit is set in the child, so the test process keeps its own. It is 2.5 GiB; the
        // cast comes before the shift because 2560 << 20 does not fit into a 32-bit int.
        run.inChild = [] {
            // Room for one cell at the longest line's size while it grows, not for more.
            const rlimit limit{rlim_t(2560) << 20, rlim_t(2560) << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        };
        const GenResult r = RunGen(run);
        // A process that was killed or crashed for lack of memory would not end with 1, so this
        // tells a refusal from a collapse.
        EXPECT_EQ(r.exitCode, 1) << c.what;
        // The message must be the first thing on standard error. A failure prints just its first
        // 300 bytes, as the text may be very long.
        EXPECT_TRUE(r.err.startsWith("quelbrix-gen: " + QFile::encodeName(c.path) + ": " + c.said))
            << c.what << ": " << r.err.left(300).toStdString();
    }
#endif
}

} // namespace
