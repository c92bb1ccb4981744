// SPDX-License-Identifier: MIT
#include "csv/record_format.h"

#include "csv/line_source.h"

#include <QFileInfo>

// Recognises text files by suffix in any case and opens them as FileLines.
bool CsvFormat::takes(const QString& path) const {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"csv" || suffix == u"tsv" || suffix == u"txt";
}

OpenedRecords CsvFormat::open(const QString& path, const QString& table) const {
    Q_UNUSED(table);
    auto lines = std::make_unique<FileLines>(path);
    // Asked before the move below, which leaves `lines` null.
    const bool empty = lines->atEnd();
    return {std::move(lines), empty};
}
