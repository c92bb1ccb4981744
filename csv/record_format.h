// SPDX-License-Identifier: MIT
#pragma once

#include "csv/record_source.h"

#include <QString>
#include <QStringList>
#include <memory>

/** A file's records as they are opened: the input, and whether there is no record at all. */
struct OpenedRecords {
    std::unique_ptr<RecordInput> input;
    bool empty = false;
};

/**
 * One kind of file records are read from. Every caller (the window, its dialogs and hint, the
 * command line) asks the format of a file rather than its extension, so a new kind of file is one
 * class and one row of recordFormats().
 */
class RecordFormat {
public:
    virtual ~RecordFormat() = default;
    /** Whether a file named `path` is of this kind (by its name alone: nothing is read). */
    virtual bool takes(const QString& path) const = 0;
    /** The component name of the label whose text is this kind's filter in the open dialog. */
    virtual const char* filterLabel() const = 0;
    /**
     * Whether the records cut themselves: the separator and quoting set for CSV do not apply,
     * so a look at the first lines has nothing to suggest.
     */
    virtual bool cutsOwnRecords() const { return false; }
    /**
     * The tables of `path` one may choose from (a workbook's sheets), in their order; empty when
     * the file is one table. Throws FileError.
     */
    virtual QStringList tables(const QString& path) const {
        Q_UNUSED(path);
        return {};
    }
    /**
     * The records of table `table` of `path` (its name, else its number from 1; empty: the
     * first). Throws FileError.
     */
    virtual OpenedRecords open(const QString& path, const QString& table) const = 0;
};

/** Text files of separated values, line by line: what a file no other kind takes is read as. */
class CsvFormat : public RecordFormat {
public:
    /** .csv, .tsv and .txt. */
    bool takes(const QString& path) const override;
    const char* filterLabel() const override { return "LabelFilterRecords"; }
    OpenedRecords open(const QString& path, const QString& table) const override;
};
