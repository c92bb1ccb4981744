// SPDX-License-Identifier: MIT
#include "app/window_settings.h"

#include "app/csv_input_page.h"
#include "app/job_controller.h"
#include "app/template_page.h"
#include "app/window_place.h"
#include "core/app_error.h"
#include "core/file_output.h"
#include "core/options_file.h"
#include "core/text_file.h"
#include "widgets/components.h"
#include "widgets/editor_text.h"
#include "widgets/form.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

namespace {

const QString CsvFolderKey = QStringLiteral("CSV");
const QString TemplateFolderKey = QStringLiteral("Template");
const QString RecordsExtension = QStringLiteral(".csv");

/**
 * Sets a radio button as a user's click would: selecting it deselects its siblings and runs its
 * click handler; deselecting only deselects it, which leaves no button of the group selected.
 */
void setRadioSelected(QRadioButton* radio, bool selected) {
    if (radio->isChecked() == selected)
        return;
    if (selected) {
        radio->setChecked(true);
    } else {
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
}

QString unableToRead(const QString& path) {
    return QStringLiteral("Unable to read %1; options not saved.").arg(path);
}

} // namespace

WindowSettings::WindowSettings(TForm& form, CsvInputPage& csv, TemplatePage& templatePage,
                               JobController& jobs, WindowPlace& place)
    : m_form(form), m_csv(csv), m_template(templatePage), m_jobs(jobs), m_place(place) {}

void WindowSettings::load() {
    const SettingsPlace place = m_form.settingsPlace();
    const OptionsFile options(place.file(QStringLiteral(".ini")));
    for (QObject* component : m_form.components()) {
        const QString name = component->objectName();
        if (auto* edit = qobject_cast<QLineEdit*>(component)) {
            if (const auto text = options.edit(name))
                edit->setText(*text);
        } else if (auto* box = qobject_cast<QCheckBox*>(component)) {
            box->setChecked(options.checkBox(name).value_or(box->isChecked()));
        } else if (auto* radio = qobject_cast<QRadioButton*>(component)) {
            setRadioSelected(radio, options.radioButton(name).value_or(radio->isChecked()));
        } else if (auto* combo = qobject_cast<QComboBox*>(component)) {
            // The sheets of the records file read back before it: the sheet comes back too.
            m_csv.beforeLoading(combo);
            const int index = options.comboBox(name).value_or(0);
            combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
        }
    }
    m_place.restore(options);
    m_csv.setRecordsFolder(options.folder(CsvFolderKey).value_or(QString()));
    m_template.setTemplateFolder(options.folder(TemplateFolderKey).value_or(QString()));
    m_jobs.setRecentJobs(options.recentJobs());
    try {
        m_template.editor()->setPlainText(
            TextFileReader::readWholeText(place.file(QStringLiteral(".tpl"))));
    } catch (const FileError&) {
        // No template saved yet, or not readable: the editor keeps its text.
    }
    // Records typed or pasted come back whichever mode the window starts in.
    const QString recordsFile = place.file(RecordsExtension);
    if (QFileInfo(recordsFile).size() <= CsvInputPage::KeptRecordsBytes) {
        try {
            m_csv.setKeptRecords(TextFileReader::readWholeText(recordsFile));
        } catch (const FileError&) {
            // None kept: the editor starts empty.
        }
    }
}

void WindowSettings::saveOptionsAndTemplate(QStringList& failures) {
    const SettingsPlace place = m_form.settingsPlace();
    place.prepare(); // a failure shows as the files' own write errors
    const QString optionsFile = place.file(QStringLiteral(".ini"));
    OptionsFile options(optionsFile);
    for (const QObject* component : m_form.components()) {
        const QString name = component->objectName();
        if (const auto* edit = qobject_cast<const QLineEdit*>(component))
            options.setEdit(name, edit->text());
        else if (const auto* box = qobject_cast<const QCheckBox*>(component))
            options.setCheckBox(name, box->isChecked());
        else if (const auto* radio = qobject_cast<const QRadioButton*>(component))
            options.setRadioButton(name, radio->isChecked());
        else if (const auto* combo = qobject_cast<const QComboBox*>(component))
            options.setComboBox(name, combo->currentIndex());
    }
    // Only folders the user has chosen are written: an untouched file keeps its old content.
    if (!m_csv.recordsFolder().isEmpty())
        options.setFolder(CsvFolderKey, m_csv.recordsFolder());
    if (!m_template.templateFolder().isEmpty())
        options.setFolder(TemplateFolderKey, m_template.templateFolder());
    m_place.save(options);
    options.setRecentJobs(m_jobs.recentJobs());
    // A file that is there but could not be read keeps the user's own sections only if it is
    // left alone. A folder in its place holds no options: that is a failure to write.
    if (!options.readError().isEmpty() && !QFileInfo(optionsFile).isDir()) {
        failures << unableToRead(optionsFile);
    } else {
        try {
            options.save();
        } catch (const AppError& e) {
            failures << e.message();
        }
    }

    // The template is written whatever happened to the options: it is the user's work.
    const QString templateFile = place.file(QStringLiteral(".tpl"));
    try {
        saveWholeFile(templateFile, editorSavedText(m_template.editor()).toUtf8(),
                      SaveMessage::UnableToWrite);
    } catch (const AppError& e) {
        failures << e.message();
    }
}

void WindowSettings::save() {
    QStringList failures;
    saveOptionsAndTemplate(failures);
    // The records typed or pasted, like the template, in either mode; none to keep leaves no file
    // behind.
    const QString recordsFile = m_form.settingsPlace().file(RecordsExtension);
    const std::optional<QByteArray> records = m_csv.keptRecords();
    if (records && !records->isEmpty()) {
        try {
            saveWholeFile(recordsFile, *records, SaveMessage::UnableToWrite);
        } catch (const AppError& e) {
            failures << e.message();
        }
    } else if (QFileInfo(recordsFile).isFile()) {
        QFile::remove(recordsFile);
    }

    if (!failures.isEmpty())
        throw AppError(failures.join(QLatin1String("\r\n")));
}
