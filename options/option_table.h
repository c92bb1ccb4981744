// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/expansion.h"
#include "codegen/run_settings.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

class OptionsFile;

/**
 * The kind of component that shows an option in the window. It also picks the option's section
 * in the options file (OptionsFile::checkBox, edit, comboBox), where the component's name is
 * the key.
 */
enum class ComponentKind {
    None, ///< on the command line only
    CheckBox,
    Edit,
    ComboBox,
};

/** How an option's command-line switch is given. */
enum class SwitchKind {
    None,  ///< not on the command line
    OnOff, ///< --NAME sets the option, its twin --no-NAME clears it
    Value, ///< --NAME VALUE
    /** --NAME FIND REPLACE, up to once per find-and-replace row, or --no-NAME for none. */
    Pairs,
};

/**
 * One option of a run: where the window shows it and the options file keeps it, its
 * command-line switch and help, and the field of RunSettings it stands for. The field is reached
 * through the member that fits the component's kind (the others are null).
 */
struct OptionRow {
    /** The component's name: the window's component and the options file's key. */
    QString component;
    ComponentKind kind = ComponentKind::None;
    /** A check box's field. */
    bool& (*flag)(RunSettings&) = nullptr;
    /** An edit's field, the text as typed. */
    QString& (*text)(RunSettings&) = nullptr;
    /** Puts a combo box's item `index` into its field; any other index means the first item. */
    void (*item)(RunSettings&, int index) = nullptr;

    /** The switch's name without its dashes; empty: none. */
    QString switchName;
    SwitchKind switchKind = SwitchKind::None;
    /** The name of a switch's value in the help ("SEP"). */
    QString valueName;
    /** The name of the switch's twin when it is not "no-" and the switch's name. */
    QString switchOffName;
    /** The help line of the switch, and of its "--no-" twin. */
    QString help;
    QString helpOff;
    /**
     * A combo box's switch: puts the value named on the command line into the field; false, with
     * the field untouched, for a name it does not know.
     */
    bool (*named)(RunSettings&, const QString& value) = nullptr;
    /** An edit's switch: whether it takes the text (null: any text). */
    bool (*accepts)(const QString& value) = nullptr;
    /** What a switch with a value takes, for the message about any other value. */
    QString takes;
    /** The find-and-replace rows that a Pairs switch replaces. */
    std::array<ReplaceRow, 3>& (*pairs)(RunSettings&) = nullptr;
    /** A combo box's field as the name its switch takes ("semicolon", "json"): named's inverse. */
    QString (*nameOf)(const RunSettings&) = nullptr;
    /** A combo box's item that shows its field: item's inverse; nothing when no item does. */
    std::optional<int> (*itemOf)(const RunSettings&) = nullptr;
    /** The key in a job file of a row without a switch; a row with one is keyed by its name. */
    QString key;

    /** "--NAME", as typed on the command line. */
    QString switchOn() const { return QStringLiteral("--") + switchName; }

    /**
     * Sets the field from a switch's value (SwitchKind::Value); false, with `settings` untouched,
     * for a value the switch does not take.
     */
    bool setValue(RunSettings& settings, const QString& value) const;
    /**
     * The pairs of a Pairs switch (at most one per row) take the place of all the rows: the
     * first rows get them, the others are emptied.
     */
    void setPairs(RunSettings& settings, const std::vector<ReplaceRow>& given) const;

    /**
     * The row's key in a job file: `key`, else the switch's name. Empty for the Pairs switch,
     * whose rows are keyed one by one.
     */
    QString jobKey() const;
    /**
     * The field's value as a job file writes it: "on"/"off" for a check box, the name the
     * switch takes for a combo box ("tab", "json"), an edit's text as typed.
     */
    QString valueText(const RunSettings& settings) const;
    /**
     * Sets the field from a value as valueText gives it (a check box also takes yes/no,
     * true/false, 1/0, in any case); false, with `settings` untouched, for a value the option
     * does not take. Checks what the switch checks.
     */
    bool setValueText(RunSettings& settings, const QString& value) const;
    /** What setValueText takes, for the message about any other value. */
    QString takesText() const;
};

/**
 * Every option of a run, in the order of the command line's help. The template's text is no
 * option: it comes from the template editor or file.
 */
const std::vector<OptionRow>& optionTable();

/** Where the components' values come from: the options file or the window. */
class ComponentValues {
public:
    virtual ~ComponentValues() = default;
    /** Nothing keeps the option's default: missing, or (for a number) not a number. */
    virtual std::optional<bool> checkBox(const QString& name) const = 0;
    virtual std::optional<QString> edit(const QString& name) const = 0;
    virtual std::optional<int> comboBox(const QString& name) const = 0;
};

/** `settings` with every option of a component set to the component's value, where it has one. */
RunSettings withComponentValues(RunSettings settings, const ComponentValues& values);

/**
 * The run settings as the window reads them back from its options file: an entry that is
 * missing, empty or (for a number) not a number keeps the window's default. The separator box
 * holds TAB, ";" and ","; any other index selects nothing, which means TAB. The escape and
 * line-end boxes likewise fall back to their first item.
 */
RunSettings readRunSettings(const OptionsFile& options);

/** An on/off switch or a switch with a value, as given on the command line. */
struct SwitchSetting {
    const OptionRow* row = nullptr;
    /** An on/off switch: given as --NAME, not as --no-NAME. */
    bool on = true;
    /** A switch with a value: the value, one that the switch takes. */
    QString value;
};

/** Sets the field of the switch's row as the switch says. */
void applySwitch(RunSettings& settings, const SwitchSetting& given);
