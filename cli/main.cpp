// SPDX-License-Identifier: MIT
// quelbrix-gen: the window's code generation from the command line.

#include "cli/gen_arguments.h"
#include "cli/gen_run.h"
#include "codegen/expansion.h"
#include "codegen/folder_code_sink.h"
#include "codegen/messages.h"
#include "codegen/placeholders.h"
#include "core/app_error.h"
#include "core/atomic_write.h"
#include "core/file_error.h"
#include "core/file_name.h"
#include "core/file_output.h"
#include "core/final_dot.h"
#include "core/folder_output.h"
#include "core/input_guard.h"
#include "core/message_format.h"
#include "core/standard_streams.h"
#include "core/version.h"
#include "csv/csv_record.h"
#include "options/job_file.h"
#include "sheets/record_file.h"
#include "sheets/sheet_reader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <unistd.h>

namespace {

constexpr char ProgramName[] = "quelbrix-gen";

void printError(const QString& message) {
    // The window's texts break lines with CR LF; a terminal wants LF.
    QString text = withFinalDot(message);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    std::fprintf(stderr, "%s: %s\n", ProgramName, text.toUtf8().constData());
}

bool isStandardStream(const QString& name) {
    return name.isEmpty() || name == QLatin1String("-");
}

const QString StandardInput = QStringLiteral("standard input");
const QString StandardOutput = QStringLiteral("standard output");

/** Code for standard output; its write errors name it. */
class StandardOutputSink : public ByteOutput {
public:
    void write(QByteArrayView bytes) override {
        try {
            writeToDescriptor(STDOUT_FILENO, bytes, StandardOutput);
        } catch (const FileError& e) {
            throw AppError(withFileName(
                StandardOutput, fileErrorExplanation(e.code() ? e.code() : EIO, StandardOutput)));
        }
    }
    void finish() override {}
};

void printWarning(const QString& message) {
    std::fprintf(stderr, "%s: warning: %s\n", ProgramName,
                 withFinalDot(message).toUtf8().constData());
}

/** The errors of reading the records, said with the records' name. */
template <class Run> void withInputName(const QString& inputName, Run run) {
    try {
        run();
    } catch (const SheetError& e) {
        throw AppError(e.message()); // it names the file
    } catch (const FileError& e) {
        throw AppError(withFileName(inputName, e.message()));
    } catch (const CsvError& e) {
        throw AppError(withFileName(inputName, e.message()));
    } catch (const RecordTooLargeError& e) {
        throw AppError(withFileName(inputName, e.message()));
    } catch (const ValueFilterError& e) {
        throw AppError(withFileName(inputName, e.message()));
    } catch (const FolderRecordError& e) {
        throw AppError(withFileName(inputName, e.message()));
    }
}

/** The files a run reads, which no file it writes may replace. */
QStringList inputFiles(const GenArguments& args, const Job& job) {
    const QString programFile = QCoreApplication::applicationFilePath();
    const bool windowFiles = args.job.isEmpty() && !args.defaults;
    QStringList inputs;
    if (!isStandardStream(job.records))
        inputs << job.records;
    if (!args.templateFile.isEmpty())
        inputs << args.templateFile;
    else if (windowFiles)
        inputs << windowSettingsFile(programFile, QStringLiteral(".tpl"));
    if (!args.job.isEmpty())
        inputs << args.job;
    if (!args.optionsFile.isEmpty())
        inputs << args.optionsFile;
    else if (windowFiles)
        inputs << windowSettingsFile(programFile, QStringLiteral(".ini"));
    return inputs;
}

/** The code into files of a folder (--out-dir), or into parts of -o FILE (--max-bytes). */
int runIntoFolder(const GenArguments& args, const Job& job, const RunSettings& settings,
                  RecordInput& input, bool inputEmpty, const QString& inputName) {
    QString folder = args.outDir;
    QString fixedName;
    RunSettings run = settings;
    run.clearOutput = true;
    if (folder.isEmpty()) {
        if (isStandardStream(job.output))
            throw AppError(QStringLiteral("--max-bytes needs -o FILE or --out-dir"));
        const QFileInfo file(job.output);
        folder = file.path();
        fixedName = file.fileName();
        run.fileNameTemplate.clear(); // a job's names are for --out-dir only
    } else {
        run.fileNameTemplate = args.fileName;
    }
    FolderOutput output(folder, args.maxBytes);
    for (const QString& removed : output.removedLeftovers()) {
        const QString notice =
            formatMessage(QString::fromUtf8(MessageText::StagingFolderRemoved), {removed});
        std::fprintf(stderr, "%s: %s\n", ProgramName, withFinalDot(notice).toUtf8().constData());
    }
    output.setInputs(inputFiles(args, job));
    FolderCodeSink sink(output, fixedName);
    withInputName(inputName, [&] {
        if (inputEmpty)
            throw FileError(QStringLiteral("No header line: the input is empty"));
        GenerationResult result;
        runGeneration(run, input, sink, result);
    });
    commitFolder(output);
    return 0;
}

/**
 * --sql-template: the records profiled, then the template of the statement for their columns
 * printed, or with --save-job a job of it with the settings it needs.
 */
int writeSqlTemplate(const GenArguments& args, const Job& job, const RunSettings& settings,
                     RecordInput& input, const QString& inputName,
                     const std::vector<RunInput>& inputs) {
    SqlTemplateRequest request;
    request.statement = *args.sqlTemplate;
    // Standard SQL is no database's own: the templates are PostgreSQL's unless a dialect is set.
    request.dialect = settings.expansion.sqlDialect == SqlDialect::Standard
                          ? SqlDialect::PostgreSql
                          : settings.expansion.sqlDialect;
    request.keys = args.keys;
    request.prefixSuffix = settings.prefixSuffix;
    request.table = !args.table.isEmpty()           ? args.table
                    : isStandardStream(job.records) ? QStringLiteral("records")
                                                    : QFileInfo(job.records).completeBaseName();
    withInputName(inputName, [&] {
        GenerationResult result;
        profileRecords(settings, input, result);
        request.columns = columnProfiles(result.columns, result.fieldNames.value_or(QStringList()));
    });
    // The types the job (or the options) set win over those inferred; so do its keys, unless
    // --key names others.
    QStringList names;
    for (const ColumnProfile& column : request.columns)
        names << column.name;
    for (const ColumnSetting& column : settings.columns) {
        const qsizetype at = fieldIndexOf(column.name, names);
        if (at < 0)
            continue;
        if (column.type)
            request.columns[std::size_t(at)].type = *column.type;
        if (column.key && args.keys.isEmpty())
            request.keys << names[at];
    }
    const SqlTemplate made = makeSqlTemplate(request, RunMessages{});
    if (!args.saveJob.isEmpty()) {
        Job out = job;
        out.templateText = made.text;
        out.hasTemplate = true;
        useSqlTemplateSettings(out.settings, made);
        // The keys it was made with, for the next template of the same table.
        for (const QString& key : request.keys) {
            const auto same = [&](const ColumnSetting& c) {
                return c.name.compare(key, Qt::CaseInsensitive) == 0;
            };
            const auto it =
                std::find_if(out.settings.columns.begin(), out.settings.columns.end(), same);
            if (it == out.settings.columns.end())
                out.settings.columns.push_back(ColumnSetting{key, std::nullopt, true});
            else
                it->key = true;
        }
        std::vector<RunInput> reads = inputs;
        std::erase_if(reads, [](const RunInput& input) { return input.role == "job"; });
        refuseOutputOverInput(args.saveJob, reads);
        saveJob(jobToSave(out), args.saveJob, SaveMessage::CommandLine);
        return 0;
    }
    if (made.rows)
        printWarning(QStringLiteral("the template is one row of an INSERT of many: it needs "
                                    "--group-header '%1' --between , --after-last ';' "
                                    "--group-size %2 (a job made with --save-job keeps them)")
                         .arg(made.groups.header, made.groups.size));
    const QByteArray text = (made.text + u'\n').toUtf8();
    if (isStandardStream(job.output)) {
        writeToDescriptor(STDOUT_FILENO, text, StandardOutput);
    } else {
        WholeFileWriter file(job.output, SaveMessage::CommandLine);
        file.checkTarget();
        file.write(text);
        file.finish();
    }
    return 0;
}

int run(const GenArguments& args, const std::array<bool, 3>& closedStreams) {
    const QString programFile = QCoreApplication::applicationFilePath();
    const Job job = resolveGenJob(args, programFile);
    const bool saving = !args.saveJob.isEmpty();
    // Once per run: a newer version's settings are not lost on the way, but not used either.
    if (const QString unknown = unknownKeysWarning(job, args.job); !unknown.isEmpty())
        printWarning(unknown + (saving ? QStringLiteral(" (kept)") : QStringLiteral(" (ignored)")));
    // Checked before anything is read or written: a run or a job never replaces what it reads.
    std::vector<RunInput> inputs = genRunInputs(args, job, programFile);
    if (saving && !args.sqlTemplate) {
        // Saved over the job it was read from, a job is updated, as the window's Save does.
        std::erase_if(inputs, [](const RunInput& input) { return input.role == "job"; });
        refuseOutputOverInput(args.saveJob, inputs);
        saveJob(jobToSave(job), args.saveJob, SaveMessage::CommandLine);
        return 0;
    }
    const RunSettings settings = runSettingsOf(job);
    const bool intoFolder = !args.outDir.isEmpty() || args.maxBytes > 0;
    if (!intoFolder) {
        // Standard output too: appended to a file being read, the code would be read again.
        if (isStandardStream(job.output))
            refuseOutputOverInput(StandardOutput, inputs, STDOUT_FILENO);
        else
            refuseOutputOverInput(job.output, inputs);
    }

    const bool fromStdin = isStandardStream(job.records);
    const QString inputName = fromStdin ? StandardInput : job.records;
    std::unique_ptr<RecordInput> input;
    bool inputEmpty = false;
    try {
        if (fromStdin) {
            auto lines = std::make_unique<FileLines>(STDIN_FILENO, StandardInput);
            inputEmpty = lines->atEnd();
            input = std::move(lines);
        } else {
            OpenedRecords records = recordFormatFor(job.records).open(job.records, job.sheet);
            inputEmpty = records.empty;
            input = std::move(records.input);
        }
    } catch (const SheetError& e) {
        throw AppError(e.message()); // it names the file
    } catch (const FileError& e) {
        // Said in full, as for the output: a folder, a missing folder, no permission.
        throw AppError(withFileName(inputName, e.code() ? fileErrorExplanation(e.code(), inputName)
                                                        : e.message()));
    }

    if (intoFolder)
        return runIntoFolder(args, job, settings, *input, inputEmpty, inputName);
    if (args.sqlTemplate) {
        if (inputEmpty)
            throw AppError(withFileName(inputName, QStringLiteral("No header line: the input is "
                                                                  "empty")));
        return writeSqlTemplate(args, job, settings, *input, inputName, inputs);
    }

    std::unique_ptr<ByteOutput> output;
    if (isStandardStream(job.output)) {
        // Code that would vanish unseen is an error, not a success.
        if (closedStreams[STDOUT_FILENO])
            throw AppError(StandardOutput + QStringLiteral(" is closed"));
        output = std::make_unique<StandardOutputSink>();
    } else {
        auto file = std::make_unique<WholeFileWriter>(job.output, SaveMessage::CommandLine);
        // Before the run, so a wrong target costs no time.
        file->checkTarget();
        output = std::move(file);
    }

    // Not when the code itself goes to the same terminal: the two would mix.
    const bool codeOnTerminal = isStandardStream(job.output) && ::isatty(STDOUT_FILENO) == 1;
    std::optional<ProgressLine> progress;
    if (!codeOnTerminal && ProgressLine::wanted(STDERR_FILENO, *input))
        progress.emplace(STDERR_FILENO, input->total(), settingsSource(args));

    // The output's own errors are worded already; what is left comes from reading, and a
    // record's own faults say its line: the input's name goes with them.
    withInputName(inputName, [&] {
        if (inputEmpty)
            throw FileError(QStringLiteral("No header line: the input is empty"));
        if (args.profile != GenArguments::Profile::None)
            runProfile(settings, *input, *output, args.profile == GenArguments::Profile::Json,
                       progress ? &*progress : nullptr);
        else
            runJob(settings, *input, *output, progress ? &*progress : nullptr);
    });
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // Before anything opens a file, so none takes the place of a closed stream.
    const std::array<bool, 3> closedStreams = openClosedStandardStreams();
    // Before any file is written: from here on SIGTERM, SIGINT, SIGHUP... remove an unfinished
    // -o temporary (where it has a name) before they end the program.
    removeTemporariesOnSignals();
    QCoreApplication app(argc, argv);

    // The arguments' bytes as they are: a file name need not be UTF-8.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << decodeFileName(argv[i]);

    GenArguments args;
    try {
        args = parseGenArguments(arguments);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s: %s\nUsage: %s [options] [CSV-FILE]  (more: %s --help)\n",
                     ProgramName, e.message().toUtf8().constData(), ProgramName, ProgramName);
        return 2;
    } catch (const AppError& e) {
        printError(e.message());
        return 1;
    }
    if (args.help) {
        std::fputs(genHelpText(QCoreApplication::applicationFilePath()).toUtf8().constData(),
                   stdout);
        return 0;
    }
    if (args.version) {
        std::printf("%s %s\n", ProgramName, QUELBRIX_VERSION);
        return 0;
    }

    try {
        return run(args, closedStreams);
    } catch (const std::bad_alloc&) {
        // Said without building any more text: there may be no memory for it.
        std::fputs("quelbrix-gen: Out of memory.\n", stderr);
    } catch (const AppError& e) {
        printError(e.message());
    } catch (const std::exception& e) {
        printError(QString::fromLocal8Bit(e.what()));
    }
    return 1;
}
