// SPDX-License-Identifier: MIT
#pragma once

#include "csv/record_format.h"
#include "sheets/sheet_reader.h"

/** Workbooks (.xlsx, .xlsm, .ods): one sheet's rows are the records, as values. */
class SheetFormat : public RecordFormat {
public:
    explicit SheetFormat(const SheetLimits& limits = {}) : m_limits(limits) {}
    bool takes(const QString& path) const override;
    const char* filterLabel() const override { return "LabelFilterSheets"; }
    bool cutsOwnRecords() const override { return true; }
    /** The names of the sheets. Throws SheetError. */
    QStringList tables(const QString& path) const override;
    /** A SheetInput. Throws SheetError, naming the sheets when there is no such sheet. */
    OpenedRecords open(const QString& path, const QString& table) const override;

private:
    SheetLimits m_limits;
};
