// SPDX-License-Identifier: MIT
// Spreadsheets written by other programs give the same code as the same data as CSV.
#include "codegen/generation_run.h"
#include "codegen/run_helpers.h"
#include "core/temp_dir.h"
#include "csv/record_source.h"
#include "qstring_printer.h"
#include "sheets/cell_text.h"
#include "sheets/record_file.h"
#include "sheets/sheet_format.h"
#include "sheets/sheet_reader.h"
#include "sheets/xml_scanner.h"
#include "sheets/zip_parts.h"
#include "test_files.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

QString sheetFixture(const char* name) {
    return fixturePath("sheets/") + QLatin1String(name);
}

/** Each field as NAME=<value>| so that any difference in a value shows. */
RunSettings settingsFor(const QStringList& fields, bool noHeader = false) {
    // For the fields k and v the template becomes [k=<@@k@@>v=<@@v@@>. Without a header it becomes
    // [<@@#1@@><@@#2@@>: columns are then addressed by number from 1, and of `fields` only the
    // length counts.
    RunSettings settings;
    settings.templateComment = false;
    settings.noHeader = noHeader;
    QString text = QStringLiteral("[");
    for (qsizetype i = 0; i < fields.size(); ++i)
        text += noHeader ? QStringLiteral("<@@#%1@@>").arg(i + 1)
                         : QStringLiteral("%1=<@@%1@@>").arg(fields[i]);
    settings.templateText = text;
    return settings;
}

// Runs the whole generation over `source` and hands back the code it wrote. The sink and the
// result are new for each call, so two runs can't mix their output. The result itself is dropped,
// so a run that fails shows up only as different or empty code. Callers pass a newly opened input
// each time, because the run reads through it.
QString codeOf(const RunSettings& settings, RecordInput& source) {
    TextCodeSink sink;
    GenerationResult result;
    runGeneration(settings, source, sink, result);
    return sink.takeNewCode();
}

/** The code of `sheet` of `book`, and that of the CSV file, read as standard CSV. */
void expectSameCode(const char* book, const QString& sheet, const char* csv,
                    const QStringList& fields) {
    // Once the first row gives the names, once it is data like the rest and the template asks for
    // columns by number. A sheet reader that treated its first row differently from the CSV reader
    // would pass one round and fail the other.
    for (const bool noHeader : {false, true}) {
        SCOPED_TRACE(noHeader ? "no header" : "header");
        RunSettings settings = settingsFor(fields, noHeader);
        // The separator and quoting set for CSV must not matter to a sheet.
        settings.separator = u';';
        settings.standardCsv = false;
        SheetInput sheetInput(sheetFixture(book), sheet);
        const QString fromSheet = codeOf(settings, sheetInput);
        // The CSV file needs the comma and standard quoting, so the settings change only after the
        // sheet's code has been taken. Changing them earlier would hide a sheet run that wrongly
        // depends on them.
        settings.separator = u',';
        settings.standardCsv = true;
        FileLines csvLines(sheetFixture(csv));
        EXPECT_EQ(fromSheet, codeOf(settings, csvLines));
        // Two runs that both produce nothing would compare equal, so the comparison counts only
        // when there is code.
        EXPECT_FALSE(fromSheet.isEmpty());
    }
}

// The column names the template asks for in values.xlsx. The comparison without a header uses just
// their number, nine, so a name left out here would also leave the last column unchecked there.
const QStringList ValueFields{"id",    "name", "price", "day", "stamp",
                              "clock", "flag", "calc",  "note"};

// Calls without a sheet name leave the choice to the reader. "2" and "Other" are held to the same
// CSV file, so a sheet can be picked by its name or by its number counted from 1.
TEST(SheetRecords, SheetsGiveTheCodeOfTheirCsv) {
    expectSameCode("values.xlsx", {}, "values.csv", ValueFields);
    expectSameCode("values.xlsx", "Other", "other.csv", {"code", "count"});
    expectSameCode("values.xlsx", "2", "other.csv", {"code", "count"});
    expectSameCode("dates1904.xlsx", {}, "dates1904.csv", {"day", "stamp"});
    expectSameCode("values.ods", {}, "values_ods.csv",
                   {"id", "amount", "share", "price", "day", "stamp", "clock", "flag", "text"});
    expectSameCode("values.ods", "Zweite Tabelle", "second_ods.csv", {"k", "v"});
}

// The run with plain settings gives the expected code; the tuned runs must repeat it exactly, so
// that neither splitting the work nor going through text changes the order or the values of the
// records.
TEST(SheetRecords, WorkersAndTheTextRouteGiveTheSameCode) {
    const RunSettings settings = settingsFor(ValueFields);
    SheetInput plain(sheetFixture("values.xlsx"), {});
    const QString expected = codeOf(settings, plain);
    for (const RunTuning& tuning : {threadedRuns(16), textRoute()}) {
        // Opened anew for each tuning, so that no run starts where another stopped reading.
        SheetInput lines(sheetFixture("values.xlsx"), {});
        EXPECT_EQ(codeOf(tuned(settings, tuning), lines), expected) << tuning.textOnly;
    }
}

TEST(SheetRecords, SheetNamesAndChoices) {
    EXPECT_EQ(sheetNames(sheetFixture("values.xlsx")), (QStringList{"Data", "Other"}));
    EXPECT_EQ(sheetNames(sheetFixture("values.ods")), (QStringList{"Sheet1", "Zweite Tabelle"}));
    // A sheet chosen by number reports its real name, not the "2" it was asked for by.
    EXPECT_EQ(SheetInput(sheetFixture("values.ods"), "2").sheetName(), "Zweite Tabelle");
    for (const char* book : {"values.xlsx", "values.ods"}) {
        try {
            // The unknown name must be refused by the constructor, before a row is asked for. The
            // line after it is reached only when nothing was thrown.
            SheetInput(sheetFixture(book), "Nope");
            ADD_FAILURE() << book;
        } catch (const SheetError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("no sheet \"Nope\"")));
            // Either list of names will do, so that one loop serves both books. The message has to
            // quote the names in the order of the sheets, separated by a comma and a space.
            EXPECT_TRUE(e.message().contains(QLatin1String("\"Data\", \"Other\"")) ||
                        e.message().contains(QLatin1String("\"Sheet1\", \"Zweite Tabelle\"")))
                << e.message().toStdString();
        }
    }
}

// The extension alone decides here: none of the paths given to isSpreadsheetFile has to exist.
// Case is ignored, and .xls is not among the spreadsheets, so such a file goes to the CSV reader.
TEST(SheetRecords, RecordFilesByExtension) {
    EXPECT_TRUE(isSpreadsheetFile("a/b.XLSX"));
    EXPECT_TRUE(isSpreadsheetFile("b.xlsm"));
    EXPECT_FALSE(isSpreadsheetFile("b.xls"));
    EXPECT_FALSE(openRecordFile(sheetFixture("values.csv"))->cutsOwnRecords());
}

