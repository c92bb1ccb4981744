// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include "app/background_run.h"
#include "app/editor_records.h"
#include "codegen/generation_run.h"
#include "codegen/placeholders.h"
#include "codegen/run_settings.h"
#include "core/editor_lines.h"
#include "core/file_output.h"
#include "core/input_guard.h"
#include "options/option_table.h"
#include "sheets/record_file.h"
#include "widgets/dialogs.h"
#include "widgets/editor_text.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <memory>

namespace {

/** The window's components as the option table reads them, found by their names. */
class WindowValues : public ComponentValues {
public:
    explicit WindowValues(const QList<QObject*>& components) {
        for (QObject* component : components)
            m_byName.insert(component->objectName(), component);
    }
    std::optional<bool> checkBox(const QString& name) const override {
        if (const auto* box = qobject_cast<const QCheckBox*>(m_byName.value(name)))
            return box->isChecked();
        return std::nullopt;
    }
    std::optional<QString> edit(const QString& name) const override {
        if (const auto* edit = qobject_cast<const QLineEdit*>(m_byName.value(name)))
            return edit->text();
        return std::nullopt;
    }
    std::optional<int> comboBox(const QString& name) const override {
        if (const auto* box = qobject_cast<const QComboBox*>(m_byName.value(name)))
            return box->currentIndex();
        return std::nullopt;
    }

private:
    QHash<QString, QObject*> m_byName;
};

} // namespace

RunSettings TForm1::componentSettings() const {
    return withComponentValues(RunSettings{}, WindowValues(components()));
}

RunSettings TForm1::runSettings() const {
    RunSettings settings = componentSettings();
    settings.templateText = templateText(editorLines(RichEditCodeTemplate));
    return settings;
}

RunMessages TForm1::runMessages() const {
    RunMessages messages;
    messages.notTerminated = LabelErrFldNameNotTerm->text();
    messages.notAvailable = LabelErrFldNameNotAvail->text();
    messages.noPrefixSuffix = LabelErrNoPrefixSuffix->text();
    messages.groupSize = LabelErrGroupSize->text();
    messages.dateNotInFormat = LabelErrDateNotInFormat->text();
    messages.notANumber = LabelErrNotANumber->text();
    messages.unknownFilter = LabelErrUnknownFilter->text();
    messages.pieceNotClosed = LabelErrPieceNotClosed->text();
    messages.pieceCrossed = LabelErrPieceCrossed->text();
    messages.templateLine = LabelErrTemplateLine->text();
    return messages;
}

std::optional<RunSettings> TForm1::settingsForRun() {
    TemplateFields.clear();
    if (EditPrefixSuffix->text().isEmpty()) {
        showMessage(messageText(LabelErrNoPrefixSuffix));
        PageControl1->setCurrentWidget(TabSheetTemplate);
        EditPrefixSuffix->setFocus();
        return std::nullopt;
    }
    RunSettings settings = runSettings();
    // The run refuses a size that is no number; the user lands where it can be put right.
    if (!parseGroupSize(settings.groups.size)) {
        PageControl1->setCurrentWidget(TabSheetGroups);
        EditGroupSize->setFocus();
    }
    return settings;
}

void TForm1::keepRunLists(const GenerationResult& result) {
    if (result.fieldNames)
        FieldNames = *result.fieldNames;
    TemplateFields = result.templateFields;
}

