// SPDX-License-Identifier: MIT
// The window's settings come from the components that the option table names.

#include "fake_dialogs.h"
#include "options/option_cases.h"
#include "options/option_table.h"

#include <gtest/gtest.h>

using namespace window_driver;

namespace {

using optioncases::caseOf;
using optioncases::changedFields;
using optioncases::OptionCase;

QObject* componentNamed(const TForm1& w, const char* name) {
    for (QObject* component : w.components())
        if (component->objectName() == QLatin1String(name))
            return component;
    return nullptr;
}

/** Sets the component as the user would leave it; gives back how it was. */
QString setComponent(QObject* component, const QString& value) {
    if (auto* box = qobject_cast<QCheckBox*>(component)) {
        const bool was = box->isChecked();
        box->setChecked(value == QLatin1String("1"));
        return was ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (auto* edit = qobject_cast<QLineEdit*>(component)) {
        const QString was = edit->text();
        edit->setText(value);
        return was;
    }
    auto* combo = qobject_cast<QComboBox*>(component);
    if (!combo) {
        ADD_FAILURE() << "no check box, edit or combo box";
        return value;
    }
    const int was = combo->currentIndex();
    combo->setCurrentIndex(value.toInt());
    return QString::number(was);
}

TEST(OptionBindingTest, EachComponentSetsItsOwnField) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    // A new window shows the settings' defaults, which a missing options entry keeps.
    EXPECT_EQ(changedFields(w.runSettings()), QString());
    for (const OptionRow& row : optionTable()) {
        const OptionCase* c = caseOf(row);
        ASSERT_NE(c, nullptr);
        if (!c->value)
            continue;
        SCOPED_TRACE(c->row);
        QObject* component = componentNamed(w, c->row);
        ASSERT_NE(component, nullptr);
        const QString was = setComponent(component, QString::fromUtf8(c->value));
        EXPECT_EQ(changedFields(w.runSettings()), QString::fromUtf8(c->changed));
        setComponent(component, was);
    }
    setTemplate(w, QStringLiteral("a\nb"));
    EXPECT_EQ(w.runSettings().templateText, QStringLiteral("a\r\nb"));
}

} // namespace
