// SPDX-License-Identifier: MIT
#include "app/live_update.h"

#include "app/csv_input_page.h"
#include "app/field_name_lists.h"
#include "app/generate_page.h"
#include "app/template_page.h"
#include "widgets/components.h"
#include "widgets/form.h"

#include <QTimer>

// Gathers bursts of input changes into one refresh of the preview, the field names and the file
// names. Each change restarts a single-shot timer, and its timeout runs the update through the
// form's guard. The update hands the header that the preview yields on to the template page and
// then to the generate page. Inputs are connected separately, once the form's components exist.
LiveUpdate::LiveUpdate(TForm& form, CsvInputPage& csv, TemplatePage& templatePage,
                       GeneratePage& generate)
    : QObject(&form), m_form(form), m_csv(csv), m_template(templatePage), m_generate(generate),
      m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    m_timer->setInterval(DelayMs);
    connect(m_timer, &QTimer::timeout, this, form.guarded([this] { update(); }));
}

void LiveUpdate::connectInputs() {
    // Every change of an input restarts the pause: the work runs once the user stops for a
    // moment, never between two keys.
    const auto schedule = [this] { m_timer->start(); };
    for (TRichEdit* editor : {m_csv.recordsEditor(), m_template.editor()})
        connect(editor, &QPlainTextEdit::textChanged, this, schedule);
    // Only components that exist now are followed; one made later would not restart the pause.
    for (QObject* c : m_form.components()) {
        if (auto* edit = qobject_cast<QLineEdit*>(c))
            connect(edit, &QLineEdit::textChanged, this, schedule);
        else if (auto* button = qobject_cast<QAbstractButton*>(c); button && button->isCheckable())
            connect(button, &QAbstractButton::toggled, this, schedule);
        else if (auto* box = qobject_cast<QComboBox*>(c))
            connect(box, &QComboBox::currentIndexChanged, this, schedule);
    }
    update();
}

bool LiveUpdate::pending() const {
    return m_timer->isActive();
}

void LiveUpdate::schedule() {
    m_timer->start();
}

void LiveUpdate::update() {
    // A direct call covers a waiting change too: without the stop the same work would run again,
    // and pending() would stay true.
    m_timer->stop();
    const std::optional<QStringList> header = m_template.updatePreview();
    // An empty header from the preview still counts; only a missing one falls back to the records
    // page.
    const QStringList names = header ? *header : m_csv.liveHeaderFieldNames();
    m_template.setFieldNames(names, m_csv.noHeader());
    // A file name also knows the numbers of its record and its group.
    QStringList nameFields =
        m_csv.noHeader() ? positionNames(m_csv.liveFirstRecord().size()) : names;
    // Without any field the list stays empty, rather than holding these two alone.
    if (!nameFields.isEmpty())
        nameFields << QStringLiteral("#record") << QStringLiteral("#group");
    m_generate.updateFileNames(m_template.prefixSuffix(), nameFields);
}
