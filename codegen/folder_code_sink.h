// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/code_sinks.h"
#include "codegen/messages.h"
#include "core/folder_output.h"

#include <QByteArray>
#include <QString>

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
    void write(QByteArrayView code) override;
    void beginUnit(const QString& name) override;
    void end(bool completed) override;

private:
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
 * Moves the files of a completed run into place (FolderOutput::commit). A name that a link or
 * a folder planted since makes unusable throws AppError worded with `messages`.
 */
void commitFolder(FolderOutput& output, const FileNameMessages& messages = {});
