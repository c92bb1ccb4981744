// SPDX-License-Identifier: MIT
#include "app/generate_page.h"

#include "app/file_name_marks.h"
#include "app/job_controller.h"
#include "app/message_catalog.h"
#include "app/run_controller.h"
#include "codegen/code_sinks.h"
#include "codegen/folder_code_sink.h"
#include "codegen/generation_run.h"
#include "codegen/record_groups.h"
#include "core/app_error.h"
#include "core/final_dot.h"
#include "core/folder_output.h"
#include "csv/record_source.h"
#include "widgets/components.h"
#include "widgets/dialogs.h"
#include "widgets/form.h"

#include <QDir>
#include <QFileInfo>
#include <QPalette>
#include <algorithm>
#include <memory>

namespace {

/** How many file names the Generate Code page shows. */
constexpr qsizetype ShownFileNames = 3;
/** A stray quote must not make every pause read a whole big file. */
constexpr qint64 NameRecordChars = qint64(1) << 20;

/**
 * The names a run into a folder would give its files, without writing any: the run's own
 * expansion of the names, and the checks a name can fail without looking at the folder.
 */
class FileNameSink : public CodeSink {
public:
    explicit FileNameSink(FileNameMessages messages) : m_messages(std::move(messages)) {}
    FileNameMessages fileNameMessages() const override { return m_messages; }
    bool wantsUnits() const override { return true; }
    void begin(qint64) override {}
    void write(QByteArrayView) override {}
    void beginUnit(const QString& name, qint64) override {
        if (const NameFault fault = checkRelativeName(name); fault != NameFault::None)
            throw FolderNameError(fault, name);
        // Records of the same name go into one file.
        if (!names.contains(name))
            names.append(name);
    }
    void end(bool) override {}

    QStringList names;

private:
    FileNameMessages m_messages;
};

} // namespace

void GeneratePage::updateFileNames(const QString& prefixSuffix, const QStringList& nameFields) {
    m_fileNameMarks->setPrefixSuffix(prefixSuffix);
    m_fileNameMarks->setFieldNames(nameFields);
    showFileNames();
}

void GeneratePage::showFileNames() {
    QString text;
    bool error = false;
    if (!EditFileNameTemplate->text().isEmpty()) {
        RunSettings settings = m_window.runSettings();
        // Only the names are wanted: the code template's faults are the preview's to show.
        settings.templateText.clear();
        settings.templateComment = false;
        settings.clearOutput = true;
        settings.maxRecordChars = NameRecordChars;
        // One name more than shown tells whether more files follow.
        const qint64 unit = std::max<qint64>(1, parseGroupSize(settings.groups.size).value_or(1));
        settings.maxRecords = (ShownFileNames + 1) * unit;
        FileNameSink sink(m_messages.fileNameMessages());
        GenerationResult result;
        try {
            const std::unique_ptr<RecordInput> input = m_window.recordSource(InputReach::Glance);
            runGeneration(settings, *input, sink, result, m_messages.runMessages());
            if (result.taken == 0) {
                text = m_messages.text(Message::MsgPreviewNoRecord);
            } else {
                QStringList shown = sink.names.mid(0, ShownFileNames);
                if (sink.names.size() > ShownFileNames)
                    shown << QStringLiteral("...");
                text =
                    m_messages.text(Message::CaptionFileNames, {shown.join(QLatin1String(", "))});
            }
        } catch (const AppError& e) {
            text = withFinalDot(e.message());
            error = true;
        }
    }
    QPalette colours = m_form.palette();
    if (error)
        colours.setColor(QPalette::WindowText, QColor(0xc0, 0x00, 0x00));
    LabelFileNames->setPalette(colours);
    LabelFileNames->setText(text);
    LabelFileNames->setToolTip(text);
}

void GeneratePage::generateToFolderClick() {
    std::optional<RunSettings> settings = m_window.settingsForRun();
    if (!settings)
        return;
    if (settings->fileNameTemplate.isEmpty()) {
        m_form.showMessage(m_messages.text(Message::ErrNoFileNameTemplate));
        m_page->pageControl()->setCurrentWidget(m_page);
        EditFileNameTemplate->setFocus();
        return;
    }
    const QString initial = !m_outFolder.isEmpty() ? m_outFolder : m_window.recordsFolder();
    const auto chosen = m_form.environment().dialogs->openFolder(initial);
    if (!chosen)
        return;
    const QString folder = QDir::cleanPath(*chosen);
    m_outFolder = folder;
    // Every file begins from empty: nothing is appended to what is in the folder.
    settings->clearOutput = true;
    const RunMessages messages = m_messages.runMessages();
    const FileNameMessages nameMessages = m_messages.fileNameMessages();
    const std::unique_ptr<RecordInput> source = m_window.recordSource(InputReach::All);
    // Until commit, everything goes into a staging folder that any other end removes.
    FolderOutput output(folder);
    // No file of the run may replace what it reads.
    output.setInputs(m_window.inputFiles());
    FolderCodeSink sink(output, QString(), nameMessages);
    GenerationResult result;
    const bool windowStays =
        generateInWindow(*settings, *source, sink, result, messages, [&] { keepRunLists(result); });
    keepRunLists(result);
    if (result.stopped) {
        output.discard();
        m_runs.showRunEnd(result);
        return;
    }
    qsizetype replaced = 0;
    try {
        replaced = output.prepareCommit();
    } catch (const FolderNameError&) {
        commitFolder(output, nameMessages); // words the same fault as the move would
    }
    // A window that goes asks nothing: files are replaced only when the user said so.
    if (replaced > 0 && !windowStays)
        return;
    if (replaced > 0) {
        const int answer = m_form.environment().dialogs->question(
            m_form.applicationTitle(),
            m_messages.text(Message::MsgFilesReplaced,
                            {qlonglong(replaced), QDir::toNativeSeparators(folder)}),
            {m_messages.text(Message::CaptionYes), m_runs.cancelCaption()});
        if (answer != 0) {
            output.discard();
            return;
        }
    }
    const qsizetype files = output.fileCount();
    commitFolder(output, nameMessages);
    if (!windowStays)
        return;
    QString status = m_messages.text(Message::MsgFilesWritten,
                                     {qlonglong(files), QDir::toNativeSeparators(folder)});
    for (const QString& removed : output.removedLeftovers())
        status += u' ' + withFinalDot(m_messages.text(Message::MsgStagingRemoved,
                                                      {QDir::toNativeSeparators(removed)}));
    m_runs.setStatus(status);
    m_jobs.noteRunSettings();
}
