// SPDX-License-Identifier: MIT
#include "sheets/record_file.h"

#include "sheets/sheet_format.h"

// Picks the format of a record file: recordFormatFor asks the formats in list order and falls back
// to the first, so CSV must stay in front, and openRecordFile opens the file with the format
// found.
const std::vector<const RecordFormat*>& recordFormats() {
    static const CsvFormat csv;
    static const SheetFormat sheets;
    static const std::vector<const RecordFormat*> formats{&csv, &sheets};
    return formats;
}

const RecordFormat& recordFormatFor(const QString& path) {
    for (const RecordFormat* format : recordFormats())
        if (format->takes(path))
            return *format;
    return *recordFormats().front();
}

std::unique_ptr<RecordInput> openRecordFile(const QString& path, const QString& sheet) {
    return recordFormatFor(path).open(path, sheet).input;
}
