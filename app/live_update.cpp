// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include "app/file_name_marks.h"
#include "app/placeholder_highlighter.h"
#include "codegen/generation_run.h"
#include "codegen/placeholders.h"
#include "core/app_error.h"
#include "core/final_dot.h"
#include "core/text_file.h"
#include "csv/csv_record.h"
#include "csv/csv_split.h"
#include "csv/record_source.h"
#include "widgets/editor_text.h"

#include <QFileInfo>
#include <QTextBlock>
#include <QTimer>
#include <memory>

namespace {
constexpr qint64 PreviewRecords = 3;
constexpr qint64 PreviewRecordChars = qint64(1) << 20;
// What the preview pane shows stays small: laying out a line of a gigabyte would hang it.
constexpr qsizetype PreviewLineChars = 4096;
constexpr qsizetype PreviewChars = 16384;

} // namespace

void TForm1::connectLiveUpdate() {
    m_highlighter = new PlaceholderHighlighter(RichEditCodeTemplate->document());
    m_fileNameMarks = new FileNameMarks(EditFileNameTemplate);
    m_liveTimer = new QTimer(this);
    m_liveTimer->setSingleShot(true);
    m_liveTimer->setInterval(LiveUpdateDelayMs);
    connect(m_liveTimer, &QTimer::timeout, this, guarded([this] { liveUpdate(); }));

    // Every change of an input restarts the pause: the work runs once the user stops for a
    // moment, never between two keys.
    const auto schedule = [this] { m_liveTimer->start(); };
    for (TRichEdit* editor : {RichEditRecords, RichEditCodeTemplate})
        connect(editor, &QPlainTextEdit::textChanged, this, schedule);
    for (QObject* c : components()) {
        if (auto* edit = qobject_cast<QLineEdit*>(c))
            connect(edit, &QLineEdit::textChanged, this, schedule);
        else if (auto* button = qobject_cast<QAbstractButton*>(c); button && button->isCheckable())
            connect(button, &QAbstractButton::toggled, this, schedule);
        else if (auto* box = qobject_cast<QComboBox*>(c))
            connect(box, &QComboBox::currentIndexChanged, this, schedule);
    }
    connect(CheckBoxPreview, &QCheckBox::toggled, m_previewArea, &QWidget::setVisible);
    m_previewArea->setVisible(CheckBoxPreview->isChecked());
    liveUpdate();
}

bool TForm1::liveUpdatePending() const {
    return m_liveTimer->isActive();
}
namespace {

/** A header this long is no header the user is still writing: the names stay unknown. */
constexpr qint64 LiveHeaderChars = qint64(1) << 16;

} // namespace

QStringList TForm1::liveHeaderFieldNames() const {
    // The first line is a record: no line names fields.
    if (CheckBoxNoHeader->isChecked())
        return {};
    return liveFirstRecord();
}

QStringList TForm1::liveFirstRecord() const {
    try {
        // Only the header record is read: a large file costs no more than a small one.
        const std::unique_ptr<RecordInput> input = recordSource(InputReach::Glance);
        const std::unique_ptr<RecordSource> records =
            input->records(separatorInUse(), CheckBoxStandardCsv->isChecked());
        // A standard header may take several lines; a stray quote must not make it the file.
        records->setMaxRecordChars(LiveHeaderChars);
        return records->readHeader().names;
    } catch (const std::exception&) {
        return {}; // no header: no name is known
    }
}

void TForm1::liveUpdate() {
    m_liveTimer->stop();
    m_highlighter->setPrefixSuffix(EditPrefixSuffix->text());
    std::optional<QStringList> header;
    if (CheckBoxPreview->isChecked())
        header = updatePreview();
    const QStringList names = header ? *header : liveHeaderFieldNames();
    m_highlighter->setFieldNames(names, CheckBoxNoHeader->isChecked());
    // A file name also knows the numbers of its record and its group.
    QStringList nameFields =
        CheckBoxNoHeader->isChecked() ? positionNames(liveFirstRecord().size()) : names;
    if (!nameFields.isEmpty())
        nameFields << QStringLiteral("#record") << QStringLiteral("#group");
    m_fileNameMarks->setPrefixSuffix(EditPrefixSuffix->text());
    m_fileNameMarks->setFieldNames(nameFields);
    updateFileNames();
}

std::optional<QStringList> TForm1::updatePreview() {
    const bool fromFile = RadioButtonFile->isChecked();
    LabelPreview->setText(fromFile ? messageText(LabelCaptionPreviewFile,
                                                 {QFileInfo(EditFileName->text()).fileName()})
                                   : messageText(LabelCaptionPreviewMemo));

    RunSettings settings = runSettings();
    settings.templateComment = false; // the code alone
    // A stray quote must not make every pause read a whole big file.
    settings.maxRecordChars = PreviewRecordChars;
    settings.clearOutput = true;
    settings.maxRecords = PreviewRecords;
    const RunMessages messages = runMessages();
    // The run's lists are dropped: the window keeps those of the last real run.
    GenerationResult result;
    GlanceCodeSink sink(PreviewLineChars, PreviewChars);
    try {
        // Only the start of the input is read, however large it is.
        const std::unique_ptr<RecordInput> input = recordSource(InputReach::Glance);
        runGeneration(settings, *input, sink, result, messages);
    } catch (const AppError& error) {
        showPreview(
            GlanceCodeSink::cut(withFinalDot(error.message()), PreviewLineChars, PreviewChars),
            PreviewLook::Error);
        return result.fieldNames;
    }
    if (result.records == 0)
        showPreview(messageText(LabelMsgPreviewNoRecord), PreviewLook::Hint);
    else
        showPreview(sink.takeCode(), PreviewLook::Code);
    return result.fieldNames;
}

void TForm1::showPreview(QString text, PreviewLook look) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (look != m_previewLook) {
        m_previewLook = look;
        QPalette colours = palette();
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
