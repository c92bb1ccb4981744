// SPDX-License-Identifier: MIT
#include "codegen/folder_code_sink.h"

#include "core/app_error.h"
#include "core/message_format.h"

void FolderCodeSink::failAtLine(const AppError& error) const {
    if (m_line <= 0)
        throw; // the error being handled, as it is
    throw FolderRecordError(formatMessage(m_messages.writeFailed, {m_line, error.message()}));
}

void FolderCodeSink::failAtLine(const FolderNameError& error) const {
    if (m_line <= 0)
        throw AppError(fileNameFaultMessage(error, m_line, m_messages));
    throw FolderRecordError(fileNameFaultMessage(error, m_line, m_messages));
}

void FolderCodeSink::write(QByteArrayView code) {
    if (!m_units) {
        m_preamble += code;
        return;
    }
    try {
        m_output.write(code);
    } catch (const FolderNameError& error) {
        failAtLine(error);
    } catch (const AppError& error) {
        failAtLine(error);
    }
}

void FolderCodeSink::beginUnit(const QString& name, qint64 line) {
    if (!m_units) {
        // Handed over once, before the first unit opens; later writes no longer reach m_preamble.
        m_output.setPreamble(m_preamble);
        m_units = true;
    }
    // Set before the unit is opened, so that a failure to open it already names this record and
    // not the one before.
    m_line = line;
    try {
        m_output.beginUnit(m_fixedName.isEmpty() ? name : m_fixedName);
    } catch (const FolderNameError& error) {
        failAtLine(error);
    } catch (const AppError& error) {
        failAtLine(error);
    }
}

void FolderCodeSink::end(bool completed) {
    // One file of its own without records still gets what came before them.
    if (completed && !m_units && !m_fixedName.isEmpty())
        beginUnit(m_fixedName, 0);
}

QString fileNameFaultMessage(const FolderNameError& error, qint64 line,
                             const FileNameMessages& messages) {
    // A name too long for the system is shown by its start.
    constexpr qsizetype Shown = 255;
    QString name = shownFileName(error.name);
    // The length counts escapes, four characters for each control character. Up to 300 characters
    // are shown whole; 301 become 255 and the dots, so a cut always saves a good deal.
    if (name.size() > Shown + 45)
        name = name.first(Shown) + QStringLiteral("...");
    // Without a line, every fault but IsInput gets the same message, whatever its kind.
    if (line <= 0) {
        if (error.fault == NameFault::IsInput)
            return formatMessage(messages.fileIsInput, {name, error.input});
        return formatMessage(messages.takenMeanwhile, {name});
    }
    switch (error.fault) {
    case NameFault::IsInput:
        return formatMessage(messages.isInput, {line, name, error.input});
    case NameFault::NotAFile:
        return formatMessage(messages.fileNameNotAFile, {line, name});
    case NameFault::Absolute:
        return formatMessage(messages.absolute, {line, name});
    case NameFault::ParentPart:
        return formatMessage(messages.parentPart, {line, name});
    case NameFault::Control:
        return formatMessage(messages.control, {line, name});
    case NameFault::LeavesFolder:
        return formatMessage(messages.link, {line, name});
    case NameFault::TooLong:
        return formatMessage(messages.tooLong, {line, name});
    case NameFault::DotFromValue:
        return formatMessage(messages.dot, {line, name});
    case NameFault::Empty:
    case NameFault::None:
        break;
    }
    return formatMessage(messages.empty, {line, name});
}

QString shownFileName(const QString& name) {
    QString shown;
    for (const QChar c : name) {
        // A tab becomes \x09; two digits are enough, as this category ends at U+009F.
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

void commitFolder(FolderOutput& output, const FileNameMessages& messages) {
    try {
        // Only a FolderNameError is reworded; other exceptions pass through unchanged.
        output.commit();
    } catch (const FolderNameError& error) {
        // Only a change to the folder during the run, or an input found among the older
        // parts, gets here: no record's line to name.
        throw AppError(fileNameFaultMessage(error, 0, messages));
    }
}
