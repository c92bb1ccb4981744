// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/file_name_template.h"
#include "codegen/messages.h"
#include "codegen/record_coder.h"
#include "codegen/run_settings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

/** A buffer that a record's file name is expanded into. */
class NameCodeOut final : public Utf8CodeOut {
public:
    void append(QByteArrayView bytes) override { bytes_ += bytes; }
    bool atLineStart() const override { return bytes_.isEmpty() || bytes_.endsWith('\n'); }
    QByteArray bytes_;
};

/**
 * The file names of a run that writes many files: the name template expanded for a record, as
 * its code is, with the record's values (none of the run's value steps: a name is no code).
 */
class FileNames {
public:
    FileNames(const RunSettings& settings, const QStringList& fieldNames,
              const RunMessages& messages, FileNameMessages nameMessages);

    /**
     * The name of the record at the cursor; empty without a name template. Throws
     * FolderNameError for a part that begins with a dot because of a value.
     */
    QString name(RecordSource& cursor, bool whole, qint64 record, qint64 group);

    /** Throws the message for `error`: the record's that begins on `line`, or the run's (0). */
    [[noreturn]] void fail(const FolderNameError& error, qint64 line) const;

private:
    QByteArray m_converted;
    QByteArray m_escaped;
    std::vector<QByteArray> m_escapedValues;
    std::vector<QByteArrayView> m_valueViews;
    FileNameMessages m_messages;
    std::optional<FileNameTemplate> m_template;
    std::optional<RecordExpander> m_expander;
    std::optional<RecordCoder> m_coder;
};
