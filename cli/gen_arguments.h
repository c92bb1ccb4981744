// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/expansion.h"
#include "codegen/run_settings.h"
#include "core/app_error.h"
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
    QString input;        ///< empty or "-": standard input
    QString output;       ///< empty or "-": standard output
    QString optionsFile;  ///< empty: the window's options file
    QString templateFile; ///< empty: the window's template file
    /** The window's saved files are ignored: factory settings, the template from --template. */
    bool defaults = false;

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
 * The settings of a run, its template's text too: the options file and template file (those
 * given, else the window's for `programFile`; with --defaults none but the template given), then
 * the command line's single settings. A missing window's options file means the window's
 * defaults; files given on the command line must be readable. Throws AppError: FileError for
 * files, the window's message for an empty prefix/suffix.
 */
RunSettings resolveJob(const GenArguments& args, const QString& programFile);