void TForm1::buttonGenerateCodeClick() {
    const std::optional<RunSettings> settings = settingsForRun();
    if (!settings)
        return;
    const RunMessages messages = runMessages();
    // The input file is closed when the run ends, also by an error.
    const std::unique_ptr<RecordInput> source = recordSource(InputReach::All);

    // Appended code shares the editor's room with what it holds (a character takes a byte at
    // least).
    const qint64 room =
        settings->clearOutput
            ? environment().outputEditorBytes
            : std::max<qint64>(0, environment().outputEditorBytes -
                                      (RichEditCode->document()->characterCount() - 1));
    TextCodeSink sink(settings->clearOutput ? OutputBefore::Empty : outputEnding(), room,
                      environment().outputEditorLineBytes);
    GenerationResult result;
    bool shown = true;
    // Everything the run appended stays, also after a failure; code beyond the editor's limit
    // goes nowhere. A window that goes is not filled: that would only hold up the close.
    const auto handOver = [&] {
        QString code = sink.takeNewCode();
        if (!sink.begun() || sink.overLimit())
            return;
        announceCodeHandOver(result.records);
        shown = fillOutput(std::move(code), settings->clearOutput, result.records);
    };
    bool windowStays = true;
    try {
        windowStays = generateInWindow(
            *settings, *source, sink, result, messages, [&] { keepRunLists(result); }, handOver);
    } catch (const CodeLimitError& error) {
        offerFileInstead(error.line ? error.limit : environment().outputEditorBytes, error.line);
        return;
    }
    keepRunLists(result);
    if (!windowStays)
        return;
    if (!shown) {
        m_runStatus->setText(messageText(LabelMsgCodeNotShown, {qlonglong(result.records)}));
        return;
    }
    showRunEnd(result);
    if (!result.stopped)
        noteRunSettings();
}

void TForm1::offerFileInstead(qint64 limit, bool line) {
    const QString size = QLocale().formattedDataSize(limit, 0, QLocale::DataSizeTraditionalFormat);
    const int answer = environment().dialogs->question(
        applicationTitle(),
        messageText(line ? LabelMsgCodeLineTooLong : LabelMsgCodeTooBig, {size}),
        {BitBtnGenerateToFile->text(), ButtonCancelRun->text()});
    if (answer == 0)
        bitBtnGenerateToFileClick();
}

void TForm1::bitBtnGenerateToFileClick() {
    const std::optional<RunSettings> settings = settingsForRun();
    if (!settings)
        return;
    const auto name =
        environment().dialogs->saveFile(suggestedCodeFile(), fileFilters(FileKind::Code));
    if (!name)
        return;
    refuseReplacingInput(*name);
    SaveDialog1->setFileName(*name);
    const RunMessages messages = runMessages();
    const std::unique_ptr<RecordInput> source = recordSource(InputReach::All);
    // The file gets what the output editor would hold after the run from empty, saved: written
    // whole when the run completes, else left as it was.
    WholeFileWriter file(*name, SaveMessage::CannotCreate);
    file.checkTarget();
    Utf8CodeSink sink(file);
    GenerationResult result;
    generateInWindow(*settings, *source, sink, result, messages, [&] { keepRunLists(result); });
    keepRunLists(result);
    showRunEnd(result);
    if (!result.stopped) {
        // Nothing shows the code, so the strip says where it went.
        const qint64 bytes = QFileInfo(*name).size();
        m_runStatus->setText(messageText(
            LabelMsgWroteFile, {qlonglong(result.records),
                                QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat),
                                QDir::toNativeSeparators(*name)}));
        noteRunSettings();
    }
}

void TForm1::refuseReplacingInput(const QString& file, Writing writing) const {
    // The window's own Quelbrix.tpl and .ini are its state, written when it likes: no input.
    std::vector<RunInput> inputs;
    if (RadioButtonFile->isChecked() && !EditFileName->text().isEmpty())
        inputs.push_back({QStringLiteral("records"), EditFileName->text()});
    if (writing != Writing::Template && !m_templateFile.isEmpty())
        inputs.push_back({QStringLiteral("template"), m_templateFile});
    if (writing != Writing::Job && !m_jobFile.isEmpty())
        inputs.push_back({QStringLiteral("job"), m_jobFile});
    refuseOutputOverInput(file, inputs);
}

namespace {

/**
 * Where the template's character `offset` is in `document`: the template is the editor's lines
 * joined by CR LF, two characters where the document has one break.
 */
int documentPosition(const QTextDocument* document, qsizetype offset) {
    qsizetype lineStart = 0;
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        const qsizetype length = block.length() - 1; // without its break
        if (offset <= lineStart + length || !block.next().isValid())
            return block.position() + int(std::clamp<qsizetype>(offset - lineStart, 0, length));
        lineStart += length + 2;
    }
    return 0;
}

} // namespace

