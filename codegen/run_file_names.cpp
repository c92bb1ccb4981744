// SPDX-License-Identifier: MIT
#include "codegen/run_file_names.h"
#include "codegen/field_loops.h"

#include "codegen/folder_code_sink.h"
#include "codegen/lookup_filter.h"
#include "codegen/placeholders.h"
#include "core/app_error.h"
#include "core/message_format.h"

// Turns the run's file name template into a name for one record at a time. The constructor builds
// a chain that name() later runs: the template gives the expander its text, and the coder works
// through the expander. A record's values go through that chain escaped, and the template's fill()
// makes the finished name. Without a name template the chain stays unbuilt and name() returns an
// empty string. The buffers are members reused by each call, so two threads must not share one
// object.
FileNames::FileNames(const RunSettings& settings, const QStringList& fieldNames,
                     const RunMessages& messages, FileNameMessages nameMessages)
    : m_messages(std::move(nameMessages)) {
    if (settings.fileNameTemplate.isEmpty())
        return;
    try {
        m_template.emplace(settings.fileNameTemplate, settings.prefixSuffix, fieldNames,
                           settings.separator);
        QStringList fields;
        analyzeTemplate(m_template->expanderText(), settings.prefixSuffix, fieldNames, fields);
        // Starts from default options instead of the run's, so that only the lookup folder carries
        // over.
        ExpansionOptions plain;
        plain.doubleQuotes = false;
        plain.rows = {};
        plain.lookupFolder = settings.expansion.lookupFolder; // a job's, as the template's
        m_expander.emplace(settings.separator, settings.prefixSuffix, m_template->expanderText(),
                           fieldNames, fields, plain);
    } catch (const TemplateError& error) {
        throw AppError(
            formatMessage(m_messages.fileNameTemplate, {templateErrorMessage(error, messages)}));
    } catch (const LookupFileError& error) {
        throw AppError(formatMessage(m_messages.fileNameTemplate, {error.worded(messages)}));
    }
    m_expander->setEditorBreaks(false);
    m_coder.emplace(*m_expander, settings.separator, settings.standardCsv, false,
                    settings.tuning.textOnly);
}

QString FileNames::name(RecordSource& cursor, bool whole, qint64 record, qint64 group) {
    if (!m_coder)
        return QString();
    NameCodeOut out;
    if (whole) {
        // The values reach the names' expander escaped, so that none makes a mark or a
        // placeholder of itself.
        const QByteArrayView utf8 = asUtf8(cursor.bytes(), m_converted);
        m_coder->code(m_template->escapeRecord(utf8, m_escaped) ? QByteArrayView(m_escaped) : utf8,
                      cursor.line(), cursor.spansLines(), out);
    } else {
        const std::vector<QByteArrayView>& values = cursor.values();
        // Sized before any view is taken: growing the vector later could move its arrays and leave
        // the views in m_valueViews dangling.
        m_escapedValues.resize(values.size());
        m_valueViews.assign(values.begin(), values.end());
        for (std::size_t i = 0; i < values.size(); ++i)
            if (m_template->escapeRecord(values[i], m_escapedValues[i]))
                m_valueViews[i] = m_escapedValues[i];
        m_coder->codeValues(m_valueViews, cursor.line(), out);
    }
    // Past 1 MiB (1 << 20 bytes) a buffer is dropped, so one huge record does not hold its memory
    // for the rest of the run. The views into it are no longer used here.
    if (m_converted.capacity() > (qsizetype(1) << 20))
        m_converted = QByteArray();
    if (m_escaped.capacity() > (qsizetype(1) << 20))
        m_escaped = QByteArray();
    // A block ends with its line break; a name does not.
    if (out.bytes_.endsWith("\r\n"))
        out.bytes_.chop(2);
    NameFault fault;
    QString name = m_template->fill(textOfUtf8(out.bytes_), record, group, fault);
    // On a fault, `name` carries fill()'s text for the error, not a usable file name.
    if (fault != NameFault::None)
        throw FolderNameError(fault, name);
    return name;
}

void FileNames::fail(const FolderNameError& error, qint64 line) const {
    if (line <= 0)
        throw AppError(fileNameFaultMessage(error, line, m_messages));
    throw FolderRecordError(fileNameFaultMessage(error, line, m_messages));
}
