// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include "app/field_name_lists.h"
#include "app/message_catalog.h"
#include "app/template_page.h"
#include "codegen/generation_run.h"
#include "codegen/placeholders.h"
#include "core/app_error.h"
#include "core/final_dot.h"
#include "core/text_file.h"
#include "csv/csv_record.h"
#include "csv/csv_split.h"
#include "csv/record_cursor.h"
#include "widgets/editor_text.h"

#include <QFileInfo>
#include <QTextBlock>
#include <QTimer>
#include <memory>

void TForm1::connectLiveUpdate() {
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
        const std::unique_ptr<LineSource> lines = recordSource(InputReach::Glance);
        RecordCursor cursor(*lines, separatorInUse(), CheckBoxStandardCsv->isChecked());
        // A standard header may take several lines; a stray quote must not make it the file.
        cursor.setMaxRecordChars(LiveHeaderChars);
        return cursor.readHeader().names;
    } catch (const std::exception&) {
        return {}; // no header: no name is known
    }
}

void TForm1::liveUpdate() {
    m_liveTimer->stop();
    const std::optional<QStringList> header = m_template->updatePreview();
    const QStringList names = header ? *header : liveHeaderFieldNames();
    m_template->setFieldNames(names, CheckBoxNoHeader->isChecked());
    // A file name also knows the numbers of its record and its group.
    QStringList nameFields =
        CheckBoxNoHeader->isChecked() ? positionNames(liveFirstRecord().size()) : names;
    if (!nameFields.isEmpty())
        nameFields << QStringLiteral("#record") << QStringLiteral("#group");
    m_generate->updateFileNames(EditPrefixSuffix->text(), nameFields);
}
