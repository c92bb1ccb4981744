// SPDX-License-Identifier: MIT
#pragma once

#include "csv/csv_record.h"

#include <QByteArrayView>
#include <QChar>
#include <memory>
#include <vector>

/**
 * Records one after the other, each with the line (or a sheet's row) it begins on, for
 * messages. A record comes either whole, as the bytes of a line of text that the reader cuts
 * with the run's separator (the byte path of CSV files: whole() and bytes()), or cut, as its
 * UTF-8 values (values()). The first record is the header (readHeader).
 */
class RecordSource {
public:
    virtual ~RecordSource() = default;

    /** The most characters a record over several lines may grow to; see RecordCursor. */
    virtual void setMaxRecordChars(qint64 limit) { Q_UNUSED(limit); }
    /**
     * Reads the first record as the header: its values are the field names (with no record
     * at all, one empty name). Throws CsvError, FileError.
     */
    virtual CsvHeader readHeader() = 0;
    /** Reads the next record; false when there is none. Throws CsvError, FileError. */
    virtual bool next() = 0;
    /** The line (or row) on which the record read last began. */
    virtual qint64 line() const = 0;
    /** Whether the record read last is whole in bytes(); else values() holds it. */
    virtual bool whole() const { return false; }
    /** The record as one piece when whole(), as RecordCursor::bytes says. */
    virtual QByteArrayView bytes() const { return {}; }
    /** Whether the record read last took more than one line. */
    virtual bool spansLines() const { return false; }
    /** The UTF-8 values of the record read last when it is not whole(); valid until next(). */
    virtual const std::vector<QByteArrayView>& values() const = 0;
    /**
     * Records as a block of whole lines of text, as RecordCursor::nextLines says; empty (and
     * `count` 0) for a source that has no lines or cannot give them now.
     */
    virtual QByteArrayView nextLines(qsizetype maxBytes, qint64 maxLines, qint64& first,
                                     qint64& count, char& lineEnd, bool& spans) {
        Q_UNUSED(maxBytes);
        Q_UNUSED(maxLines);
        Q_UNUSED(first);
        Q_UNUSED(lineEnd);
        Q_UNUSED(spans);
        count = 0;
        return {};
    }
    /** The record read last is no longer looked at: room a huge one took may go back. */
    virtual void releaseRecord() {}
};

class LineSource;

/**
 * Where records are read from, as the window and quelbrix-gen open it: a file, standard input,
 * an editor's text or a sheet of a workbook. A run asks it for its records with the run's
 * separator and quoting, which only text cut by them heeds.
 */
class RecordInput {
public:
    virtual ~RecordInput() = default;
    /**
     * The records, cut by `separator` (standard CSV when `standard`) when this input is text.
     * They read this input, which must outlive them. Throws FileError.
     */
    virtual std::unique_ptr<RecordSource> records(QChar separator, bool standard) = 0;
    /**
     * Whether the records cut themselves (a sheet's rows): the separator and quoting set for
     * CSV do not apply.
     */
    virtual bool cutsOwnRecords() const { return false; }
    /** The lines of text, when this input is text; else null. */
    virtual LineSource* lines() { return nullptr; }
    /**
     * For an input with no lines: from now on a record's values past about `bytes` bytes come
     * cut, with a mark, as CutLines cuts a line.
     */
    virtual void cutRecordsAfter(qsizetype bytes) { Q_UNUSED(bytes); }
    /** How far reading has got and how far it goes, for progress (-1: unknown). */
    virtual qint64 done() const { return -1; }
    virtual qint64 total() const { return -1; }
    /** How many lines are to come when that is known cheaply, else -1. */
    virtual qint64 lineCountHint() const { return -1; }
};

/**
 * The separator a run takes for records that come cut: ASCII, so that their values take the
 * byte path, and a control character that no placeholder's mark begins with. No value is ever
 * cut by it.
 */
inline constexpr char CutRecordsSeparator = '\x1f';

/**
 * `input` for a look at the start of its records (a preview, a hint): each record cut after
 * about `maxBytes` bytes with a mark, lines by CutLines.
 */
std::unique_ptr<RecordInput> glanceInput(std::unique_ptr<RecordInput> input, qsizetype maxBytes,
                                         bool standardQuoting);
