// SPDX-License-Identifier: MIT
#include "codegen/folder_code_sink.h"

#include "core/app_error.h"
#include "core/message_format.h"

void FolderCodeSink::write(QByteArrayView code) {
    if (m_units)
        m_output.write(code);
    else
        m_preamble += code;
}

void FolderCodeSink::beginUnit(const QString& name) {
    if (!m_units) {
        m_output.setPreamble(m_preamble);
        m_units = true;
    }
    m_output.beginUnit(m_fixedName.isEmpty() ? name : m_fixedName);
}

void FolderCodeSink::end(bool completed) {
    // One file of its own without records still gets what came before them.
    if (completed && !m_units && !m_fixedName.isEmpty())
        beginUnit(m_fixedName);
}

QString shownFileName(const QString& name) {
    QString shown;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

void commitFolder(FolderOutput& output, const FileNameMessages& messages) {
    try {
        output.commit();
    } catch (const FolderNameError& error) {
        // Only a change to the folder during the run gets here: no record's line to name.
        throw AppError(formatMessage(messages.takenMeanwhile, {shownFileName(error.name)}));
    }
}
