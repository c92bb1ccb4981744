// SPDX-License-Identifier: MIT
#include "app/template_page.h"

#include "app/message_catalog.h"
#include "app/placeholder_highlighter.h"
#include "codegen/code_sinks.h"
#include "codegen/generation_run.h"
#include "core/app_error.h"
#include "core/final_dot.h"
#include "csv/record_source.h"
#include "widgets/components.h"
#include "widgets/form.h"

#include <QFileInfo>
#include <memory>

namespace {
constexpr qint64 PreviewRecords = 3;
constexpr qint64 PreviewRecordChars = qint64(1) << 20;
// What the preview pane shows stays small: laying out a line of a gigabyte would hang it.
constexpr qsizetype PreviewLineChars = 4096;
constexpr qsizetype PreviewChars = 16384;
} // namespace

std::optional<QStringList> TemplatePage::updatePreview() {
    m_highlighter->setPrefixSuffix(EditPrefixSuffix->text());
    if (!CheckBoxPreview->isChecked())
        return std::nullopt;
    const std::optional<QString> file = m_window.recordsFileTyped();
    const QString caption =
        file ? m_messages.text(Message::CaptionPreviewFile, {QFileInfo(*file).fileName()})
             : m_messages.text(Message::CaptionPreviewMemo);
    LabelPreview->setText(caption);

    RunSettings settings = m_window.runSettings();
    settings.templateComment = false; // the code alone
    // A stray quote must not make every pause read a whole big file.
    settings.maxRecordChars = PreviewRecordChars;
    settings.clearOutput = true;
    settings.maxRecords = PreviewRecords;
    const RunMessages messages = m_messages.runMessages();
    // The run's lists are dropped: the window keeps those of the last real run.
    GenerationResult result;
    GlanceCodeSink sink(PreviewLineChars, PreviewChars);
    try {
        // Only the start of the input is read, however large it is.
        const std::unique_ptr<RecordInput> input = m_window.recordSource(InputReach::Glance);
        runGeneration(settings, *input, sink, result, messages);
    } catch (const AppError& error) {
        showPreview(
            GlanceCodeSink::cut(withFinalDot(error.message()), PreviewLineChars, PreviewChars),
            PreviewLook::Error);
        return result.fieldNames;
    }
    // With records to take, how many of those read it took: none may be among the first.
    QString taken;
    if (!settings.where.isEmpty() && result.records > 0) {
        taken = m_messages.text(Message::MsgPreviewTaken,
                                {qlonglong(result.taken), qlonglong(result.records)});
        LabelPreview->setText(caption + QStringLiteral(" (") + taken + QLatin1Char(')'));
    }
    if (result.records == 0)
        showPreview(m_messages.text(Message::MsgPreviewNoRecord), PreviewLook::Hint);
    else if (result.taken == 0)
        showPreview(taken, PreviewLook::Hint);
    else
        showPreview(sink.takeCode(), PreviewLook::Code);
    return result.fieldNames;
}

void TemplatePage::setFieldNames(const QStringList& names, bool noHeader) {
    m_highlighter->setFieldNames(names, noHeader);
}

void TemplatePage::showPreview(QString text, PreviewLook look) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (look != m_previewLook) {
        m_previewLook = look;
        QPalette colours = m_form.palette();
        if (look == PreviewLook::Error)
            // The red of the placeholders that do not fit: errors read alike everywhere.
            colours.setColor(QPalette::Text,
                             PlaceholderHighlighter::unknownFormat().foreground().color());
        else if (look == PreviewLook::Hint)
            colours.setColor(QPalette::Text, colours.color(QPalette::PlaceholderText));
        RichEditPreview->setPalette(colours);
    }
    // Unchanged code stays as it is, scrolled where the user left it.
    if (RichEditPreview->toPlainText() != text)
        RichEditPreview->setPlainText(text);
}