bool TForm1::generateInWindow(const RunSettings& settings, RecordInput& source, CodeSink& sink,
                              GenerationResult& result, const RunMessages& messages,
                              const std::function<void()>& onFailure,
                              const std::function<void()>& handOver) {
    try {
        return runInWindow(
            [&](RunObserver& observer) {
                runGeneration(settings, source, sink, result, messages, &observer);
            },
            handOver);
    } catch (const TemplateRunError& error) {
        onFailure();
        selectTemplateFault(settings, error.at);
        throw;
    } catch (...) {
        onFailure();
        throw;
    }
}

void TForm1::selectTemplateFault(const RunSettings& settings, qsizetype at) {
    if (at < 0)
        return;
    const QString& text = settings.templateText;
    const QString& marks = settings.prefixSuffix;
    // The placeholder up to its closing mark; an unclosed one up to the end of its line.
    const PlaceholderMatch match = nextPlaceholder(text, at + 1, marks);
    qsizetype end = match.valueStart > 0 ? match.nextFrom - 1 + marks.size()
                                         : text.indexOf(QLatin1String("\r\n"), at);
    if (end < 0)
        end = text.size();
    QTextCursor cursor(RichEditCodeTemplate->document());
    cursor.setPosition(documentPosition(RichEditCodeTemplate->document(), at));
    cursor.setPosition(documentPosition(RichEditCodeTemplate->document(), end),
                       QTextCursor::KeepAnchor);
    PageControl1->setCurrentWidget(TabSheetTemplate);
    RichEditCodeTemplate->setTextCursor(cursor);
    RichEditCodeTemplate->setFocus();
}

OutputBefore TForm1::outputEnding() const {
    // Only the end matters: a large output is not copied to find it.
    const QTextDocument* document = RichEditCode->document();
    if (document->characterCount() <= 1)
        return OutputBefore::Empty;
    return document->blockCount() > 1 && document->lastBlock().length() <= 1
               ? OutputBefore::EndsWithLineBreak
               : OutputBefore::EndsInLine;
}

std::unique_ptr<RecordInput> TForm1::recordSource(InputReach reach) const {
    if (reach == InputReach::Glance)
        return glanceInput(recordSource(InputReach::Start), GlanceLineBytes,
                           CheckBoxStandardCsv->isChecked());
    // A file is read line by line as the run goes, so its start costs what a small file costs.
    if (RadioButtonFile->isChecked())
        return openRecordFile(EditFileName->text(), sheetInUse());
    // The whole text is split fastest in one pass; the start is taken line by line.
    if (reach == InputReach::Start)
        return std::make_unique<DocumentLines>(m_records);
    return std::make_unique<EditorLines>(splitEditorLines(m_records->toRawText()));
}

void TForm1::showSheets() {
    QStringList names;
    const QString file = EditFileName->text();
    try {
        names = recordFormatFor(file).tables(file);
    } catch (const FileError&) {
        // The run says what is wrong with the file; the box just has nothing to offer.
    }
    const QString before = ComboBoxSheet->currentText();
    {
        const QSignalBlocker quiet(ComboBoxSheet);
        ComboBoxSheet->clear();
        ComboBoxSheet->addItems(names);
        ComboBoxSheet->setCurrentIndex(std::max<int>(0, int(names.indexOf(before))));
    }
    const bool choice = names.size() > 1;
    LabelSheet->setVisible(choice);
    ComboBoxSheet->setVisible(choice);
}

QString TForm1::sheetInUse() const {
    return ComboBoxSheet->count() > 0 ? ComboBoxSheet->currentText() : QString();
}

void TForm1::chooseSheet(const QString& sheet) {
    int item = ComboBoxSheet->findText(sheet, Qt::MatchExactly);
    bool number = false;
    if (item < 0)
        item = sheet.toInt(&number) - 1;
    if (item >= 0 && item < ComboBoxSheet->count())
        ComboBoxSheet->setCurrentIndex(item);
}
