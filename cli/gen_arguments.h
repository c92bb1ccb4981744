// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/expansion.h"
#include "codegen/run_settings.h"
#include "codegen/sql_template.h"
#include "core/app_error.h"
#include "core/input_guard.h"
#include "options/job_file.h"
#include "options/option_table.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

/** A command line that does not parse; shown with the usage line, exit status 2. */
class UsageError : public AppError {
public:
    using AppError::AppError;
};

/** What the command line of quelbrix-gen asks for. */
struct GenArguments {
    bool help = false;
    bool version = false;
    QString input;  ///< empty or "-": standard input
    QString output; ///< empty or "-": standard output
    /** --out-dir: the code into files of this folder, named by fileName (or -o's name). */
    QString outDir;
    /** --file-name: the template of each record's (group's) file name in outDir. */
    QString fileName;
    /** --max-bytes: the output in parts of at most this many bytes each; 0: whole. */
    qint64 maxBytes = 0;
    QString optionsFile;  ///< empty: the window's options file
    QString templateFile; ///< empty: the window's template file
    /** The window's saved files are ignored: factory settings, the template from --template. */
    bool defaults = false;
    /** --job: the settings, template and files of this job file instead of the window's. */
    QString job;
    /** --save-job: write the settings of a run as this job file instead of running. */
    QString saveJob;
    /** --profile, --profile-json: the columns' profile instead of code. */
    enum class Profile { None, Text, Json };
    Profile profile = Profile::None;
    /**
     * --sql-template KIND: a template of that statement for the records' columns instead of
     * code (--save-job: a job of it); --dialect, --key, --table say for what.
     */
    std::optional<SqlStatement> sqlTemplate;
    QStringList keys;
    QString table;
    /** --sheet: the sheet of a spreadsheet, by name or number; empty: the job's or the first. */
    QString sheet;

    /**
     * The single settings given, which override the options file: the last one of each switch
     * (or its "--no-" twin), in the order of the option table.
     */
    std::vector<SwitchSetting> settings;
    /** Set by --replace (the pairs given) or --no-replace (none): replaces the saved rows. */
    std::optional<std::vector<ReplaceRow>> replaceRows;
};

/**
 * Parses the arguments, the program's name first. "--replace FIND REPLACE" takes the two
 * arguments after it as they are, whatever they look like. When an option is given more than
 * once, or with its "--no-" twin, the last one counts. Every value is checked here (a file name
 * given empty, a group size that is no number...): throws UsageError.
 */
GenArguments parseGenArguments(const QStringList& arguments);

/** "100", "64k", "100M", "1G" (1024-based) as bytes; nothing for anything else or 0. */
std::optional<qint64> parseByteSize(const QString& text);

/** A message about a file as command-line tools give it: "<name>: <message>". */
QString withFileName(const QString& name, const QString& message);

/** The text of --help, ending with where the program `programFile` reads the settings. */
QString genHelpText(const QString& programFile);

/** `settings` with the single settings of the command line applied. */
RunSettings applyArguments(RunSettings settings, const GenArguments& args);

/**
 * The window's options file and template file (`extension` ".ini", ".tpl") for the program
 * `programFile`: those of the window's program "Quelbrix" in the same folder, found as the
 * window finds them (beside it, or in the user's configuration folder).
 */
QString windowSettingsFile(const QString& programFile, const QString& extension);

/**
 * What a run uses, as a job: the options and the template (of the job given with --job, else of
 * the options file and template file given, else the window's; with --defaults none but the
 * template given), then the command line's single settings, --template, CSV-FILE and -o. The
 * records' and output's names are those given (as given; "-" for a standard stream) or the job's.
 * A missing window's options file means the window's defaults; files given on the command line
 * must be readable. Throws AppError: JobError and FileError for files, "No template..." when
 * there is none.
 */
Job resolveGenJob(const GenArguments& args, const QString& programFile);

/**
 * The settings of a run of `job`, its template's text too. Throws AppError with the window's
 * message for an empty prefix/suffix.
 */
RunSettings runSettingsOf(const Job& job);

/** runSettingsOf(resolveGenJob(...)): the settings of a run. */
RunSettings resolveJob(const GenArguments& args, const QString& programFile);

/**
 * `job` as --save-job writes it: the records' and output's names made absolute from the
 * current folder (the writer makes them relative to the job file), "-" for none.
 */
Job jobToSave(Job job);

/**
 * The files a run of `job` (resolved from `args`) reads: the records (standard input when it
 * has none), the template's file, the job and the options file. No output may be one of them.
 */
std::vector<RunInput> genRunInputs(const GenArguments& args, const Job& job,
                                   const QString& programFile);

/** Where a run's settings come from, as the progress display says it: "job nightly.quelbrix". */
QString settingsSource(const GenArguments& args);
