// SPDX-License-Identifier: MIT
#include "app/fake_dialogs.h"
#include "widgets/components.h"
#include "widgets/form.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Reads a form's component list back as object names in list order, so both tests can compare
// whole orders as plain string lists.
QStringList namesOf(const TForm& form) {
    QStringList names;
    for (const QObject* component : form.components())
        names << component->objectName();
    return names;
}

} // namespace

// The components are made in the order LabelB, EditA, LabelC, which differs from the order asked
// for, so the check can pass only if the list was really rearranged.
TEST(FormTest, ComponentsTakeTheGivenOrderWhoeverCreatedThem) {
    FakeDialogs dialogs;
    TForm form(Environment{QStringLiteral("/tmp/Quelbrix"), &dialogs, nullptr, {}});
    form.make<TLabel>("LabelB", &form);
    form.make<TEdit>("EditA", &form);
    form.make<TLabel>("LabelC", &form);
    form.putComponentsInOrder(
        {QStringLiteral("EditA"), QStringLiteral("LabelB"), QStringLiteral("LabelC")});
    EXPECT_EQ(namesOf(form), (QStringList{QStringLiteral("EditA"), QStringLiteral("LabelB"),
                                          QStringLiteral("LabelC")}));
}

// Each case breaks one rule: a component the order leaves out, a name that no component has, or
// two components sharing one name.
TEST(FormTest, AMissingExtraOrTwiceMadeComponentIsRefused) {
    FakeDialogs dialogs;
    const struct {
        const char* made[2];
        QStringList order;
        const char* fault;
    } cases[] = {
        {{"EditA", "LabelB"}, {QStringLiteral("EditA")}, "LabelB is not in the order"},
        {{"EditA", "LabelB"},
         {QStringLiteral("EditA"), QStringLiteral("LabelB"), QStringLiteral("LabelC")},
         "no component LabelC"},
        {{"EditA", "EditA"}, {QStringLiteral("EditA")}, "two components EditA"},
    };
    for (const auto& c : cases) {
        TForm form(Environment{QStringLiteral("/tmp/Quelbrix"), &dialogs, nullptr, {}});
        for (const char* name : c.made)
            form.make<TLabel>(name, &form);
        // Taken after the components are made, as the state that the refused call must leave in
        // place.
        const QStringList before = namesOf(form);
        try {
            form.putComponentsInOrder(c.order);
            ADD_FAILURE() << c.fault;
        } catch (const std::logic_error& e) {
            // Searches for the fault inside the message, because putComponentsInOrder joins all
            // the faults it finds into one text.
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
        }
        EXPECT_EQ(namesOf(form), before); // a refused order changes nothing
    }
}
