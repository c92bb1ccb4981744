// SPDX-License-Identifier: MIT
#include "sheets/sheet_format.h"

// Hands the work to the sheet reader; open must ask isEmpty before the input is moved into the
// result, which leaves the pointer null.
bool SheetFormat::takes(const QString& path) const {
    return isSpreadsheetFile(path);
}

QStringList SheetFormat::tables(const QString& path) const {
    return sheetNames(path, m_limits);
}

OpenedRecords SheetFormat::open(const QString& path, const QString& table) const {
    auto input = std::make_unique<SheetInput>(path, table, m_limits);
    const bool empty = input->isEmpty();
    return {std::move(input), empty};
}
