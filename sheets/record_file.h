// SPDX-License-Identifier: MIT
#pragma once

#include "csv/line_source.h"

#include <QString>
#include <memory>

/**
 * The records of the file `path`: a spreadsheet's sheet `sheet` (see SheetLines), else the
 * file's lines. Throws FileError (SheetError for a spreadsheet).
 */
std::unique_ptr<LineSource> openRecordFile(const QString& path, const QString& sheet = {});
