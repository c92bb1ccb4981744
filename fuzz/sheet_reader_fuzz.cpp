// SPDX-License-Identifier: MIT
// The spreadsheet reader on any sheet: it gives rows of UTF-8 values numbered one after the
// other, or one SheetError; never a crash, never unbounded memory.
//
// Input: the first byte's lowest bit picks .xlsx (0) or .ods (1). With its bit 1 clear, the
// rest is the sheet's XML (the worksheet part, or content.xml), packed into a zip with the
// other parts a workbook needs; with bit 1 set, the rest is the whole file as it is.
#include "core/text_file.h"
#include "fuzz_input.h"
#include "sheets/sheet_reader.h"

#include <QFile>
#include <QTemporaryDir>
#include <quazip.h>
#include <quazipfile.h>

namespace {

void writeZip(const QString& path, const QList<std::pair<QString, QByteArray>>& parts) {
    QuaZip zip(path);
    zip.open(QuaZip::mdCreate);
    for (const auto& [name, bytes] : parts) {
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
        file.write(bytes);
        file.close();
    }
    zip.close();
}

const QByteArray Workbook =
    "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<workbookPr date1904=\"1\"/><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
    "</workbook>";
const QByteArray Rels =
    "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>";
const QByteArray Strings = "<sst><si><t>one</t></si><si><r><t>t</t></r><r><t>wo</t></r></si></sst>";
const QByteArray Styles = "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"hh:mm\"/>"
                          "</numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>"
                          "<xf numFmtId=\"164\"/><xf numFmtId=\"22\"/></cellXfs></styleSheet>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    static QTemporaryDir dir;
    // Small caps: a fuzzed sheet never takes much memory or time.
    SheetLimits limits;
    limits.partBytes = qint64(4) << 20;
    limits.sharedStringBytes = qint64(1) << 20;
    limits.columns = 512;
    limits.rows = 4096;
    const bool ods = (data[0] & 1) != 0;
    const QString path = dir.filePath(ods ? QStringLiteral("in.ods") : QStringLiteral("in.xlsx"));
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] & 2) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(rest);
    } else if (ods) {
        writeZip(path, {{"content.xml", rest}});
    } else {
        writeZip(path, {{"xl/workbook.xml", Workbook},
                        {"xl/_rels/workbook.xml.rels", Rels},
                        {"xl/sharedStrings.xml", Strings},
                        {"xl/styles.xml", Styles},
                        {"xl/sheet1.xml", rest}});
    }
    try {
        SheetInput input(path, {}, limits);
        const std::unique_ptr<RecordSource> records = input.records(u',', false);
        records->readHeader();
        qint64 expected = records->line();
        // Rows come one by one, each at least one UTF-8 value wide.
        while (records->next()) {
            FUZZ_CHECK(records->line() == ++expected);
            FUZZ_CHECK(!records->whole() && !records->values().empty());
            for (const QByteArrayView value : records->values())
                FUZZ_CHECK(isValidUtf8(value.data(), value.size()));
        }
    } catch (const SheetError& e) {
        FUZZ_CHECK(e.message().startsWith(path));
    }
    return 0;
}
