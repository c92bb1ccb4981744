// SPDX-License-Identifier: MIT
#include "app/quelbrix_mw.h"

#include "app/placeholder_highlighter.h"
#include "core/text_file.h"
#include "csv/csv_split.h"
#include "widgets/editor_text.h"

#include <QFileInfo>
#include <QTimer>

void TForm1::connectLiveUpdate() {
    m_highlighter = new PlaceholderHighlighter(RichEditCodeTemplate->document());
    m_liveTimer = new QTimer(this);
    m_liveTimer->setSingleShot(true);
    m_liveTimer->setInterval(LiveUpdateDelayMs);
    connect(m_liveTimer, &QTimer::timeout, this, [this] { LiveUpdate(); });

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
    LiveUpdate();
}

QStringList TForm1::liveHeaderFieldNames() const {
    QString header;
    if (RadioButtonFile->isChecked()) {
        try {
            // Only the first line: a large file must cost no more than a small one.
            header = TextFileReader(EditFileName->text()).readLine();
        } catch (const std::exception&) {
            return {}; // no header: no name is known
        }
    } else {
        header = RichEditRecords->document()->firstBlock().text();
    }
    QStringList names;
    SplitCsvLine(header, names, selectedSeparator());
    return names;
}

void TForm1::LiveUpdate() {
    m_liveTimer->stop();
    m_highlighter->setPrefixSuffix(EditPrefixSuffix->text());
    m_highlighter->setFieldNames(liveHeaderFieldNames());
    if (CheckBoxPreview->isChecked())
        updatePreview();
}

void TForm1::updatePreview() {
    LabelPreview->setText(
        RadioButtonFile->isChecked()
            ? messageText(LabelCaptionPreviewFile, {QFileInfo(EditFileName->text()).fileName()})
            : messageText(LabelCaptionPreviewMemo));
}
