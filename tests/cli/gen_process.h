// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

/** What one run of the built quelbrix-gen gave. */
struct GenResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

struct GenRun {
    explicit GenRun(QStringList args = {}, QByteArray input = {})
        : args(std::move(args)), input(std::move(input)) {}

    QStringList args;
    QByteArray input;  ///< written to standard input through a pipe
    QString inputFile; ///< or: standard input redirected from this file
    QString program = QStringLiteral(QUELBRIX_GEN);
    QString errorFile;  ///< standard error into this file (e.g. a terminal) instead of a pipe
    QString outputFile; ///< standard output into this file instead of a pipe
    bool appendOutput = false;     ///< ... opened for appending, as ">>" does
    int timeoutMs = 60'000;        ///< then the program is killed and the exit code stays -1
    std::function<void()> inChild; ///< runs in the child before the program starts
    QString workingFolder;         ///< empty: the test's own
};

inline GenResult RunGen(const GenRun& run) {
    QProcess process;
    if (!run.inputFile.isEmpty())
        process.setStandardInputFile(run.inputFile);
    if (!run.errorFile.isEmpty())
        process.setStandardErrorFile(run.errorFile);
    if (!run.outputFile.isEmpty())
        process.setStandardOutputFile(run.outputFile,
                                      run.appendOutput ? QIODevice::Append : QIODevice::Truncate);
    if (run.inChild)
        process.setChildProcessModifier(run.inChild);
    if (!run.workingFolder.isEmpty())
        process.setWorkingDirectory(run.workingFolder);
    process.start(run.program, run.args);
    GenResult result;
    if (!process.waitForStarted())
        return result;
    if (run.inputFile.isEmpty()) {
        process.write(run.input);
        process.closeWriteChannel();
    }
    // Read while waiting: a full pipe would stop the program.
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(50)) {
        if (clock.elapsed() > run.timeoutMs) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.out += process.readAllStandardOutput();
        result.err += process.readAllStandardError();
        if (process.state() == QProcess::NotRunning)
            break;
    }
    result.out += process.readAllStandardOutput();
    result.err += process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

inline GenResult RunGen(const QStringList& args, const QByteArray& input = {}) {
    return RunGen(GenRun{args, input});
}
