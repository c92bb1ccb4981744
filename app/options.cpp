// SPDX-License-Identifier: MIT
#include "app/quelbrix_mw.h"

#include "core/app_error.h"
#include "core/ini_profile.h"
#include "core/program_paths.h"
#include "core/text_file.h"
#include "widgets/editor_text.h"

#include <QSaveFile>

namespace {

// Each section keys its entries by a component's object name. LoadOptions and SaveOptions share
// these constants, so a section or component that is renamed no longer finds the values saved
// under its old name.
const QString EditSection = QStringLiteral("Options_Edit");
const QString CheckBoxSection = QStringLiteral("Options_Checkbox");
const QString RadioSection = QStringLiteral("Options_Radiobutton");
const QString ComboSection = QStringLiteral("OptionsCombobox");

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
        // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
        // lifted for this one call and put back at once, before another sibling can be selected.
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
}

QString unableToWrite(const QString& path) {
    return QStringLiteral("Unable to write to %1").arg(path);
}

} // namespace

void TForm1::LoadOptions() {
    const IniProfile ini(fileBesideProgram(environment().programFile, QStringLiteral(".ini")));
    // Radio buttons are applied in component order, so if the file holds 1 for two buttons of a
    // group, the later one ends up selected.
    for (QObject* component : components()) {
        const QString name = component->objectName();
        if (auto* edit = qobject_cast<QLineEdit*>(component)) {
            // An empty result means no saved value and leaves the edit as it is. An edit saved
            // empty is stored as two backslashes, so it has size 2, mid(1, 0) gives no text and
            // the edit is cleared.
            const QString value = ini.readString(EditSection, name, QString());
            // Saved as \text\: whatever the two outer characters are, they are dropped.
            if (!value.isEmpty())
                edit->setText(value.mid(1, value.size() - 2));
        } else if (auto* box = qobject_cast<QCheckBox*>(component)) {
            // Without a saved value the box keeps its present state; a number other than 0 checks
            // it.
            box->setChecked(ini.readInteger(CheckBoxSection, name, box->isChecked() ? 1 : 0) != 0);
        } else if (auto* radio = qobject_cast<QRadioButton*>(component)) {
            setRadioSelected(radio,
                             ini.readInteger(RadioSection, name, radio->isChecked() ? 1 : 0) != 0);
        } else if (auto* combo = qobject_cast<QComboBox*>(component)) {
            // Unlike the boxes above, a combo without a saved value goes to its first entry.
            const int index = ini.readInteger(ComboSection, name, 0);
            // With 3 entries, 2 selects the last, while 3 or the -1 saved for no selection clears
            // the selection.
            combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
        }
    }
    try {
        RichEditCodeTemplate->setPlainText(TextFileReader::readWholeText(
            fileBesideProgram(environment().programFile, QStringLiteral(".tpl"))));
    } catch (const FileError&) {
        // No template saved yet, or not readable: the editor keeps its text.
    }
}

void TForm1::SaveOptions() {
    const QString optionsFile =
        fileBesideProgram(environment().programFile, QStringLiteral(".ini"));
    IniProfile ini(optionsFile);
    // The branches mirror those of LoadOptions: a component type added to one needs its
    // counterpart in the other.
    for (const QObject* component : components()) {
        const QString name = component->objectName();
        if (const auto* edit = qobject_cast<const QLineEdit*>(component))
            ini.writeString(EditSection, name,
                            QLatin1Char('\\') + edit->text() + QLatin1Char('\\'));
        else if (const auto* box = qobject_cast<const QCheckBox*>(component))
            ini.writeString(CheckBoxSection, name,
                            box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        else if (const auto* radio = qobject_cast<const QRadioButton*>(component))
            ini.writeString(RadioSection, name,
                            radio->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        else if (const auto* combo = qobject_cast<const QComboBox*>(component))
            ini.writeString(ComboSection, name, QString::number(combo->currentIndex()));
    }
    // Failures are collected rather than thrown at once, so both files are tried and one error can
    // name both.
    QStringList failures;
    if (!ini.save())
        failures << unableToWrite(optionsFile);

    // The template is written whatever happened to the options: it is the user's work.
    const QString templateFile =
        fileBesideProgram(environment().programFile, QStringLiteral(".tpl"));
    const QByteArray bytes = editorText(RichEditCodeTemplate, QStringLiteral("\r\n")).toUtf8();
    QSaveFile file(templateFile);
    // QSaveFile replaces the old template only in commit(), which runs only after a complete
    // write; if a step before it fails, the old file stays. The size compared is in bytes, after
    // the UTF-8 conversion.
    if (!(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()))
        failures << unableToWrite(templateFile);

    if (!failures.isEmpty())
        throw AppError(failures.join(QLatin1String("\r\n")));
}
