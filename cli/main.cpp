// SPDX-License-Identifier: MIT
// quelbrix-gen: the window's code generation from the command line.

#include "cli/gen_arguments.h"
#include "cli/gen_run.h"
#include "core/file_output.h"
#include "core/final_dot.h"
#include "core/version.h"

#include <QCoreApplication>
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

int run(const GenArguments& args) {
    const GenJob job = ResolveJob(args, QCoreApplication::applicationFilePath());

    std::optional<TextFileSource> input;
    if (isStandardStream(args.input))
        input.emplace(STDIN_FILENO, QStringLiteral("-"));
    else
        input.emplace(args.input);

    std::unique_ptr<ByteOutput> output;
    if (isStandardStream(args.output)) {
        output = std::make_unique<DescriptorOutput>(STDOUT_FILENO, QStringLiteral("-"));
    } else {
        auto file = std::make_unique<WholeFileWriter>(args.output, SaveMessage::CannotCreate);
        // Before the run, so a wrong target costs no time.
        file->checkTarget();
        output = std::move(file);
    }

    // Not when the code itself goes to the same terminal: the two would mix.
    const bool codeOnTerminal = isStandardStream(args.output) && ::isatty(STDOUT_FILENO) == 1;
    std::optional<ProgressLine> progress;
    if (!codeOnTerminal && ProgressLine::wanted(STDERR_FILENO, *input))
        progress.emplace(STDERR_FILENO, input->totalBytes());

    runJob(job, *input, *output, progress ? &*progress : nullptr);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);

    GenArguments args;
    try {
        args = ParseGenArguments(QCoreApplication::arguments());
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s: %s\nUsage: %s [options] [CSV-FILE]  (more: %s --help)\n",
                     ProgramName, e.message().toUtf8().constData(), ProgramName, ProgramName);
        return 2;
    }
    if (args.help) {
        std::fputs(GenHelpText(QCoreApplication::applicationFilePath()).toUtf8().constData(),
                   stdout);
        return 0;
    }
    if (args.version) {
        std::printf("%s %s\n", ProgramName, QUELBRIX_VERSION);
        return 0;
    }

    try {
        return run(args);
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
