// SPDX-License-Identifier: MIT
#pragma once

#include "cli/gen_arguments.h"
#include "codegen/generation_run.h"

#include <QElapsedTimer>

/**
 * A one-line progress display on a terminal: percent of the input's bytes, records, MB/s,
 * rewritten in place a few times per second and erased when it goes.
 */
class ProgressLine : public RunObserver {
public:
    /**
     * Shows the start at once: nothing of `totalBytes` read yet. `source`, where the run's
     * settings come from ("job nightly.quelbrix"), ends the line.
     */
    ProgressLine(int fd, qint64 totalBytes, QString source = {});
    ~ProgressLine() override;
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    /** Shows the state when the last update is old enough; never stops the run. */
    bool progress(const RunProgress& state) override;
    /** Erases the line; also done by the destructor. */
    void erase();

    /** Whether a run over `input` gets one: the input is a big file and `fd` a terminal. */
    static bool wanted(int fd, const RecordInput& input);

private:
    void show(const RunProgress& state);

    int m_fd;
    QElapsedTimer m_clock;
    qint64 m_nextAt = 0;
    qsizetype m_shownWidth = 0;
    QString m_source;
};

/**
 * Runs `settings` over `input` as the window does into an emptied output, whatever their
 * clearOutput says; the code reaches `output` in UTF-8 exactly as "Save code..." writes it, in
 * pieces, and output.finish() is called when the run succeeded. Returns the number of records.
 * Throws AppError: the window's template messages, FileError.
 */
/** The profile of every record's columns, as text or JSON, into `output`. */
void runProfile(const RunSettings& settings, RecordInput& input, ByteOutput& output, bool json,
                RunObserver* progress);

qint64 runJob(const RunSettings& settings, RecordInput& input, ByteOutput& output,
              RunObserver* progress = nullptr);
