// SPDX-License-Identifier: MIT
#pragma once

#include "cli/gen_arguments.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QString>
#include <memory>

class QFileDevice;
class TextFileReader;

/** Where the code goes, in UTF-8 pieces. */
class CodeOutput {
public:
    virtual ~CodeOutput() = default;
    virtual void write(QByteArrayView bytes) = 0;
    /** Called once after the last piece of a run that succeeded. */
    virtual void finish() = 0;
};

/** Writes to an open descriptor (standard output), which stays open. */
class DescriptorOutput : public CodeOutput {
public:
    DescriptorOutput(int fd, QString name) : m_fd(fd), m_name(std::move(name)) {}
    void write(QByteArrayView bytes) override;
    void finish() override {}

private:
    int m_fd;
    QString m_name;
};

/**
 * Writes a file whole or not at all: the code goes to a file beside it that replaces it only when
 * the run succeeded. The file is created with the first piece (or by finish), so a run that fails
 * before leaves no trace. A device or pipe (e.g. /dev/null) is written directly. Errors read as
 * the window's "Save code..." errors.
 */
class FileOutput : public CodeOutput {
public:
    explicit FileOutput(QString path);
    ~FileOutput() override;
    void write(QByteArrayView bytes) override;
    void finish() override;

private:
    void open();
    [[noreturn]] void fail(int err) const;

    QString m_path;
    std::unique_ptr<QFileDevice> m_file;
};

/**
 * A one-line progress display on a terminal: percent of the input's bytes, records, MB/s,
 * rewritten in place a few times per second and erased when it goes.
 */
class ProgressLine {
public:
    ProgressLine(int fd, const TextFileReader& input);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    /** Shows the state after `records` records when the last update is old enough. */
    void update(qint64 records);
    /** Erases the line; also done by the destructor. */
    void erase();

    /** Whether a run over `input` gets one: the input is a big file and `fd` a terminal. */
    static bool wanted(int fd, const TextFileReader& input);

private:
    void show(qint64 records);

    int m_fd;
    const TextFileReader& m_input;
    QElapsedTimer m_clock;
    qint64 m_nextAt = 0;
    qsizetype m_shownWidth = 0;
};

/**
 * Runs one generation as the window does into an emptied output: the header line of `input`
 * gives the field names, the template is checked against them, then the comment block (when on)
 * and one block per record. The code reaches `output` exactly as "Save code..." writes it,
 * a piece of about a megabyte at a time; `output.finish()` is left to the caller. Returns the
 * number of records. Throws AppError: the window's template messages, FileError.
 */
qint64 RunGeneration(const GenJob& job, TextFileReader& input, CodeOutput& output,
                     ProgressLine* progress = nullptr);