TEST(CellText, NumbersAsTheUserSeesThem) {
    // Input and the text expected for it. 0.10000000000000001 and 0.1 are the same double, so the
    // shorter form is written. Whole numbers lose their ".0", leading zeros and the sign of -0.
    // Fifteen digits are still written out, while 1E+15 keeps an exponent; small numbers such as
    // 1e-07 are written out. What is no number, like #N/A or an empty text, passes through
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"12", "12"},       {"12.0", "12"},
        {"0.1", "0.1"},     {"0.10000000000000001", "0.1"},
        {"1E-3", "0.001"},  {"1e-07", "0.0000001"},
        {"-0", "0"},        {"123456789012345", "123456789012345"},
        {"1E+15", "1e+15"}, {"2.5E+20", "2.5e+20"},
        {"007", "7"},       {"-3.25", "-3.25"},
        {"#N/A", "#N/A"},   {"", ""},
    };
    for (const auto& [in, out] : cases) {
        QByteArray text;
        appendNumber(text, in);
        EXPECT_EQ(text, QByteArray(out)) << in;
    }
}

TEST(CellText, DatesOfBothSystemsAndFormatLooks) {
    struct Case {
        double serial;
        NumberLook look;
        // Which day the serial counts from: with true, 0 is 1904-01-01; with false, 1 is
        // 1900-01-01.
        bool mac;
        const char* text;
    };
    // Serial 60 is 1900-02-29, a day the calendar does not have but spreadsheets count, so 61 must
    // be March 1 and not March 2. The fraction is the time of day: .5 is 12:00 and .25 is 06:00.
    // 0.99999999 of a day is 86399.999 seconds, which rounds to 86400; as a bare time that has to
    // wrap to 00:00:00 rather than show 24:00:00.
    const Case cases[] = {
        {1, NumberLook::Date, false, "1900-01-01"},
        {59, NumberLook::Date, false, "1900-02-28"},
        {60, NumberLook::Date, false, "1900-02-29"},
        {61, NumberLook::Date, false, "1900-03-01"},
        {45351.5, NumberLook::DateTime, false, "2024-02-29 12:00:00"},
        {0.99999999, NumberLook::Time, false, "00:00:00"},
        {0.5, NumberLook::Time, false, "12:00:00"},
        {0, NumberLook::Date, true, "1904-01-01"},
        {43830.25, NumberLook::DateTime, true, "2024-01-01 06:00:00"},
    };
    for (const Case& c : cases) {
        QByteArray text;
        appendSerialDate(text, c.serial, c.look, c.mac);
        EXPECT_EQ(text, QByteArray(c.text)) << c.serial;
    }
    // Format codes and what a number under them looks like. Letters count only where they are
    // format letters: the d in "day" stands in quotes and the one in [Red] belongs to a colour, so
    // both codes stay numbers, while [h] in brackets is still an hour. An m is a month in mm/yy
    // and minutes in h:mm. [$-409] is skipped, leaving mmm d to make a date.
    const std::pair<const char*, NumberLook> looks[] = {
        {"yyyy-mm-dd", NumberLook::Date},
        {"mm/yy", NumberLook::Date},
        {"h:mm", NumberLook::Time},
        {"[h]:mm:ss", NumberLook::Time},
        {"dd.mm.yyyy hh:mm", NumberLook::DateTime},
        {"0.00", NumberLook::Number},
        {"\"day\" 0", NumberLook::Number},
        {"[Red]0.0", NumberLook::Number},
        {"0.00E+00", NumberLook::Number},
        {"General", NumberLook::Number},
        {"[$-409]mmm d", NumberLook::Date},
        {"#,##0\\ \"m\"", NumberLook::Number},
    };
    for (const auto& [code, look] : looks)
        EXPECT_EQ(formatCodeLook(QString::fromLatin1(code)), look) << code;
}

TEST(CellText, DurationsAreTimesOrNone) {
    // Durations with the time written for them, or null where they are refused. PT99H99M99S is
    // 362439 seconds, hence 100:40:39: minutes and seconds carry over, hours don't roll into days.
    // Half a second rounds up, so PT8H5M0.5S ends in 01. Refused are years, units out of order,
    // fractions of anything but seconds, exponents, numbers too large to hold, a sign inside, and
    // a number without its unit.
    const std::pair<const char*, const char*> cases[] = {
        {"PT12H30M05S", "12:30:05"},
        {"PT00H00M00S", "00:00:00"},
        {"PT8H5M0.5S", "08:05:01"},
        {"PT99H99M99S", "100:40:39"},
        {"P1DT2H", "26:00:00"},
        {"-PT1H", "-01:00:00"},
        {"PT-1H", nullptr},
        {"PT1e300H", nullptr},
        {"PT99999999999999999999H", nullptr},
        {"P1Y", nullptr},
        {"PT1S2M", nullptr},
        {"PT1.5H", nullptr},
        {"PT", nullptr},
        {"PT5", nullptr},
        {"12:00:00", nullptr},
    };
    for (const auto& [duration, time] : cases) {
        QByteArray text;
        EXPECT_EQ(appendIsoDuration(text, duration), time != nullptr) << duration;
        // For a refused duration `time` is null and makes an empty QByteArray, so this also checks
        // that a failed call leaves nothing half written in the text.
        EXPECT_EQ(text, QByteArray(time)) << duration;
    }
}

/** A zip with the parts `parts` (name, bytes) in `dir`. */
QString writeZip(const TempDir& dir, const QString& name,
                 const QList<std::pair<QString, QByteArray>>& parts) {
    // The call with two arguments goes to another overload, which takes the full path. Callers use
    // the returned string as the path of the new file.
    return writeZip(dir.path(name), parts);
}

// The smallest workbook the tests need: one sheet named S, which finds its part through the id
// rId1. The relationships stored next to it have to use the same id. Messages expected further
// down quote the name S.
const QByteArray Workbook =
    "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
// The target is relative to the folder of the workbook part, so worksheets/sheet1.xml has to be
// stored in the zip as xl/worksheets/sheet1.xml.
const QByteArray WorkbookRels = "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
                                "Target=\"worksheets/sheet1.xml\"/></Relationships>";

