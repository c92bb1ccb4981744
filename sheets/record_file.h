// SPDX-License-Identifier: MIT
#pragma once

#include "csv/record_format.h"

#include <QString>
#include <memory>
#include <vector>

/** The kinds of record files, in the order the open dialog offers them; CSV first. */
const std::vector<const RecordFormat*>& recordFormats();

/** The kind of the file `path`: the first that takes it, else CSV (any text file). */
const RecordFormat& recordFormatFor(const QString& path);

/**
 * The records of the file `path`: table `sheet` of it when its kind has tables, else its lines.
 * Throws FileError (SheetError for a spreadsheet).
 */
std::unique_ptr<RecordInput> openRecordFile(const QString& path, const QString& sheet = {});
