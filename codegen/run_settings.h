// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/column_profile.h"
#include "codegen/expansion.h"
#include "codegen/record_groups.h"
#include "codegen/run_tuning.h"
#include "core/editor_lines.h"
#include "csv/separators.h"

#include <QChar>
#include <QString>
#include <optional>
#include <vector>

/** What the user set for a column: its type (none: as each value looks) and whether it is a key. */
struct ColumnSetting {
    QString name;
    std::optional<ColumnType> type;
    bool key = false;
    bool operator==(const ColumnSetting&) const = default;
};

/** Everything a generation run reads besides its records. */
struct RunSettings {
    QChar separator{TabChar};
    QString prefixSuffix = QStringLiteral("@@");
    /** As the template editor gives it to a run (templateText). */
    QString templateText;
    /**
     * Where the template comes from, for its fault messages: the file (empty: the window's
     * template editor) and that file's line on which the template's first line stands.
     */
    QString templateFile;
    qint64 templateFirstLine = 1;
    ExpansionOptions expansion;
    bool templateComment = true;
    /** Off: the new code is appended to the old output and followed by one empty line. */
    bool clearOutput = true;
    /**
     * Standard CSV records (RFC 4180): quoted fields may hold separators, "" and line breaks,
     * so a record (the header too) may take several lines of the source.
     */
    bool standardCsv = false;
    /** The first line is a record too: fields are named by position only (#1, #2...). */
    bool noHeader = false;
    /** With standardCsv: the longest record in characters (0: the line limit of text files). */
    qint64 maxRecordChars = 0;
    /** Text between records and around groups of them; at its defaults the output is plain. */
    RecordGroupSettings groups;
    /** Groups by value: a field whose change of value begins a new group (RecordGroups::by). */
    QString groupBy;
    /** The line ends of code written to bytes (Utf8CodeSink); the editor's text is the same. */
    LineEnds lineEnds = LineEnds::CrLf;
    /**
     * For a sink that writes many files: the template of each record's (group's) file name,
     * relative to the sink's folder; empty: every record into the sink's own file.
     */
    QString fileNameTemplate;
    /**
     * The records to take, a condition as after the "?" of a piece's opening mark (RecordWhere);
     * empty: every record.
     */
    QString where;
    /** The run stops after this many records (-1: all of them); the preview shows a few. */
    qint64 maxRecords = -1;
    /**
     * The run looks at every record's values (GenerationResult::columns) and writes no code; the
     * template only tells how a column is read (its date or decimal filter, ColumnShape).
     */
    bool profile = false;
    /** The columns' types and keys the user set, by the header's names; in their order. */
    std::vector<ColumnSetting> columns;
    /** Threads and routes; the code is the same whatever they are. */
    RunTuning tuning;
};
