// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/file_name_template.h"
#include "codegen/folder_code_sink.h"
#include "codegen/generation_run.h"
#include "codegen/placeholders.h"
#include "codegen/record_coder.h"
#include "core/app_error.h"
#include "core/message_format.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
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
              const RunMessages& messages, FileNameMessages nameMessages)
        : m_messages(std::move(nameMessages)) {
        if (settings.fileNameTemplate.isEmpty())
            return;
        try {
            m_template.emplace(settings.fileNameTemplate, settings.prefixSuffix, fieldNames,
                               settings.separator);
            QStringList fields;
            analyzeTemplate(m_template->expanderText(), settings.prefixSuffix, fieldNames, fields);
            ExpansionOptions plain;
            plain.doubleQuotes = false;
            plain.rows = {};
            m_expander.emplace(settings.separator, settings.prefixSuffix,
                               m_template->expanderText(), fieldNames, fields, plain);
        } catch (const TemplateError& error) {
            throw AppError(formatMessage(m_messages.fileNameTemplate,
                                         {templateErrorMessage(error, messages)}));
        }
        m_expander->setEditorBreaks(false);
        m_coder.emplace(*m_expander, settings.separator, settings.standardCsv, false,
                        settings.tuning.textOnly);
    }

    /**
     * The name of the record at the cursor; empty without a name template. Throws
     * FolderNameError for a part that begins with a dot because of a value.
     */
    QString name(RecordSource& cursor, bool whole, qint64 record, qint64 group);

    [[noreturn]] void fail(const FolderNameError& error, qint64 line) const {
        if (line <= 0)
            throw AppError(fileNameFaultMessage(error, line, m_messages));
        throw FolderRecordError(fileNameFaultMessage(error, line, m_messages));
    }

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