// A book of three parts around the XML in `sheet`. It has no styles and no shared strings, so
// cells made for it hold inline texts or plain numbers; a cell of type "s" in such a book refers
// to a string that does not exist.
QString bookWithSheet(const TempDir& dir, const QString& name, const QByteArray& sheet) {
    return writeZip(dir, name,
                    {{"xl/workbook.xml", Workbook},
                     {"xl/_rels/workbook.xml.rels", WorkbookRels},
                     {"xl/worksheets/sheet1.xml", sheet}});
}

/**
 * Reads every row of `path` within `limits`; the message of the SheetError it throws, or ""
 * without one.
 */
QString readingFault(const QString& path, const SheetLimits& limits = {}) {
    try {
        // Opening is inside the try as well, because some faults show when the file is opened and
        // others only when a later row is reached. For the same reason the loop reads to the end
        // without looking at the values. An exception of another type leaves the function and
        // fails the test.
        SheetInput input(path, {}, limits);
        while (input.nextRow()) {
        }
    } catch (const SheetError& e) {
        return e.message();
    }
    return {};
}

TEST(SheetRecords, HostileFilesSayWhatIsWrongAndWhere) {
    TempDir dir;
    // Limits far below what the test files reach, so that files of a few megabytes are enough to
    // meet them: 8 MB for a part, and 100 times the packed size, with ratioFrom at 1 MB.
    SheetLimits limits;
    limits.partBytes = 8 << 20;
    limits.ratio = 100;
    limits.ratioFrom = 1 << 20;
    const QByteArray padding(4 << 20, ' ');
    const QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + QByteArray(600, '\0'));
    QByteArray truncated = bytesOf(sheetFixture("values.xlsx"));
    // Half of the file is cut off at the end. A zip keeps its directory there, so the start still
    // looks like a zip but no part can be found.
    truncated.chop(truncated.size() / 2);
    QByteArray bigRows;
    // Rows up to 9 MB, past the 8 MB a part may have here. Each has its own number, since a row
    // given twice would be refused for that instead. The changing numbers also keep the text from
    // packing as tightly as plain spaces, so the size limit is met and not the ratio.
    for (int r = 1; bigRows.size() < (9 << 20); ++r)
        bigRows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                   "\" t=\"inlineStr\"><is><t>" + QByteArray(200, 'x') + "</t></is></c></row>";
    struct Case {
        QString path;
        // A piece of the message, not the whole of it. The loop separately checks that the message
        // starts with the path of the file.
        const char* said;
    };
    // The files are written while this array is built, before the first one is read. XFE is column
    // 16385, one past the last column XFD. In broken.xlsx the first row is sound, so the fault has
    // to come from reading on; it is said to be "near" B2 because the XML breaks there, while a
    // bad value is pinned to its cell, as in C3. The 8 MB of spaces in bomb.xlsx must be stopped
    // by the ratio, before the size limit is reached.
    const Case cases[] = {
        {dir.write("enc.xlsx", ole), "password-protected workbook or an old binary .xls"},
        {dir.write("old.xls.xlsx", ole), "password-protected"},
        {dir.write("text.xlsx", "id,name\r\n1,a\r\n"), "not a spreadsheet"},
        {dir.write("empty.ods", ""), "empty"},
        {dir.write("cut.xlsx", truncated), "damaged zip"},
        {writeZip(dir, "nobook.xlsx", {{"x.txt", "x"}}), "xl/workbook.xml is missing"},
        {writeZip(dir, "nosheet.xlsx",
                  {{"xl/workbook.xml", Workbook}, {"xl/_rels/workbook.xml.rels", WorkbookRels}}),
         "xl/worksheets/sheet1.xml is missing"},
        {bookWithSheet(dir, "broken.xlsx",
                       "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                       "<row r=\"2\"><c r=\"B2\"><v>2</v></row></sheetData></worksheet>"),
         "sheet \"S\", near cell B2: its part xl/worksheets/sheet1.xml is no valid XML"},
        {bookWithSheet(dir, "string.xlsx",
                       "<worksheet><sheetData><row r=\"3\"><c r=\"C3\" t=\"s\"><v>7</v></c></row>"
                       "</sheetData></worksheet>"),
         "sheet \"S\", cell C3: refers to shared string 7"},
        {bookWithSheet(dir, "wide.xlsx",
                       "<worksheet><sheetData><row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"
                       "</sheetData></worksheet>"),
         "beyond the last column"},
        {bookWithSheet(dir, "bomb.xlsx",
                       "<worksheet><sheetData>" + padding + padding + "</sheetData></worksheet>"),
         "over 100 times its packed size"},
        {bookWithSheet(dir, "big.xlsx",
                       "<worksheet><sheetData>" + bigRows + "</sheetData></worksheet>"),
         "more than 8 MB"},
        {writeZip(dir, "broken.ods", {{"content.xml", "<office:document-content><table"}}),
         "content.xml is no valid XML"},
    };
    for (const Case& c : cases) {
        const QString fault = readingFault(c.path, limits);
        EXPECT_TRUE(fault.startsWith(c.path + QStringLiteral(": "))) << fault.toStdString();
        EXPECT_TRUE(fault.contains(QLatin1String(c.said))) << fault.toStdString();
    }
}

