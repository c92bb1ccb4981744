// SPDX-License-Identifier: MIT
#include "sheets/record_file.h"

#include "sheets/sheet_reader.h"

// Picks the record source by the file's suffix alone; for a plain file `sheet` is ignored.
std::unique_ptr<LineSource> openRecordFile(const QString& path, const QString& sheet) {
    if (isSpreadsheetFile(path))
        return std::make_unique<SheetLines>(path, sheet);
    return std::make_unique<FileLines>(path);
}
