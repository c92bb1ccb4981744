// SPDX-License-Identifier: MIT
#include "app/generate_page.h"

#include "app/component_settings.h"
#include "app/file_filters.h"
#include "app/job_controller.h"
#include "app/message_catalog.h"
#include "app/run_controller.h"
#include "codegen/generation_run.h"
#include "codegen/record_where.h"
#include "core/code_file_name.h"
#include "core/editor_lines.h"
#include "core/file_output.h"
#include "csv/record_source.h"
#include "widgets/components.h"
#include "widgets/dialogs.h"
#include "widgets/editor_text.h"
#include "widgets/form.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <memory>

void GeneratePage::keepRunLists(const GenerationResult& result) {
    if (result.fieldNames)
        m_lists.fieldNames = *result.fieldNames;
    m_lists.templateFields = result.templateFields;
}

void GeneratePage::generateClick() {
    const std::optional<RunSettings> settings = m_window.settingsForRun();
    if (!settings)
        return;
    const RunMessages messages = m_messages.runMessages();
    // The input file is closed when the run ends, also by an error.
    const std::unique_ptr<RecordInput> source = m_window.recordSource(InputReach::All);

    // Appended code shares the editor's room with what it holds (a character takes a byte at
    // least).
    const qint64 room =
        settings->clearOutput
            ? m_form.environment().outputEditorBytes
            : std::max<qint64>(0, m_form.environment().outputEditorBytes -
                                      (RichEditCode->document()->characterCount() - 1));
    TextCodeSink sink(settings->clearOutput ? OutputBefore::Empty : outputEnding(), room,
                      m_form.environment().outputEditorLineBytes);
    GenerationResult result;
    bool shown = true;
    // Everything the run appended stays, also after a failure; code beyond the editor's limit
    // goes nowhere. A window that goes is not filled: that would only hold up the close.
    const auto handOver = [&] {
        QString code = sink.takeNewCode();
        if (!sink.begun() || sink.overLimit())
            return;
        m_runs.announceCodeHandOver(result.taken);
        shown =
            m_runs.fillOutput(RichEditCode, std::move(code), settings->clearOutput, result.taken);
    };
    bool windowStays = true;
    try {
        windowStays = generateInWindow(
            *settings, *source, sink, result, messages, [&] { keepRunLists(result); }, handOver);
    } catch (const CodeLimitError& error) {
        offerFileInstead(error.line ? error.limit : m_form.environment().outputEditorBytes,
                         error.line);
        return;
    }
    keepRunLists(result);
    if (!windowStays)
        return;
    if (!shown) {
        m_runs.setStatus(m_messages.text(Message::MsgCodeNotShown, {qlonglong(result.records)}));
        return;
    }
    m_runs.showRunEnd(result);
    if (!result.stopped)
        m_jobs.noteRunSettings();
}

void GeneratePage::offerFileInstead(qint64 limit, bool line) {
    const QString size = QLocale().formattedDataSize(limit, 0, QLocale::DataSizeTraditionalFormat);
    const int answer = m_form.environment().dialogs->question(
        m_form.applicationTitle(),
        m_messages.text(line ? Message::MsgCodeLineTooLong : Message::MsgCodeTooBig, {size}),
        {BitBtnGenerateToFile->text(), m_runs.cancelCaption()});
    if (answer == 0)
        generateToFileClick();
}

void GeneratePage::generateToFileClick() {
    const std::optional<RunSettings> settings = m_window.settingsForRun();
    if (!settings)
        return;
    const std::optional<QString> name = askCodeFile();
    if (!name)
        return;
    const RunMessages messages = m_messages.runMessages();
    const std::unique_ptr<RecordInput> source = m_window.recordSource(InputReach::All);
    // The file gets what the output editor would hold after the run from empty, saved: written
    // whole when the run completes, else left as it was.
    WholeFileWriter file(*name, SaveMessage::CannotCreate);
    file.checkTarget();
    Utf8CodeSink sink(file);
    GenerationResult result;
    generateInWindow(*settings, *source, sink, result, messages, [&] { keepRunLists(result); });
    keepRunLists(result);
    m_runs.showRunEnd(result);
    if (!result.stopped) {
        // Nothing shows the code, so the strip says where it went.
        const qint64 bytes = QFileInfo(*name).size();
        m_runs.setStatus(
            m_messages.text(Message::MsgWroteFile,
                            {qlonglong(result.taken),
                             QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat),
                             QDir::toNativeSeparators(*name)}));
        m_jobs.noteRunSettings();
    }
}

bool GeneratePage::generateInWindow(const RunSettings& settings, RecordInput& source,
                                    CodeSink& sink, GenerationResult& result,
                                    const RunMessages& messages,
                                    const std::function<void()>& onFailure,
                                    const std::function<void()>& handOver) {
    try {
        return m_runs.runInWindow(
            [&](RunObserver& observer) {
                runGeneration(settings, source, sink, result, messages, &observer);
            },
            handOver);
    } catch (const TemplateRunError& error) {
        onFailure();
        m_window.selectTemplateFault(settings, error.at);
        throw;
    } catch (const GroupByError&) {
        onFailure();
        m_window.showGroupByField();
        throw;
    } catch (const WhereError&) {
        onFailure();
        // The condition to mend, as a template's fault selects its placeholder.
        m_page->pageControl()->setCurrentWidget(m_page);
        EditWhere->selectAll();
        EditWhere->setFocus();
        throw;
    } catch (...) {
        onFailure();
        throw;
    }
}

OutputBefore GeneratePage::outputEnding() const {
    // Only the end matters: a large output is not copied to find it.
    const QTextDocument* document = RichEditCode->document();
    if (document->characterCount() <= 1)
        return OutputBefore::Empty;
    return document->blockCount() > 1 && document->lastBlock().length() <= 1
               ? OutputBefore::EndsWithLineBreak
               : OutputBefore::EndsInLine;
}

std::optional<QString> GeneratePage::askCodeFile() {
    const auto name = m_form.environment().dialogs->saveFile(
        suggestedCodeFile(), fileFilters(m_messages, FileKind::Code));
    if (!name)
        return std::nullopt;
    m_window.refuseWritingCode(*name);
    SaveDialog1->setFileName(*name);
    return name;
}

QString GeneratePage::suggestedCodeFile() const {
    const QString saved = SaveDialog1->fileName();
    const QString records = m_window.recordsFileName();
    if (records.isEmpty())
        return saved;
    // Named after the records, in the folder the code went to last.
    // A multi-row INSERT begins in the groups' header line, not in the template.
    const QString code = m_window.codeBeginning();
    return codeFileFor(records, saved.isEmpty() ? QString() : QFileInfo(saved).absolutePath(),
                       looksLikeSql(code));
}

void GeneratePage::saveCodeClick() {
    const std::optional<QString> name = askCodeFile();
    if (!name)
        return;
    saveWholeFile(
        *name,
        withLineEnds(editorSavedText(RichEditCode), componentSettings(m_form).lineEnds).toUtf8(),
        SaveMessage::CannotCreate);
}
