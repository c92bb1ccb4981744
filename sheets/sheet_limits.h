// SPDX-License-Identifier: MIT
#pragma once

#include "core/app_error.h"

#include <QtGlobal>

/** A spreadsheet that cannot be read as records; the message names the file (sheet, cell). */
class SheetError : public FileError {
public:
    using FileError::FileError;
};

/** What one part of a spreadsheet may take; tests and the fuzz target pass lower ones. */
struct SheetLimits {
    /** Bytes one part may inflate to. */
    qint64 partBytes = qint64(4) << 30;
    /** Inflated bytes per compressed byte of one part, once it passes ratioFrom bytes. */
    qint64 ratio = 1000;
    qint64 ratioFrom = qint64(16) << 20;
    /** The text of all shared strings, held while the sheet is read. */
    qint64 sharedStringBytes = qint64(512) << 20;
    /**
     * Columns and rows a sheet may have (repeated ones of .ods counted, but trailing empty
     * ones, which stand for no value, never).
     */
    qint64 columns = 16384;
    qint64 rows = qint64(1) << 24;
};
