// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/code_sinks.h"
#include "codegen/messages.h"
#include "core/app_error.h"
#include "core/folder_output.h"

#include <QByteArray>
#include <QString>

/** A fault of the file of the record on a line of the records, worded with that line. */
class FolderRecordError : public AppError {
public:
    using AppError::AppError;
};

/**
 * The code into many files of a folder (FolderOutput), one record's or group's code at a time.
 * The code before the first record (the template comment) begins every file and every part.
 * The files are moved into place only by commitFolder, after the run.
 */
class FolderCodeSink : public CodeSink {
public:
    /** `fixedName`: every record into this one file (in parts), without a name template. */
    explicit FolderCodeSink(FolderOutput& output, QString fixedName = {},
                            FileNameMessages messages = {})
        : m_output(output), m_fixedName(std::move(fixedName)), m_messages(std::move(messages)) {}
    FileNameMessages fileNameMessages() const override { return m_messages; }
    bool wantsUnits() const override { return true; }
    void begin(qint64) override {}
    /** Throws FolderRecordError worded with the line of the record whose code it is. */
    void write(QByteArrayView code) override;
    void beginUnit(const QString& name, qint64 line) override;
    void end(bool completed) override;

private:
    /** From a handler of `error`: it again, worded with the line of the unit's record. */
    [[noreturn]] void failAtLine(const AppError& error) const;
    [[noreturn]] void failAtLine(const FolderNameError& error) const;

    qint64 m_line = 0;
    FolderOutput& m_output;
    QString m_fixedName;
    FileNameMessages m_messages;
    QByteArray m_preamble;
    bool m_units = false;
};

/**
 * A file name shown in a message: a control character as \xNN, so that the message shows where
 * it is.
 */
QString shownFileName(const QString& name);

/**
 * The message for a name that cannot be used, of the record on `line` (0: none, when the files
 * are moved into place), worded with `messages`: the one fault it has.
 */
QString fileNameFaultMessage(const FolderNameError& error, qint64 line,
                             const FileNameMessages& messages);

/**
 * Moves the files of a completed run into place (FolderOutput::commit). A name that a link or
 * a folder planted since makes unusable throws AppError worded with `messages`.
 */
void commitFolder(FolderOutput& output, const FileNameMessages& messages = {});
