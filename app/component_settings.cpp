// SPDX-License-Identifier: MIT
#include "app/component_settings.h"

#include "options/option_table.h"
#include "widgets/form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>

namespace {

/** The window's components as the option table reads them, found by their names. */
class WindowValues : public ComponentValues {
public:
    // Keeps only borrowed pointers, so the components must outlive this object. Names have to be
    // unique, since inserting a second component under the same name replaces the first.
    explicit WindowValues(const QList<QObject*>& components) {
        for (QObject* component : components)
            m_byName.insert(component->objectName(), component);
    }
    std::optional<bool> checkBox(const QString& name) const override {
        // An unknown name gives a null pointer and qobject_cast turns null or another kind of
        // component into null, so both cases end in nullopt.
        if (const auto* box = qobject_cast<const QCheckBox*>(m_byName.value(name)))
            return box->isChecked();
        return std::nullopt;
    }
    std::optional<QString> edit(const QString& name) const override {
        if (const auto* edit = qobject_cast<const QLineEdit*>(m_byName.value(name)))
            return edit->text();
        return std::nullopt;
    }
    // A box with nothing selected still answers, with index -1; nullopt means only that no combo
    // box has this name.
    std::optional<int> comboBox(const QString& name) const override {
        if (const auto* box = qobject_cast<const QComboBox*>(m_byName.value(name)))
            return box->currentIndex();
        return std::nullopt;
    }

private:
    QHash<QString, QObject*> m_byName;
};

} // namespace

QObject* componentNamed(const TForm& form, const QString& name) {
    for (QObject* component : form.components())
        if (component->objectName() == name)
            return component;
    return nullptr;
}

// Starts from default settings, never from those of an earlier call. The temporary WindowValues
// lives until withComponentValues has returned.
RunSettings componentSettings(const TForm& form) {
    return withComponentValues(RunSettings{}, WindowValues(form.components()));
}

void setComponentSettings(TForm& form, const RunSettings& given) {
    RunSettings settings = given; // the rows reach their fields through a reference
    for (const OptionRow& row : optionTable()) {
        QObject* component = componentNamed(form, row.component);
        // The component's own type decides which accessor of the row is used. A row without a
        // component gives null, fails all three casts and is passed over. A combo box whose row
        // has no item for the settings falls back to item 0.
        if (auto* box = qobject_cast<QCheckBox*>(component))
            box->setChecked(row.flag(settings));
        else if (auto* edit = qobject_cast<QLineEdit*>(component))
            edit->setText(row.text(settings));
        else if (auto* combo = qobject_cast<QComboBox*>(component))
            combo->setCurrentIndex(row.itemOf(settings).value_or(0));
    }
}
