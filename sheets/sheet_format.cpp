// SPDX-License-Identifier: MIT
#include "sheets/sheet_format.h"

#include "sheets/sheet_reader.h"

bool SheetFormat::takes(const QString& path) const {
    return isSpreadsheetFile(path);
}

QStringList SheetFormat::tables(const QString& path) const {
    return sheetNames(path);
}

OpenedRecords SheetFormat::open(const QString& path, const QString& table) const {
    auto lines = std::make_unique<SheetLines>(path, table);
    const bool empty = lines->isEmpty();
    return {std::move(lines), empty};
}
