// SPDX-License-Identifier: MIT
#include "core/options_file.h"
#include "options/option_table.h"

#include "core/temp_dir.h"
#include "options/option_cases.h"
#include "qstring_printer.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

using optioncases::caseOf;
using optioncases::changedFields;
using optioncases::OptionCase;
using optioncases::optionCases;

// Walks the option table beside the separately written cases, so that a wrong link in a row shows
// up as a mismatch. The first test pairs rows with cases in both directions and guards against
// repeated names. savedEntry turns a case into a one-entry options file, which the next test reads
// back to compare the changed fields. The last test checks that item and itemOf of a ComboBox row
// undo each other.
TEST(OptionTableTest, EveryRowHasItsCaseAndOneNameOfEachKind) {
    QSet<QString> components;
    QSet<QString> switches;
    QSet<QString> named;
    for (const OptionRow& row : optionTable()) {
        const OptionCase* c = caseOf(row);
        ASSERT_NE(c, nullptr) << "no case for " << row.component.toStdString()
                              << row.switchName.toStdString();
        named.insert(QLatin1String(c->row));
        // A row is shown in the window, or given on the command line, or both.
        EXPECT_NE(row.kind == ComponentKind::None, c->value != nullptr) << c->row;
        EXPECT_NE(row.switchKind == SwitchKind::None, !c->arguments.isEmpty()) << c->row;
        if (!row.component.isEmpty()) {
            EXPECT_FALSE(components.contains(row.component)) << c->row;
            components.insert(row.component);
        }
        if (!row.switchName.isEmpty()) {
            EXPECT_FALSE(switches.contains(row.switchName)) << c->row;
            switches.insert(row.switchName);
        }
    }
    // The other direction: a case that no row picked up, say after its row was renamed, would
    // otherwise go unnoticed.
    for (const OptionCase& c : optionCases())
        EXPECT_TRUE(named.contains(QLatin1String(c.row))) << "no row for the case " << c.row;
}

/** The section the window's component kind is saved in: its name says the kind. */
QByteArray savedEntry(const OptionCase& c) {
    const QByteArray name(c.row);
    const QByteArray value(c.value);
    if (name.startsWith("CheckBox"))
        return "[Options_Checkbox]\r\n" + name + '=' + value + "\r\n";
    if (name.startsWith("ComboBox"))
        return "[OptionsCombobox]\r\n" + name + '=' + value + "\r\n";
    // A text is saved between two outer characters that the reader strips again, so a size of 7 is
    // written as EditGroupSize=\7\.
    return "[Options_Edit]\r\n" + name + "=\\" + value + "\\\r\n";
}

TEST(OptionTableTest, EachSavedEntrySetsItsOwnField) {
    TempDir dir;
    for (const OptionRow& row : optionTable()) {
        const OptionCase* c = caseOf(row);
        ASSERT_NE(c, nullptr);
        // The "replace" case has a null value because it belongs to the command line alone, and
        // savedEntry needs a value to write.
        if (!c->value)
            continue;
        SCOPED_TRACE(c->row);
        // The file holds a single entry, so an extra line from changedFields means the row also
        // touched a second field.
        const OptionsFile options(dir.write(QStringLiteral("q.ini"), savedEntry(*c)));
        EXPECT_EQ(changedFields(readRunSettings(options)), QString::fromUtf8(c->changed));
    }
}

TEST(OptionTableTest, EachComboBoxGivesBackTheItemOfItsField) {
    // The window shows a job's settings through these.
    for (const OptionRow& row : optionTable()) {
        if (row.kind != ComponentKind::ComboBox)
            continue;
        const OptionCase* c = caseOf(row);
        ASSERT_NE(c, nullptr);
        SCOPED_TRACE(c->row);
        ASSERT_NE(row.itemOf, nullptr);
        const int index = QByteArray(c->value).toInt();
        RunSettings settings;
        row.item(settings, index);
        EXPECT_EQ(row.itemOf(settings), index);
        // Untouched settings must select the first item.
        EXPECT_EQ(row.itemOf(RunSettings{}), 0);
    }
    // A separator the box does not hold: only jobs and switches give it.
    RunSettings pipe;
    pipe.separator = u'|';
    for (const OptionRow& row : optionTable()) {
        if (row.component == QLatin1String("ComboBoxDelimiter")) {
            EXPECT_EQ(row.itemOf(pipe), std::nullopt);
        }
    }
}

} // namespace
