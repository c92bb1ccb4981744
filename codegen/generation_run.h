// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/column_profile.h"

#include "codegen/code_sinks.h"
#include "codegen/expansion.h"
#include "codegen/messages.h"
#include "codegen/placeholders.h"
#include "codegen/record_groups.h"
#include "codegen/run_settings.h"
#include "core/app_error.h"
#include "core/editor_lines.h"
#include "core/file_output.h"
#include "csv/line_source.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <limits>
#include <memory>
#include <optional>

/*
 * One generation run: header -> template analysis -> comment -> records -> closing line, from a
 * RecordInput into a CodeSink. The window's "Generate code!", its preview, "Generate to file..."
 * and quelbrix-gen all call runGeneration; nothing else expands records.
 */

/**
 * A template fault that ended a run, worded; `at` is where the faulty placeholder's opening mark
 * is in the template (0-based, as TemplateError::at), or -1.
 */
class TemplateRunError : public AppError {
public:
    TemplateRunError(QString message, TemplateError::Kind kind, qsizetype at)
        : AppError(std::move(message)), kind(kind), at(at) {}
    TemplateError::Kind kind;
    qsizetype at;
};

/** The state of a run, reported to a RunObserver. */
struct RunProgress {
    qint64 records = 0;
    /** How far the input is read and how far it goes (RecordInput::done, total); -1: unknown. */
    qint64 done = -1;
    qint64 total = -1;
};

/** Watches a run and may stop it between two records. */
class RunObserver {
public:
    virtual ~RunObserver() = default;
    /** Records between two calls of progress. */
    virtual qint64 interval() const { return 256; }
    /** Called before the first record and then every interval(); false stops the run. */
    virtual bool progress(const RunProgress& state) = 0;
};

/**
 * The lists the window keeps, as the run leaves them; filled as the run goes, so after an error
 * they hold what was set before it.
 */
struct GenerationResult {
    /** The split header; unset when the header could not be read. */
    std::optional<QStringList> fieldNames;
    /** The template's placeholder names (emptied when the run starts). */
    QStringList templateFields;
    /** The records read, and of them those the run took (RunSettings::where). */
    qint64 records = 0;
    qint64 taken = 0;
    /** The observer stopped the run. */
    bool stopped = false;
    /** RunSettings::profile: each column's values, as far as the records went. */
    std::vector<ColumnStats> columns;
};

/**
 * Runs one generation: the header gives the field names, the template is checked against them
 * (an error leaves the sink untouched), then the comment block (when on), one block per record
 * and, when appending, one empty line. An error ends the run at once: what was appended stays
 * in the sink, which is ended as not completed. Throws AppError: the template messages of
 * `messages` (TemplateRunError for the template's), ValueFilterError worded with them, FileError
 * from the source or the sink.
 */
void runGeneration(const RunSettings& settings, RecordInput& input, CodeSink& sink,
                   GenerationResult& result, const RunMessages& messages = {},
                   RunObserver* observer = nullptr);

/**
 * A profile run (RunSettings::profile, whatever `settings` says) of every record: no code, the
 * columns' values in result.columns. Throws as runGeneration does.
 */
void profileRecords(const RunSettings& settings, RecordInput& input, GenerationResult& result,
                    const RunMessages& messages = {}, RunObserver* observer = nullptr);
