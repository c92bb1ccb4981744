// SPDX-License-Identifier: MIT
#pragma once

#include "core/app_error.h"
#include "csv/line_source.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

/** A spreadsheet that cannot be read as records; the message names the file (sheet, cell). */
class SheetError : public FileError {
public:
    using FileError::FileError;
};

/** Whether `path` names a spreadsheet by its extension: .xlsx, .xlsm or .ods. */
bool isSpreadsheetFile(const QString& path);

/** What one part of a spreadsheet may take; tests lower them. */
struct SheetLimits {
    /** Bytes one part may inflate to. */
    static inline qint64 partBytes = qint64(4) << 30;
    /** Inflated bytes per compressed byte of one part, once it passes ratioFrom bytes. */
    static inline qint64 ratio = 1000;
    static inline qint64 ratioFrom = qint64(16) << 20;
    /** The text of all shared strings, held while the sheet is read. */
    static inline qint64 sharedStringBytes = qint64(512) << 20;
    /**
     * Columns and rows a sheet may have (repeated ones of .ods counted, but trailing empty
     * ones, which stand for no value, never).
     */
    static inline qint64 columns = 16384;
    static inline qint64 rows = qint64(1) << 24;
};

/** The names of the sheets of `path`, in their order. Throws SheetError. */
QStringList sheetNames(const QString& path);

namespace sheets {
class SheetRows;
}

/**
 * The rows of one sheet as lines of standard CSV with SheetSeparator, one line per row (a value's
 * line breaks stay inside its quotes), so line numbers are the sheet's row numbers. Empty rows
 * before the first row with a value and after the last one are no lines; a row is filled up to
 * the width of the first.
 */
class SheetLines : public LineSource {
public:
    /**
     * Opens the sheet `sheet` of `path`: its name, else its number from 1; empty: the first.
     * Throws SheetError, naming the sheets when there is no such sheet.
     */
    SheetLines(const QString& path, const QString& sheet);
    ~SheetLines() override;

    bool nextLine(QByteArrayView& line) override;
    QByteArrayView lineEnd() override { return QByteArrayView("\n", 1); }
    qint64 done() const override;
    qint64 total() const override;
    QChar fixedSeparator() const override { return QChar(SheetSeparator); }
    qint64 firstLineNumber() const override;

    /** Whether the sheet has no row with a value. */
    bool isEmpty() const { return m_width < 0; }
    /** The name of the sheet read. */
    QString sheetName() const;

    /** A separator no cell is expected to hold (a cell that does is quoted). */
    static constexpr char SheetSeparator = '\x1f';

private:
    void prime();
    /** Reads up to the next row with a value; false at the end. */
    bool readFilled();

    /** Counts a line that stands for no row of the file; refuses too many. */
    void madeUp(qint64 row);

    std::unique_ptr<sheets::SheetRows> m_rows;
    std::vector<QByteArray> m_cells;
    /** Which cells of the row the line quotes. */
    std::vector<char> m_quoted;
    qsizetype m_count = 0;
    /** The row read last: its number, how many times it is still to come, as a line. */
    qint64 m_rowNumber = 0;
    qint64 m_repeat = 0;
    QByteArray m_rowLine;
    bool m_built = false;
    QByteArray m_emptyLine;
    /** The number of the next line, of the first, and the first row's width (-1: none). */
    qint64 m_next = 1;
    qint64 m_firstNumber = 1;
    qint64 m_width = -1;
    /** Cells of the lines made up so far. */
    qint64 m_madeUp = 0;
};
