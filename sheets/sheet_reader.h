// SPDX-License-Identifier: MIT
#pragma once

#include "csv/record_source.h"
#include "sheets/sheet_limits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

/** Whether `path` names a spreadsheet by its extension: .xlsx, .xlsm or .ods. */
bool isSpreadsheetFile(const QString& path);

/** The names of the sheets of `path`, in their order. Throws SheetError. */
QStringList sheetNames(const QString& path, const SheetLimits& limits = {});

namespace sheets {
class SheetRows;
}

/**
 * The rows of one sheet as records of values, one record per row, so that line numbers are the
 * sheet's row numbers. Empty rows before the first row with a value and after the last one are
 * no records; a row is filled with empty values up to the width of the first. A cell that is
 * not UTF-8 is read as Windows-1252, as a line of a text file is.
 */
class SheetInput final : public RecordInput {
public:
    /**
     * Opens the sheet `sheet` of `path`: its name, else its number from 1; empty: the first.
     * Throws SheetError, naming the sheets when there is no such sheet.
     */
    SheetInput(const QString& path, const QString& sheet, const SheetLimits& limits = {});
    ~SheetInput() override;

    /** The rows' records; the separator and quoting do not apply. */
    std::unique_ptr<RecordSource> records(QChar separator, bool standard) override;
    bool cutsOwnRecords() const override { return true; }
    /** A row's values past `bytes` bytes (a byte between two values) are cut, with a mark. */
    void cutRecordsAfter(qsizetype bytes) override { m_cutAfter = bytes; }
    qint64 done() const override;
    qint64 total() const override;

    /** Whether the sheet has no row with a value. */
    bool isEmpty() const { return m_width < 0; }
    /** The name of the sheet read. */
    QString sheetName() const;

    /** Goes to the next row; false at the end. Throws SheetError. */
    bool nextRow();
    /** The row's UTF-8 values; valid until the next row. */
    const std::vector<QByteArrayView>& values() const { return *m_values; }
    /** The row's number. */
    qint64 row() const { return m_line; }

private:
    void prime();
    /** Reads up to the next row with a value; false when none is left. */
    bool readFilled();
    /** The values of the row read last, once for all its repeats. */
    void takeRow();
    /** Counts a row that stands for no row of the file; refuses too many. */
    void madeUp(qint64 row);

    std::unique_ptr<sheets::SheetRows> m_rows;
    std::vector<QByteArray> m_cells;
    qsizetype m_count = 0;
    /** The row read last: its number, how many times it is still to come, its values. */
    qint64 m_rowNumber = 0;
    qint64 m_repeat = 0;
    std::vector<QByteArrayView> m_rowValues;
    bool m_built = false;
    /** The values of an empty row between two with values. */
    std::vector<QByteArrayView> m_emptyValues;
    const std::vector<QByteArrayView>* m_values = &m_rowValues;
    /** A value cut for a glance, with its mark; a cell read as Windows-1252. */
    QByteArray m_cut;
    std::vector<QByteArray> m_converted;
    qsizetype m_cutAfter = -1;
    /** The number of the row given last, of the next, of the first, the first row's width. */
    qint64 m_line = 0;
    qint64 m_next = 1;
    qint64 m_width = -1;
    /** Cells of the rows made up so far. */
    qint64 m_madeUp = 0;
};
