// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include "codegen/code_sinks.h"
#include "codegen/folder_code_sink.h"
#include "codegen/generation_run.h"
#include "codegen/record_groups.h"
#include "core/app_error.h"
#include "core/final_dot.h"
#include "core/folder_output.h"
#include "widgets/dialogs.h"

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

FileNameMessages TForm1::fileNameMessages() const {
    FileNameMessages messages;
    messages.empty = LabelErrFileNameEmpty->text();
    messages.absolute = LabelErrFileNameAbsolute->text();
    messages.parentPart = LabelErrFileNameParent->text();
    messages.control = LabelErrFileNameControl->text();
    messages.link = LabelErrFileNameLink->text();
    messages.tooLong = LabelErrFileNameTooLong->text();
    messages.dot = LabelErrFileNameDot->text();
    messages.isInput = LabelErrFileNameIsInput->text();
    messages.fileIsInput = LabelErrFileIsInput->text();
    messages.writeFailed = LabelErrFileWriteFailed->text();
    messages.fileNameNotAFile = LabelErrFileNameNotAFile->text();
    messages.fileNameTemplate = LabelErrFileNameTemplate->text();
    messages.takenMeanwhile = LabelErrFileNameTaken->text();
    return messages;
}

void TForm1::updateFileNames() {
    QString text;
    bool error = false;
    if (!EditFileNameTemplate->text().isEmpty()) {
        RunSettings settings = runSettings();
        // Only the names are wanted: the code template's faults are the preview's to show.
        settings.templateText.clear();
        settings.templateComment = false;
        settings.clearOutput = true;
        settings.maxRecordChars = NameRecordChars;
        // One name more than shown tells whether more files follow.
        const qint64 unit = std::max<qint64>(1, parseGroupSize(settings.groups.size).value_or(1));
        settings.maxRecords = (ShownFileNames + 1) * unit;
        FileNameSink sink(fileNameMessages());
        GenerationResult result;
        try {
            const std::unique_ptr<RecordInput> input = recordSource(InputReach::Glance);
            runGeneration(settings, *input, sink, result, runMessages());
            if (result.records == 0) {
                text = messageText(LabelMsgPreviewNoRecord);
            } else {
                QStringList shown = sink.names.mid(0, ShownFileNames);
                if (sink.names.size() > ShownFileNames)
                    shown << QStringLiteral("...");
                text = messageText(LabelCaptionFileNames, {shown.join(QLatin1String(", "))});
            }
        } catch (const AppError& e) {
            text = withFinalDot(e.message());
            error = true;
        }
    }
    QPalette colours = palette();
    if (error)
        colours.setColor(QPalette::WindowText, QColor(0xc0, 0x00, 0x00));
    LabelFileNames->setPalette(colours);
    LabelFileNames->setText(text);
    LabelFileNames->setToolTip(text);
}

void TForm1::bitBtnGenerateToFolderClick() {
    std::optional<RunSettings> settings = settingsForRun();
    if (!settings)
        return;
    if (settings->fileNameTemplate.isEmpty()) {
        showMessage(messageText(LabelErrNoFileNameTemplate));
        PageControl1->setCurrentWidget(TabSheetGenerateCode);
        EditFileNameTemplate->setFocus();
        return;
    }
    const QString initial = !m_outFolder.isEmpty() ? m_outFolder : m_csvFolder;
    const auto chosen = environment().dialogs->openFolder(initial);
    if (!chosen)
        return;
    const QString folder = QDir::cleanPath(*chosen);
    m_outFolder = folder;
    // Every file begins from empty: nothing is appended to what is in the folder.
    settings->clearOutput = true;
    const RunMessages messages = runMessages();
    const FileNameMessages nameMessages = fileNameMessages();
    const std::unique_ptr<RecordInput> source = recordSource(InputReach::All);
    // Until commit, everything goes into a staging folder that any other end removes.
    FolderOutput output(folder);
    // No file of the run may replace what it reads.
    QStringList inputs;
    if (RadioButtonFile->isChecked())
        inputs << EditFileName->text();
    if (!m_templateFile.isEmpty())
        inputs << m_templateFile;
    if (m_jobOpen)
        inputs << m_jobFile;
    output.setInputs(inputs);
    FolderCodeSink sink(output, QString(), nameMessages);
    GenerationResult result;
    const bool windowStays =
        generateInWindow(*settings, *source, sink, result, messages, [&] { keepRunLists(result); });
    keepRunLists(result);
    if (result.stopped) {
        output.discard();
        showRunEnd(result);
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
        const int answer = environment().dialogs->question(
            applicationTitle(),
            messageText(LabelMsgFilesReplaced,
                        {qlonglong(replaced), QDir::toNativeSeparators(folder)}),
            {LabelCaptionYes->text(), ButtonCancelRun->text()});
        if (answer != 0) {
            output.discard();
            return;
        }
    }
    const qsizetype files = output.fileCount();
    commitFolder(output, nameMessages);
    if (!windowStays)
        return;
    QString status =
        messageText(LabelMsgFilesWritten, {qlonglong(files), QDir::toNativeSeparators(folder)});
    for (const QString& removed : output.removedLeftovers())
        status += u' ' + withFinalDot(messageText(LabelMsgStagingRemoved,
                                                  {QDir::toNativeSeparators(removed)}));
    m_runStatus->setText(status);
    noteRunSettings();
}