TEST(SheetRecords, SharedStringsAreCountedWhileTheyAreRead) {
    // The bound stops reading inside a string: what lies behind it (here broken XML) is never
    // reached.
    TempDir dir;
    SheetLimits limits;
    limits.sharedStringBytes = 1 << 20;
    // Twenty runs of 100,000 bytes in one string make 2,000,000, against a limit of 1,048,576. The
    // eleventh run passes it, well before the string ends. Counting a string only once it is
    // complete would read on into the broken tag and give the message for invalid XML instead.
    const QByteArray run = "<r><t>" + QByteArray(100'000, 's') + "</t></r>";
    const QString path =
        writeZip(dir, "strings.xlsx",
                 {{"xl/workbook.xml", Workbook},
                  {"xl/_rels/workbook.xml.rels",
                   "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
                   "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
                   "Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
                  {"xl/sharedStrings.xml", "<sst><si>" + run.repeated(20) + "</broken></si></sst>"},
                  {"xl/worksheets/sheet1.xml", "<worksheet><sheetData/></worksheet>"}});
    EXPECT_EQ(readingFault(path, limits), path + ": its shared strings take more than 1 MB");
}

TEST(SheetRecords, SharedStringsRichTextAndEscapesAsExcelWritesThem) {
    // Excel keeps text as shared strings; openpyxl's fixtures hold inline text only.
    TempDir dir;
    // Every element has the prefix x, and the cells carry no references, so they are placed in the
    // order they come. The leading slash in the first target counts from the root of the zip.
    // String 1 joins its two runs, keeping the space after the ampersand and leaving out the
    // phonetic text. In string 2, _x0009_ is a tab and _x005F_ an underscore that protects what
    // follows, so "_x005F_x" gives "_x".
    const QString path = writeZip(
        dir, "shared.xlsx",
        {{"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" "
                         "Target=\"/xl/workbook.xml\"/></Relationships>"},
         {"xl/workbook.xml", Workbook},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
          "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
          "Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
         {"xl/sharedStrings.xml",
          "<x:sst xmlns:x=\"s\"><x:si><x:t>name</x:t></x:si><x:si><x:r><x:rPr><x:b/></x:rPr>"
          "<x:t xml:space=\"preserve\">A &amp; </x:t></x:r><x:r><x:t>B</x:t></x:r>"
          "<x:rPh><x:t>phonetic</x:t></x:rPh></x:si><x:si><x:t>tab_x0009_here_x005F_x</x:t>"
          "</x:si></x:sst>"},
         {"xl/worksheets/sheet1.xml",
          "<x:worksheet xmlns:x=\"s\"><x:sheetData><x:row><x:c t=\"s\"><x:v>0</x:v></x:c>"
          "</x:row><x:row><x:c t=\"s\"><x:v>1</x:v></x:c></x:row><x:row><x:c t=\"s\">"
          "<x:v>2</x:v></x:c></x:row></x:sheetData></x:worksheet>"}});
    SheetInput input(path, {});
    const std::unique_ptr<RecordSource> records = input.records(u',', false);
    // Reading the header takes the first row, so next() begins with the second; the order of the
    // two calls decides what counts as a record.
    EXPECT_EQ(records->readHeader().names, QStringList{"name"});
    ASSERT_TRUE(records->next());
    EXPECT_EQ(records->values(), std::vector<QByteArrayView>{"A & B"});
    ASSERT_TRUE(records->next());
    EXPECT_EQ(records->values(), std::vector<QByteArrayView>{"tab\there_x"});
}

TEST(RecordFormats, EachFileGoesToOneFormat) {
    // The open dialog offers the formats in this order; CSV reads whatever no other takes.
    ASSERT_EQ(recordFormats().size(), 2u);
    EXPECT_STREQ(recordFormats()[0]->filterLabel(), "LabelFilterRecords");
    EXPECT_STREQ(recordFormats()[1]->filterLabel(), "LabelFilterSheets");
    // Only the extension of the file name counts: in "dir.ods/name" it belongs to the folder, so
    // the file is read as CSV. The same goes for .xls and for an empty path, so the choice has an
    // answer for every path here.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b.XLSX", "LabelFilterSheets"}, {"b.xlsm", "LabelFilterSheets"},
        {"b.ods", "LabelFilterSheets"},    {"b.csv", "LabelFilterRecords"},
        {"b.xls", "LabelFilterRecords"},   {"dir.ods/name", "LabelFilterRecords"},
        {"", "LabelFilterRecords"},
    };
    for (const auto& [path, label] : cases) {
        SCOPED_TRACE(path);
        const RecordFormat& format = recordFormatFor(QString::fromUtf8(path));
        EXPECT_STREQ(format.filterLabel(), label);
        // Ties the two properties together: a format cuts its own records exactly when it is the
        // one for sheets. One side is a std::string so that the label's characters are compared
        // and not two pointers.
        EXPECT_EQ(format.cutsOwnRecords(),
                  format.filterLabel() == std::string("LabelFilterSheets"));
    }
}

TEST(RecordFormats, TablesAndOpening) {
    const QString book = sheetFixture("values.ods");
    // For a book the tables are its sheets in order; a CSV file has none, and the empty list tells
    // a caller that there is nothing to choose.
    EXPECT_EQ(recordFormatFor(book).tables(book), (QStringList{"Sheet1", "Zweite Tabelle"}));
    const QString csv = sheetFixture("values.csv");
    EXPECT_TRUE(recordFormatFor(csv).tables(csv).isEmpty());

    // The second sheet by number reads as its own CSV copy.
    OpenedRecords second = recordFormatFor(book).open(book, "2");
    // Checked before `input` is used below; a file with nothing in it is reported through this
    // flag.
    ASSERT_FALSE(second.empty);
    FileLines copy(sheetFixture("second_ods.csv"));
    RunSettings settings = settingsFor({"k", "v"});
    // Both runs share these settings. The comma and standard quoting are there for the CSV copy;
    // the sheet has to give the same code whatever they are.
    settings.separator = u',';
    settings.standardCsv = true;
    EXPECT_EQ(codeOf(settings, *second.input), codeOf(settings, copy));

    TempDir dir;
    const QString blankSheet =
        bookWithSheet(dir, "blank.xlsx", "<worksheet><sheetData/></worksheet>");
    // A sheet without rows and a text file without bytes are both reported as empty, not as
    // errors. A file that can't be found is the opposite case and throws FileError.
    EXPECT_TRUE(recordFormatFor(blankSheet).open(blankSheet, {}).empty);
    const QString blankText = dir.write("blank.csv", "");
    EXPECT_TRUE(recordFormatFor(blankText).open(blankText, {}).empty);
    EXPECT_FALSE(recordFormatFor(csv).open(csv, {}).empty);
    EXPECT_THROW(recordFormatFor(dir.path("none.csv")).open(dir.path("none.csv"), {}), FileError);
    // A format made with other limits opens its sheets with them.
    SheetLimits narrow;
    // values.xlsx has nine columns, so two are too few. The error must come out of open itself,
    // not out of a later read. The default limits then open the same file, which shows that the
    // narrow ones belong to their own format object.
    narrow.columns = 2;
    EXPECT_THROW(SheetFormat(narrow).open(sheetFixture("values.xlsx"), {}), SheetError);
    EXPECT_FALSE(SheetFormat().open(sheetFixture("values.xlsx"), {}).empty);
}

TEST(SheetRecords, LineNumbersAreTheSheetsRows) {
    TempDir dir;
    // The first rows are empty; the record on row 4 is cut short by a value's line break.
    const QString path = bookWithSheet(
        dir, "rows.xlsx",
        "<worksheet><sheetData><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>a</t></is></c>"
        "</row><row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>x\ny</t></is></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>z</t></is></c></row>"
        "</sheetData></worksheet>");
    SheetInput input(path, {});
    // line() gives the sheet row of the record read last. Row 1 is absent, so the header is on 2.
    // The value on row 3 has a line break in it; counting lines of text would put z on 5, but it
    // has to be reported on 4.
    const std::unique_ptr<RecordSource> records = input.records(u',', false);
    EXPECT_EQ(records->readHeader().names, QStringList{"a"});
    EXPECT_EQ(records->line(), 2);
    ASSERT_TRUE(records->next());
    EXPECT_EQ(records->line(), 3);
    ASSERT_TRUE(records->next());
    EXPECT_EQ(records->line(), 4);
    EXPECT_EQ(records->values(), std::vector<QByteArrayView>{"z"});
    EXPECT_FALSE(records->next());
}

/** A row of inline texts (as XML: entities and _xHHHH_ escapes stand for themselves). */
QByteArray inlineRow(int row, const std::vector<QByteArray>& texts) {
    QByteArray xml = "<row r=\"" + QByteArray::number(row) + "\">";
    // The cells carry no reference, so each goes into the column after the one before it.
    for (const QByteArray& text : texts)
        xml += "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    return xml + "</row>";
}

TEST(SheetRecords, ValuesComeThroughAsTheCellsHoldThem) {
    // Characters that mean something to CSV or to a text file, and a cell that is no UTF-8
    // beside one that is: each value is its cell, on every route of a run.
    TempDir dir;
    const struct {
        // The cell as it stands in the file. A carriage return is written as &#13; because XML
        // turns a bare one into a line break on reading.
        QByteArray xml;
        // What the record must hold, as UTF-8. The lone byte \xe9 of the last cell is no valid
        // UTF-8 and is taken as Latin-1, which gives the two bytes of é.
        QByteArray value;
    } cells[] = {
        {"a_x001F_", "a\x1f"},   {"say \"hi\"", "say \"hi\""}, {"\"", "\""},
        {"l1\nl2", "l1\nl2"},    {"c&#13;r", "c\rr"},          {"&#13;\n", "\r\n"},
        {"z_x001A_z", "z\x1az"}, {"t\u00e9", "t\u00e9"},       {"bad\xe9", "bad\u00e9"},
    };
    QByteArray rows = inlineRow(1, {"A", "B"});
    // Row 1 is the header, so cell i is on row i + 2. The second column holds valid UTF-8 in each
    // row: were a whole row converted because of one bad cell, its é would be converted twice.
    for (std::size_t i = 0; i < std::size(cells); ++i)
        rows += inlineRow(int(i) + 2, {cells[i].xml, "x\u00e9"});
    const QString path = bookWithSheet(
        dir, "chars.xlsx", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>");

    const std::unique_ptr<RecordInput> input = openRecordFile(path);
    const std::unique_ptr<RecordSource> records = input->records(u';', false);
    EXPECT_EQ(records->readHeader().names, (QStringList{"A", "B"}));
    for (const auto& cell : cells) {
        ASSERT_TRUE(records->next());
        EXPECT_FALSE(records->whole());
        EXPECT_EQ(records->values(), (std::vector<QByteArrayView>{cell.value, "x\u00e9"}))
            << cell.xml.toStdString();
    }
    EXPECT_FALSE(records->next());

    RunSettings settings;
    settings.templateComment = false;
    settings.templateText = QStringLiteral("[@@A@@|@@B@@]");
    QString plain;
    for (const RunTuning& tuning : {RunTuning(), threadedRuns(16), textRoute()}) {
        SheetInput sheet(path, {});
        const QString code = codeOf(tuned(settings, tuning), sheet);
        // The first round, with the default tuning, sets the code that the other two rounds are
        // held to. It is then compared with itself, which is why the loop below checks the code
        // against the values too.
        if (plain.isNull())
            plain = code;
        EXPECT_EQ(code, plain) << tuning.workers << tuning.textOnly;
    }
    // Agreement between the routes would not show a mistake they share. Here the code has to
    // contain each value in its place, for example [l1, a line break, l2|xé].
    for (const auto& cell : cells)
        EXPECT_TRUE(
            plain.contains(u'[' + QString::fromUtf8(cell.value) + QStringLiteral("|x\u00e9]")))
            << cell.xml.toStdString();
}

TEST(SheetRecords, AGlanceCutsARowAsItsLineWouldBeCut) {
    // A byte between two values; the value at the cut keeps no half character and shows a mark.
    TempDir dir;
    // In the first row, abc takes bytes 1 to 3, byte 4 lies between the values, d is byte 5 and é
    // bytes 6 and 7. A cut at 6 would halve the é, so only d stays; a cut at 7 keeps it. For abc
    // and de, a cut at 3 ends inside the first value, while 4 just reaches the second, which is
    // left with nothing but the mark. "ab" and "c" take exactly 4 bytes, so nothing is cut and no
    // mark appears.
    const struct {
        std::vector<QByteArray> row;
        // How many bytes of a row are kept, counting one between two values.
        qsizetype cut;
        std::vector<QByteArrayView> values;
    } cases[] = {
        {{"abc", "d\u00e9f", "ghi"}, 6, {"abc", "d\u2026"}},
        {{"abc", "d\u00e9f", "ghi"}, 7, {"abc", "d\u00e9\u2026"}},
        {{"abc", "de"}, 3, {"abc\u2026"}},
        {{"abc", "de"}, 4, {"abc", "\u2026"}},
        {{"ab", "c"}, 4, {"ab", "c"}},
    };
    for (const auto& c : cases) {
        const QString path = bookWithSheet(dir, "g.xlsx",
                                           "<worksheet><sheetData>" + inlineRow(1, {"H"}) +
                                               inlineRow(2, c.row) + "</sheetData></worksheet>");
        // The opened file is moved into the glance, which hands out its records shortened. Both
        // objects end with the round, before the next one writes over g.xlsx.
        const std::unique_ptr<RecordInput> input = glanceInput(openRecordFile(path), c.cut, false);
        const std::unique_ptr<RecordSource> records = input->records(u',', false);
        // Takes the row with H, which is shorter than any of the cuts, so that next() gives the
        // row under test.
        records->readHeader();
        ASSERT_TRUE(records->next());
        EXPECT_EQ(records->values(), c.values) << c.cut;
    }
}

/** The content of an .ods whose table holds `rows`; `prefix` names the table namespace. */
QByteArray odsContent(const QByteArray& rows, const QByteArray& prefix = "table") {
    QByteArray content = "\xEF\xBB\xBF<?xml version=\"1.0\"?><office:document-content "
                         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" xmlns:" +
                         prefix +
                         "=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\">"
                         "<office:body><office:spreadsheet><" +
                         prefix + ":table " + prefix + ":name=\"T\">" + rows + "</" + prefix +
                         ":table></office:spreadsheet></office:body></office:document-content>";
    return content.replace("table:", prefix + ":");
}

QString odsWith(const TempDir& dir, const QString& name, const QByteArray& rows,
                const QByteArray& prefix = "table") {
    return writeZip(dir, name, {{"content.xml", odsContent(rows, prefix)}});
}

// `attributes` is put right behind the element's name, so it has to begin with a space when it is
// not empty.
QByteArray odsCell(const QByteArray& text, const QByteArray& attributes = {}) {
    return "<table:table-cell" + attributes + "><text:p>" + text + "</text:p></table:table-cell>";
}

/** The values of `path`'s rows, each row's joined with ",", the rows with |; or its fault. */
QString linesOrFault(const QString& path, qint64 most = 100) {
    // Returns the values only when the reading ends without a fault; otherwise the rows read so
    // far are dropped and the message is all that comes back. Empty values stay visible as bare
    // commas: a, b and an empty third cell give "a,b,".
    try {
        SheetInput input(path, {});
        QStringList all;
        // The count is checked first, so no row beyond `most` is asked for. Without this stop a
        // table with a huge repeat could keep the loop going for a very long time.
        while (all.size() < most && input.nextRow()) {
            QStringList row;
            for (const QByteArrayView value : input.values())
                row << QString::fromUtf8(value);
            all << row.join(u',');
        }
        return all.join(u'|');
    } catch (const SheetError& e) {
        return e.message();
    }
}

TEST(SheetRecords, OdsRepeatsAreCountedWithoutOverflowAndTrailingOnesCostNothing) {
    TempDir dir;
    // The largest signed 64-bit number. Adding even one row or column to it overflows, so a
    // position has to be checked against the limits before the repeat is added.
    const QByteArray huge = "9223372036854775807";
    const QByteArray row = "<table:table-row>" + odsCell("a") + odsCell("b") + "</table:table-row>";
    // Empty rows and cells cost nothing at the end, but count when something follows: the first
    // row is three wide, so the two empty rows become ",," and the last one "a,b,". Faults name
    // the last column XFD, or row 16777217, one past the last. 1073741823 spaces are one byte
    // short of 1 GiB, so that cell passes alone and the row's total fails. 65536 spaces in 16384
    // cells make 1 GiB before anything between them is counted.
    const struct {
        const char* what;
        QByteArray rows;
        QString lines; // or the end of the message
    } cases[] = {
        {"trailing empty rows",
         row + "<table:table-row table:number-rows-repeated=\"" + huge +
             "\"><table:table-cell table:number-columns-repeated=\"" + huge +
             "\"/></table:table-row>",
         "a,b"},
        {"trailing empty cells",
         "<table:table-row>" + odsCell("a") + "<table:table-cell table:number-columns-repeated=\"" +
             huge + "\"/></table:table-row>",
         "a"},
        {"rows and cells repeated",
         "<table:table-row table:number-rows-repeated=\"2\">" +
             odsCell("x", " table:number-columns-repeated=\"3\"") + "</table:table-row>" +
             "<table:table-row table:number-rows-repeated=\"2\"/>" + row,
         "x,x,x|x,x,x|,,|,,|a,b,"},
        {"a value after empty cells beyond the last column",
         "<table:table-row><table:table-cell table:number-columns-repeated=\"" + huge + "\"/>" +
             odsCell("a") + "</table:table-row>",
         "sheet \"T\", cell XFD1: beyond the last column a sheet may have"},
        {"a value repeated beyond the last column",
         "<table:table-row>" + odsCell("a") +
             odsCell("b", " table:number-columns-repeated=\"" + huge + "\"") + "</table:table-row>",
         "sheet \"T\", cell XFD1: beyond the last column a sheet may have"},
        {"a value after empty rows beyond the last row",
         row + "<table:table-row table:number-rows-repeated=\"" + huge + "\"/>" + row,
         "sheet \"T\", row 16777217: beyond the last row a sheet may have"},
        {"a row with a value repeated beyond the last row",
         "<table:table-row table:number-rows-repeated=\"" + huge + "\">" + odsCell("a") +
             "</table:table-row>",
         "sheet \"T\", row 16777217: beyond the last row a sheet may have"},
        {"spaces counted before they are written",
         "<table:table-row>" + odsCell("a<text:s text:c=\"" + huge + "\"/>b") +
             "</table:table-row>",
         "sheet \"T\", cell A1: the cell holds more than 1 GiB, the most a line may hold"},
        {"more spaces than fit beside the row's other cells",
         "<table:table-row>" + odsCell("a") + odsCell("<text:s text:c=\"1073741823\"/>") +
             "</table:table-row>",
         "sheet \"T\", row 1: the row holds more than 1 GiB, the most a line may hold"},
        {"a long cell repeated across a row",
         "<table:table-row>" +
             odsCell("<text:s text:c=\"65536\"/>", " table:number-columns-repeated=\"16384\"") +
             "</table:table-row>",
         "sheet \"T\", row 1: the row holds more than 1 GiB, the most a line may hold"},
        {"a time that is none",
         "<table:table-row>" +
             odsCell("", " office:value-type=\"time\" office:time-value=\"PT-1H\"") +
             "</table:table-row>",
         "sheet \"T\", cell A1: the time \"PT-1H\" is no time of a spreadsheet"},
        {"spaces in full",
         "<table:table-row>" + odsCell("a<text:s text:c=\"70000\"/>b") + "</table:table-row>",
         "a" + QString(70000, u' ') + "b"},
    };
    for (const auto& c : cases) {
        const QString path = odsWith(dir, "r.ods", c.rows);
        const QString got = linesOrFault(path);
        // An expected text that starts with "sheet " is the end of a message and gets the path put
        // before it; anything else is the rows themselves.
        if (c.lines.startsWith(u"sheet "))
            EXPECT_EQ(got, path + ": " + c.lines) << c.what;
        else
            EXPECT_EQ(got, c.lines) << c.what;
    }
    // Another prefix for the table namespace is read alike.
    EXPECT_EQ(linesOrFault(odsWith(dir, "p.ods", row, "tb")), "a,b");
    // A fault inside a row after a repeated one is near that row.
    const QString broken =
        odsWith(dir, "b.ods",
                "<table:table-row table:number-rows-repeated=\"3\">" + odsCell("a") +
                    "</table:table-row><table:table-row>" + odsCell("a") +
                    odsCell("b").chopped(19) + "</table:table-row>");
    // Chopping 19 characters takes off the closing tag of cell b, so the end of the row no longer
    // matches. The repeated row stands for rows 1 to 3, which puts the broken one on row 4 and the
    // cell at B4. A reader that counted the repeat as one row would say B2.
    EXPECT_TRUE(linesOrFault(broken).startsWith(
        broken + ": sheet \"T\", near cell B4: its part content.xml is no valid XML"))
        << linesOrFault(broken).toStdString();
}

TEST(SheetRecords, RowsMadeUpByRepeatsAndGapsAreBounded) {
    // A few hundred bytes must not stand for billions of cells: the reading stops early.
    TempDir dir;
    // Rows of 16384 cells reach the bound of 268435456 cells after 16384 rows. The ten million
    // repeats here, and row 16000000 in the other file, stay below the last row a sheet may have,
    // so it must be the count of cells that stops them. In gap.xlsx the wide first row makes each
    // missing row in between just as wide.
    const QByteArray wide = odsCell("x", " table:number-columns-repeated=\"16384\"");
    const QString repeated = odsWith(dir, "wide.ods",
                                     "<table:table-row table:number-rows-repeated=\"10000000\">" +
                                         wide + "</table:table-row>");
    const QString gap = bookWithSheet(
        dir, "gap.xlsx",
        "<worksheet><sheetData><row r=\"1\"><c r=\"XFD1\"><v>1</v></c></row>"
        "<row r=\"16000000\"><c r=\"A16000000\"><v>2</v></c></row></sheetData></worksheet>");
    for (const QString& path : {repeated, gap}) {
        QString fault;
        try {
            SheetInput input(path, {});
            // 20000 rows of 16384 cells are 327680000, more than the bound, so the fault has to
            // come before the loop runs out. If it does not come, the loop still ends, and `fault`
            // stays empty and fails the checks below.
            for (int n = 0; n < 20000 && input.nextRow(); ++n) {
            }
        } catch (const SheetError& e) {
            fault = e.message();
        }
        EXPECT_TRUE(fault.startsWith(path + ": sheet ")) << fault.left(200).toStdString();
        EXPECT_TRUE(fault.contains(QLatin1String("stand for more than 268435456 cells")))
            << fault.left(200).toStdString();
    }
}

TEST(SheetRecords, ACellLongerThanAnyReadPieceIsReadWhole) {
    // 65 MB in one text: letters that vary enough that the zip is not taken for a bomb.
    TempDir dir;
    // A fixed sequence of letters, the same in each run. The unsigned seed wraps around without
    // harm, and its upper bits choose the letter. The block is then repeated until the text passes
    // 65 MB: 68157440 / 20000 gives 3407, and one more makes up for the remainder.
    QByteArray block;
    for (quint32 seed = 1; block.size() < 20'000; seed = seed * 1103515245 + 12345)
        block.append(char('a' + (seed >> 16) % 26));
    const QByteArray text = block.repeated((qsizetype(65) << 20) / block.size() + 1);
    const QString path =
        bookWithSheet(dir, "long.xlsx",
                      "<worksheet><sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>" + text +
                          "</t></is></c></row></sheetData></worksheet>");
    SheetInput input(path, {});
    ASSERT_TRUE(input.nextRow());
    ASSERT_EQ(input.values().size(), 1u);
    // Compared inside EXPECT_TRUE, so that a mismatch reports just that and does not print two
    // texts of 65 MB.
    EXPECT_TRUE(input.values()[0] == text);
}

TEST(SheetRecords, CellsGivenTwiceAndRowsOutOfOrder) {
    TempDir dir;
    // A cell of inline text with its reference written out, so that a case can repeat a place or
    // go backwards.
    const auto cell = [](const char* ref, const char* text) {
        return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    };
    // Inside a row the reference places a cell, so B1 before A1 still gives "a,b", and a later
    // cell replaces an earlier one. In the first case A2 ends as 2, and the empty C2 takes c away
    // again, which leaves the row two wide with nothing in B2: "2,". Rows are not sorted that way:
    // one that goes back or comes twice is refused.
    const struct {
        const char* what;
        QByteArray rows;
        QString lines;
    } cases[] = {
        {"the last of a cell wins",
         "<row r=\"1\">" + cell("A1", "a") + cell("B1", "b") + "</row><row r=\"2\">" +
             cell("A2", "1") + cell("A2", "2") + cell("C2", "c") + "<c r=\"C2\"/></row>",
         "a,b|2,"},
        {"cells out of order in a row",
         "<row r=\"1\">" + cell("B1", "b") + cell("A1", "a") + "</row>", "a,b"},
        {"a row before the one read",
         "<row r=\"3\">" + cell("A3", "a") + "</row><row r=\"2\">" + cell("A2", "b") + "</row>",
         "sheet \"S\", row 2: the row comes after row 3; rows out of order are not read"},
        {"a row twice",
         "<row r=\"1\">" + cell("A1", "a") + "</row><row r=\"1\">" + cell("B1", "b") + "</row>",
         "sheet \"S\", row 1: the row is given twice"},
    };
    for (const auto& c : cases) {
        const QString path = bookWithSheet(
            dir, "o.xlsx", "<worksheet><sheetData>" + c.rows + "</sheetData></worksheet>");
        const QString got = linesOrFault(path);
        EXPECT_EQ(got, c.lines.startsWith(u"sheet ") ? path + ": " + c.lines : c.lines) << c.what;
    }
}

TEST(SheetRecords, NoPartMayDeclareADocumentType) {
    // Entities could turn a kilobyte into gigabytes; every part is refused before any is used.
    TempDir dir;
    const QByteArray doctype = "<!DOCTYPE x [<!ENTITY e \"boom\">]>";
    const QByteArray sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                             "</row></sheetData></worksheet>";
    // A book with each kind of part the test wants refused. The one cell takes its text from the
    // shared strings, so reading it needs more than the sheet itself.
    const QList<std::pair<QString, QByteArray>> book = {
        {"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"x/officeDocument\" "
                        "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", Workbook},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"x/sharedStrings\" "
         "Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"x/styles\" "
         "Target=\"styles.xml\"/></Relationships>"},
        {"xl/styles.xml", "<styleSheet><cellXfs><xf numFmtId=\"0\"/></cellXfs></styleSheet>"},
        {"xl/sharedStrings.xml", "<sst><si><t>v</t></si></sst>"},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    // The book has to read well without a declaration first; otherwise the faults in the loop
    // could come from something else in it.
    ASSERT_EQ(linesOrFault(writeZip(dir, "good.xlsx", book)), "v");
    for (qsizetype i = 0; i < book.size(); ++i) {
        // A copy for each round, so that exactly one part carries the declaration. It stands at
        // the very start, hence byte 0 in the message.
        auto parts = book;
        parts[i].second = doctype + parts[i].second;
        const QString path = writeZip(dir, QStringLiteral("d%1.xlsx").arg(i), parts);
        EXPECT_TRUE(linesOrFault(path).contains(
            QStringLiteral("its part %1 has a document type declaration (byte 0), which no part "
                           "of a spreadsheet has; it is not read")
                .arg(book[i].first)))
            << linesOrFault(path).toStdString();
    }
    // The cell uses the entity e, which this part does not declare. In m.ods the declaration is in
    // the manifest, and the message has to name that part: it must be refused before the content
    // is read and the unknown entity found.
    const QByteArray content =
        odsContent("<table:table-row>" + odsCell("&e;") + "</table:table-row>");
    const QString manifest =
        writeZip(dir, "m.ods",
                 {{"META-INF/manifest.xml", doctype + "<manifest/>"}, {"content.xml", content}});
    EXPECT_EQ(linesOrFault(manifest),
              manifest + ": its part META-INF/manifest.xml has a document type declaration "
                         "(byte 0), which no part of a spreadsheet has; it is not read");
    QByteArray declared = content;
    // Puts the declaration right behind the XML one. The byte order mark takes 3 bytes and <?xml
    // version="1.0"?> takes 21, which gives the byte 24 of the message.
    declared.replace("?>", "?>" + doctype);
    const QString ods = writeZip(dir, "c.ods", {{"content.xml", declared}});
    EXPECT_EQ(linesOrFault(ods), ods + ": its part content.xml has a document type declaration "
                                       "(byte 24), which no part of a spreadsheet has; it is "
                                       "not read");
}

} // namespace

namespace {

/** The tokens of `xml` as S:name, E:name and T:text, or "fault" when it is refused. */
QString scanned(const QByteArray& xml) {
    // QBuffer needs an array it may write to, hence the copy. The scanner reads from the buffer
    // and the buffer from the copy, so both have to last until the loop is done.
    QByteArray copy = xml;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    XmlScanner scan(&buffer);
    QStringList tokens;
    try {
        for (;;) {
            const XmlScanner::Token token = scan.next();
            if (token == XmlScanner::Done)
                break;
            if (token == XmlScanner::Text)
                tokens << QStringLiteral("T:") + QString::fromUtf8(scan.text());
            else
                tokens << (token == XmlScanner::Start ? QStringLiteral("S:")
                                                      : QStringLiteral("E:")) +
                              QString::fromUtf8(scan.name()) +
                              (token == XmlScanner::Start && !scan.attribute("r").isNull()
                                   ? QStringLiteral("@") + QString::fromUtf8(scan.attribute("r"))
                                   : QString());
        }
    } catch (const XmlFault&) {
        // The tokens read before the fault are dropped, so a case expects either the full list or
        // this one word.
        return QStringLiteral("fault");
    }
    return tokens.join(u' ');
}

TEST(XmlScanner, WellFormedSheetsAndFaults) {
    // In the first case the prefix x goes, the comment vanishes, and the references are replaced
    // both in the attribute and in the text. Between CDATA marks <v> is text, and a > inside
    // quotes does not end the tag. Refused are tags that cross or stay open, a second root, text
    // outside the root, an attribute without quotes or without a space before it, unknown
    // entities, the character 0, and input with no element at all.
    const std::pair<const char*, const char*> cases[] = {
        {"<?xml version=\"1.0\"?>\n<x:a r='1&amp;2'><!-- c --><b/>t&lt;&#x263A;&#65;</x:a>",
         "S:a@1&2 S:b E:b T:t<\u263AA E:a"},
        {"<a><![CDATA[<v>]]></a>", "S:a T:<v> E:a"},
        {"<a r=\"x>y\">1</a>", "S:a@x>y T:1 E:a"},
        {"<a><b></a></b>", "fault"},
        {"<a><b>", "fault"},
        {"<a></a><b/>", "fault"},
        {"<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>", "fault"},
        {"<a>&bogus;</a>", "fault"},
        {"<a>&#0;</a>", "fault"},
        {"<a r=1/>", "fault"},
        {"<a r=\"1\"s=\"2\"/>", "fault"},
        {"<a><!-- open", "fault"},
        {"", "fault"},
        {"x<a/>", "fault"},
    };
    for (const auto& [xml, tokens] : cases)
        EXPECT_EQ(scanned(xml), QString::fromUtf8(tokens)) << xml;
    EXPECT_EQ(scanned("\xEF\xBB\xBF<a/>"), "S:a E:a");
}

TEST(XmlScanner, NestingAndNamesAreBounded) {
    // Opens `depth` elements inside each other and closes them again, so the XML is well formed
    // and only its depth or the length of its names can be refused.
    const auto nested = [](int depth, const QByteArray& name) {
        return QByteArray("<" + name + ">").repeated(depth) +
               QByteArray("</" + name + ">").repeated(depth);
    };
    EXPECT_NE(scanned(nested(XmlScanner::MaxDepth, "a")), "fault");
    EXPECT_EQ(scanned(nested(XmlScanner::MaxDepth + 1, "a")), "fault");
    // One byte too long. With that byte chopped off it is exactly at the limit and has to pass, so
    // each bound is tested from both sides.
    const QByteArray longName(XmlScanner::MaxNameBytes + 1, 'n');
    EXPECT_EQ(scanned(nested(2, longName)), "fault");
    EXPECT_EQ(scanned("<a " + longName + "=\"1\"/>"), "fault");
    EXPECT_NE(scanned(nested(2, longName.chopped(1))), "fault");
    QByteArray attributes;
    // Exactly as many attributes as are allowed, named a0, a1 and so on. The names differ so that
    // no repeated name can be the cause of a refusal; the z added below is then one too many.
    for (int i = 0; i < XmlScanner::MaxAttributes; ++i)
        attributes += " a" + QByteArray::number(i) + "=''";
    EXPECT_NE(scanned("<a" + attributes + "/>"), "fault");
    EXPECT_EQ(scanned("<a" + attributes + " z=''/>"), "fault");
}

TEST(XmlScanner, LongTextComesInPiecesThatCutNoReference) {
    const qsizetype piece = XmlScanner::TextPiece;
    // Two bytes short of a full piece. With "&amp;yy" the reference begins inside the first piece
    // and would run over its end; with "yy&amp;" it begins exactly where the piece is full. A cut
    // within the five bytes of &amp; would leave two halves that mean nothing.
    const QByteArray head(piece - 2, 'x');
    for (const QByteArray& tail : {QByteArray("&amp;yy"), QByteArray("yy&amp;")}) {
        QByteArray xml = "<a>" + head + tail + "</a>";
        QBuffer buffer(&xml);
        buffer.open(QIODevice::ReadOnly);
        XmlScanner scan(&buffer);
        QByteArray text;
        int pieces = 0;
        for (XmlScanner::Token token; (token = scan.next()) != XmlScanner::Done;) {
            if (token == XmlScanner::Text) {
                text += scan.text();
                ++pieces;
            }
        }
        // Shows that the text really was divided. In one piece the comparison below would pass
        // without testing the cut.
        EXPECT_EQ(pieces, 2) << tail.constData();
        QByteArray expected = head + tail;
        EXPECT_EQ(text, expected.replace("&amp;", "&")) << tail.constData();
    }
}

} // namespace
