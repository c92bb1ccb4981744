// SPDX-License-Identifier: MIT
// Test helpers for runs: small inputs through the workers, and every record by the text route.
#pragma once

#include "codegen/code_sinks.h"
#include "codegen/folder_code_sink.h"
#include "codegen/generation_run.h"
#include "core/app_error.h"
#include "core/editor_lines.h"
#include "core/folder_output.h"
#include "csv/line_source.h"

#include <functional>

/**
 * Runs that spread the records of even a small input over `workers` worker threads,
 * `batchBytes` at a time.
 */
inline RunTuning threadedRuns(qsizetype batchBytes, int workers = 2) {
    RunTuning tuning;
    tuning.workers = workers;
    tuning.startAfterBytes = 0;
    tuning.batchBytes = batchBytes;
    return tuning;
}

/** Runs in which every record takes the text route. */
inline RunTuning textRoute() {
    RunTuning tuning;
    tuning.textOnly = true;
    return tuning;
}

/** `settings` with `tuning` in place of theirs. */
inline RunSettings tuned(RunSettings settings, RunTuning tuning) {
    settings.tuning = std::move(tuning);
    return settings;
}

/**
 * The header line `header`, then records "1", "2", ... (each followed by `suffix`), and after
 * `records` of them a read error as a broken disk gives.
 */
class FailingLines : public LineSource {
public:
    FailingLines(QByteArray header, QByteArray suffix, int records = 2)
        : m_header(std::move(header)), m_suffix(std::move(suffix)), m_records(records) {}
    bool nextLine(QByteArrayView& line) override {
        if (m_count > m_records)
            throw FileError(QStringLiteral("I/O error 5"));
        m_line = m_count == 0 ? m_header : QByteArray::number(m_count) + m_suffix;
        ++m_count;
        line = m_line;
        return true;
    }
    QByteArrayView lineEnd() override { return "\r\n"; }

private:
    QByteArray m_header, m_suffix;
    int m_records;
    int m_count = 0;
    QByteArray m_line;
};

/** The bytes a run writes, gathered. */
class CollectedCode : public ByteOutput {
public:
    void write(QByteArrayView bytes) override { code += bytes; }
    void finish() override {}
    QByteArray code;
};

/**
 * The UTF-8 code of a run over the file `path`, or what was written and "!" and the error
 * (`failed` then set, if given).
 */
inline QByteArray runFile(const RunSettings& settings, const QString& path,
                          GenerationResult& result, bool* failed = nullptr) {
    FileLines input(path);
    CollectedCode out;
    Utf8CodeSink sink(out);
    try {
        runGeneration(settings, input, sink, result);
    } catch (const AppError& e) {
        if (failed)
            *failed = true;
        return out.code + '!' + e.message().toUtf8();
    }
    return out.code;
}

inline QByteArray runFile(const RunSettings& settings, const QString& path) {
    GenerationResult result;
    return runFile(settings, path, result);
}

/** A run of `templateText` over records separated by ";", without the template comment. */
inline RunSettings semicolonRun(const QString& templateText) {
    RunSettings s;
    s.separator = QLatin1Char(';');
    s.templateComment = false;
    s.templateText = templateText;
    return s;
}

/** The code of a run over the editor's `lines`, or the error's text after "!". */
inline QString runOn(const RunSettings& s, const char* lines) {
    EditorLines input(splitEditorLines(QString::fromUtf8(lines)));
    TextCodeSink sink(OutputBefore::Empty);
    GenerationResult result;
    try {
        runGeneration(s, input, sink, result);
    } catch (const AppError& e) {
        return (sink.begun() ? sink.takeNewCode() : QString()) + u'!' + e.message();
    }
    return sink.takeNewCode();
}

inline QString runOn(const char* templateText, const char* lines) {
    return runOn(semicolonRun(QString::fromUtf8(templateText)), lines);
}

/** Runs into `dir` and moves the files into place; returns how many files were written. */
inline qsizetype runInto(const QString& dir, const RunSettings& settings, const QStringList& lines,
                         qint64 maxBytes = 0, int maxOpen = 64,
                         std::function<void(qsizetype)> beforeMove = {}) {
    FolderOutput output(dir, maxBytes, maxOpen);
    output.setBeforeMove(std::move(beforeMove));
    FolderCodeSink sink(output);
    EditorLines source(lines);
    GenerationResult result;
    runGeneration(settings, source, sink, result);
    const qsizetype count = output.fileCount();
    commitFolder(output);
    return count;
}
