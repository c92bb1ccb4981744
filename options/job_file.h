// SPDX-License-Identifier: MIT
#pragma once

// A job file (".quelbrix") keeps everything one run needs, made to live under version control
// beside the code it produces:
//
//     quelbrix-job 1
//     separator = semicolon
//     prefix-suffix = @@
//     comment = off
//     ...one line per option, in the option table's order...
//     between = ", "
//     records = data/customers.csv
//     output = customers.sql
//     template:
//     INSERT INTO customers (id, name) VALUES (@@ID@@, '@@NAME@@');
//
// - The first line names the format and its version. Then "key = value" lines: blanks around
//   the key and the value are not part of them, and the value is everything after the first
//   "=" (so it may hold "="). A value written between double quotes is the text between them,
//   as it is (no escapes): that is how a value keeps blanks at its ends or an opening quote.
//   A value that a line cannot carry as it is (a line break, a NUL or another control
//   character but the tab) is written escaped, between e" and ": \\ \" \n \r \t \0 \xHH
//   (job_values.h); what is not such a value well formed is read by the rule before. Only
//   values that need it are escaped, so a job without them keeps its bytes. A key cannot span
//   lines.
//   Empty lines and lines starting with "#" are skipped (and not written back).
// - Each option is a key of the option table (OptionRow::jobKey, OptionRow::valueText); a key
//   that is missing keeps the option's default, a value the option cannot take is an error that
//   names the line. A key this version does not know (one of a newer version) is kept with its
//   value and written back after the key it followed.
// - `records` and `output` name files relative to the job file's folder; `sheet` (after them,
//   only when set) is the sheet of a spreadsheet records file, by name or number.
// - The line "template:" ends the settings; every line after it is the template, as it is. The
//   file's last line break ends the template's last line and is not part of the template, so an
//   editor that adds or drops a final line break changes nothing.
// - Read: UTF-8 (a line that is not valid UTF-8: Windows-1252), a leading byte-order mark
//   dropped, lines ended by LF, CR LF or CR (text_file.h). Written: UTF-8 without a mark, LF line
//   ends; the same job always gives the same bytes.

#include "codegen/run_settings.h"
#include "core/app_error.h"
#include "core/file_output.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <vector>

/** The text of a job file's first line, up to its version number. */
inline constexpr char JobFormatName[] = "quelbrix-job";
/** The format version this program writes and reads. */
inline constexpr int JobFormatVersion = 1;
/** A job file's usual extension, with its dot. */
inline constexpr char JobFileExtension[] = ".quelbrix";

/** A job file that cannot be used: "<file>, line N: <what>", or the file's own error. */
class JobError : public AppError {
public:
    using AppError::AppError;
};

/** A key a job file has that this version does not know: kept as it is, for writing back. */
struct JobUnknownKey {
    QString key;
    /** The value as the file had it, quotes included. */
    QString value;
    /** The key of the line before it (empty: the first line of the settings). */
    QString after;
    /** Its line in the file it was read from. */
    qint64 line = 0;
};

/** Everything a job file holds. */
struct Job {
    /** The options; its templateText is not used (see templateText below). */
    RunSettings settings;
    /** Whether the job has a template ("template:"); without one a run needs another. */
    bool hasTemplate = false;
    /**
     * The template as a template editor holds it: its lines joined by LF. For a run, settings'
     * templateText is templateText(splitEditorLines(this)), as for a template file.
     */
    QString templateText;
    /** The file the template was read from and the line its first line stands on, for messages. */
    QString templateFile;
    qint64 templateFirstLine = 1;
    /** The records' file, absolute; empty: none (a run reads standard input or a file given). */
    QString records;
    /** The code's file, absolute; empty: none (standard output, or a file given). */
    QString output;
    /** The sheet of a spreadsheet records file, by name or number; empty: the first. */
    QString sheet;
    /** The keys this version does not know, in the order of the file. */
    std::vector<JobUnknownKey> unknownKeys;
    /** The line of each key it gives that this version knows, by the key in lower case. */
    QHash<QString, qint64> keyLines;
};

/**
 * Reads the job file `path`; the records' and output's names come back absolute (resolved
 * against the job file's folder). Throws JobError naming the file (and the line) for anything it
 * cannot use: the file cannot be read or is no regular file (a FIFO or a device is refused at
 * once, never waited on), the first line is not a job's, a line that is no "key = value", a key
 * given twice, a value its option does not take.
 */
Job readJob(const QString& path);

/**
 * The job a file `path` holding `bytes` would give, as readJob reads it (the file itself is not
 * looked at: `path` names it in messages and places its records and output). Whatever it
 * returns, jobFileBytes writes, and the bytes written read back to the same job.
 */
Job readJobBytes(QByteArrayView bytes, const QString& path);

/**
 * The bytes of `job` as the file `path` keeps it: the records' and output's names relative to
 * its folder. Throws JobError naming the option for a value that could not be read back: one
 * its option does not take, or a line break in an option's value (the template, the file
 * names, the sheet and unknown keys' values may hold any).
 */
QByteArray jobFileBytes(const Job& job, const QString& path);

/**
 * Writes `job` as the file `path`, whole or not at all (an old file stays as it was when
 * writing fails). Throws JobError as jobFileBytes, AppError worded by `message` for the write.
 */
void saveJob(const Job& job, const QString& path, SaveMessage message = SaveMessage::Reason);

/**
 * What to say about the unknown keys of a job read from `path`, or empty when it has none:
 * "<path>: settings this version does not know: filter (line 7), sort (line 8)".
 */
QString unknownKeysWarning(const Job& job, const QString& path);

/** The settings of a run of `job`: its options and template (none: empty). */
RunSettings jobRunSettings(const Job& job);
