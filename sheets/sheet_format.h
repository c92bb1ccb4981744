// SPDX-License-Identifier: MIT
#pragma once

#include "csv/record_format.h"

/** Workbooks (.xlsx, .xlsm, .ods): one sheet's rows are the records. */
class SheetFormat : public RecordFormat {
public:
    bool takes(const QString& path) const override;
    const char* filterLabel() const override { return "LabelFilterSheets"; }
    bool cutsOwnRecords() const override { return true; }
    /** The names of the sheets. Throws SheetError. */
    QStringList tables(const QString& path) const override;
    /** Throws SheetError, naming the sheets when there is no such sheet. */
    OpenedRecords open(const QString& path, const QString& table) const override;
};
