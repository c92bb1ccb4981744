// SPDX-License-Identifier: MIT
#include "options/option_table.h"

#include "codegen/record_groups.h"
#include "codegen/value_escape.h"
#include "core/editor_lines.h"
#include "core/options_file.h"
#include "csv/separators.h"

#include <QStringList>

namespace {

using FlagField = bool& (*)(RunSettings&);
using TextField = QString& (*)(RunSettings&);
using ItemField = void (*)(RunSettings&, int);
using NamedValue = bool (*)(RunSettings&, const QString&);

// A row starts from OptionRow's defaults, and each builder fills only the accessor of its kind.
// The accessors left null matter later: setValue, valueText and setValueText pick their branch by
// testing which ones are set.
OptionRow checkBox(const char* component, FlagField field) {
    OptionRow row;
    row.component = QLatin1String(component);
    row.kind = ComponentKind::CheckBox;
    row.flag = field;
    return row;
}

OptionRow edit(const char* component, TextField field) {
    OptionRow row;
    row.component = QLatin1String(component);
    row.kind = ComponentKind::Edit;
    row.text = field;
    return row;
}

/** A text of the command line and jobs alone, with no component. */
OptionRow textOnly(TextField field) {
    // `kind` stays None, so withComponentValues passes over the row and its empty component name
    // is never looked up. Switches and job files still reach the field through `text`.
    OptionRow row;
    row.text = field;
    return row;
}

// Leaves `flag` and `text` null, so a combo box's field is reached by item index here and by name
// only once withValue has added `named` and `nameOf`. The accessors are plain function pointers,
// so a lambda passed for one can't capture anything.
OptionRow comboBox(const char* component, ItemField field,
                   std::optional<int> (*itemOf)(const RunSettings&)) {
    OptionRow row;
    row.component = QLatin1String(component);
    row.kind = ComponentKind::ComboBox;
    row.item = field;
    row.itemOf = itemOf;
    return row;
}

/** The first item index whose value `at` gives is `value`. */
template <typename Value>
std::optional<int> firstItemOf(std::optional<Value> (*at)(int), Value value) {
    // The search ends at the first index for which `at` gives nothing, so the items must be
    // numbered from 0 without a gap; a value behind a gap would not be found.
    for (int index = 0; const auto item = at(index); ++index)
        if (*item == value)
            return index;
    return std::nullopt;
}

/** "a, b or c": the values a switch takes, as its messages list them. */
QString alternatives(const QStringList& names) {
    // Handles the short lists before the split below: no names give an empty text, one name gives
    // itself. With an empty list, first(size - 1) would ask for -1 names.
    if (names.size() < 2)
        return names.join(QString());
    // For {"a", "b", "c"}, first(2) joins to "a, b" and the last name follows, giving "a, b or c";
    // for two names there is no comma.
    return names.first(names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           names.last();
}

/** `row` with the switch --NAME and its twin --no-NAME. */
OptionRow onOff(OptionRow row, const char* name, const char* on, const char* off) {
    // The row must come from checkBox: applySwitch calls `flag` for an OnOff switch without
    // testing it for null.
    row.switchName = QLatin1String(name);
    row.switchKind = SwitchKind::OnOff;
    row.help = QString::fromUtf8(on);
    row.helpOff = QString::fromUtf8(off);
    return row;
}

/** `row` whose on/off twin is --OFF. */
OptionRow offNamed(OptionRow row, const char* off) {
    // Used where the switch's own name already starts with "no-": "no-header" sets the flag and
    // "header" clears it, so the twin isn't "no-no-header".
    row.switchOffName = QLatin1String(off);
    return row;
}

/** `row` with the switch --NAME VALUE. */
OptionRow withValue(OptionRow row, const char* name, const char* valueName, const QString& help) {
    // Leaves `accepts` and `named` null, so for an edit built with this overload alone setValue
    // takes any text, the empty one included.
    row.switchName = QLatin1String(name);
    row.switchKind = SwitchKind::Value;
    row.valueName = QLatin1String(valueName);
    row.help = help;
    return row;
}

/** An edit's switch that takes only the texts `accepts` takes: `takes` says which. */
OptionRow withValue(OptionRow row, const char* name, const char* valueName, const QString& help,
                    bool (*accepts)(const QString&), const QString& takes) {
    // Four arguments select the overload above, so this is no recursion; the row is moved through
    // it and then gets its check.
    row = withValue(std::move(row), name, valueName, help);
    row.accepts = accepts;
    row.takes = takes;
    return row;
}

/**
 * A combo box's switch: its value names an item, or what else `named` takes; `nameOf` gives the
 * name back for job files.
 */
OptionRow withValue(OptionRow row, const char* name, const char* valueName, const QString& help,
                    NamedValue named, const QString& takes, QString (*nameOf)(const RunSettings&)) {
    // With `named` set, setValue and setValueText no longer look at `text` or `accepts`, and
    // valueText asks `nameOf` first. The two functions must therefore fit together: a name that
    // `nameOf` gives has to be one that `named` takes.
    row = withValue(std::move(row), name, valueName, help);
    row.named = named;
    row.takes = takes;
    row.nameOf = nameOf;
    return row;
}

/** `row` keyed `key` in job files: a row without a switch. */
OptionRow keyed(OptionRow row, const char* key) {
    // `switchKind` stays None, so applySwitch does nothing for such a row, while jobKey returns
    // `key` ahead of any switch name.
    row.key = QLatin1String(key);
    return row;
}

/** The separator words as the help and its errors list them: "tab, semicolon, comma". */
QString separatorWords() {
    QStringList words;
    // Follows the order of Separators and lowers the case just as the separator row's `nameOf`
    // does, so the help shows the words as job files hold them.
    for (const SeparatorEntry& s : Separators)
        words.append(QString(s.word).toLower());
    return words.join(QLatin1String(", "));
}

// OptionRow holds plain function pointers, which can't carry a row index, so the index is a
// template argument and each row gets its own function. It counts from 0: replaceEnabled<0>
// belongs to CheckBoxReplace1.
template <std::size_t Row> bool& replaceEnabled(RunSettings& s) {
    return s.expansion.rows[Row].enabled;
}
template <std::size_t Row> QString& replaceFind(RunSettings& s) {
    return s.expansion.rows[Row].find;
}
template <std::size_t Row> QString& replaceBy(RunSettings& s) {
    return s.expansion.rows[Row].replace;
}

// The order of the rows is also the order in which withComponentValues writes the fields. A new
// option needs the accessor that fits its `kind`, since that function calls it without a null
// test.
std::vector<OptionRow> makeTable() {
    const QString words = separatorWords();
    // Has no component, so the window's values for these rows arrive through the nine keyed rows
    // further down, which reach the same array field by field.
    OptionRow pairs;
    pairs.switchName = QStringLiteral("replace");
    pairs.switchKind = SwitchKind::Pairs;
    // The help joins the value name into "<FIND> <REPLACE>".
    pairs.valueName = QStringLiteral("FIND> <REPLACE");
    pairs.help = QStringLiteral("Replace FIND by REPLACE in each record's code (see above).");
    pairs.helpOff = QStringLiteral("No find-and-replace rows.");
    // Returns the array itself, not a copy, because setPairs writes through the reference. Its
    // size of three matches the three sets of keyed rows; another row would need its own set as
    // well.
    pairs.pairs = [](RunSettings& s) -> std::array<ReplaceRow, 3>& { return s.expansion.rows; };

    return {
        withValue(
            comboBox(
                "ComboBoxDelimiter",
                [](RunSettings& s, int index) { s.separator = separatorAtIndex(index); },
                [](const RunSettings& s) -> std::optional<int> {
                    // The position in Separators serves as the item index, so the entries and the
                    // box's items have to stay in the same order.
                    for (std::size_t i = 0; i < Separators.size(); ++i)
                        if (s.separator == Separators[i].character)
                            return int(i);
                    return std::nullopt; // any other character is for jobs and switches only
                }),
            "separator", "SEP",
            QStringLiteral("CSV separator: %1 or any single character.").arg(words),
            [](RunSettings& s, const QString& value) {
                // Words are tried before single characters, and the field is written only on a
                // match: "|" has size 1 and is taken as it is, while "ab", being no word, returns
                // false. The size counts UTF-16 units, so a character that needs two of them is
                // refused.
                if (const auto named = separatorForWord(value))
                    s.separator = *named;
                else if (value.size() == 1)
                    s.separator = value.at(0);
                else
                    return false;
                return true;
            },
            words + QStringLiteral(" or a single character"),
            [](const RunSettings& s) {
                // Either result can be read back by `named`: a listed character becomes its word,
                // and another one, such as "|", stands for itself.
                for (const SeparatorEntry& entry : Separators)
                    if (s.separator == entry.character)
                        return QString(entry.word).toLower();
                return QString(s.separator);
            }),
        withValue(
            edit("EditPrefixSuffix", [](RunSettings& s) -> QString& { return s.prefixSuffix; }),
            "prefix-suffix", "TEXT",
            QStringLiteral("Prefix/suffix that marks a placeholder (the window's default: "
                           "@@)."),
            [](const QString& value) { return !value.isEmpty(); },
            QStringLiteral("one character or more")),
        onOff(checkBox("CheckBoxTemplateComment",
                       [](RunSettings& s) -> bool& { return s.templateComment; }),
              "comment", "Insert the template as a comment first.", "No template comment."),
        onOff(checkBox("CheckBoxQuotes",
                       [](RunSettings& s) -> bool& { return s.expansion.doubleQuotes; }),
              "quote-doubling", "Double single quotes in field values.",
              "Keep single quotes in field values as they are."),
        onOff(
            checkBox("CheckBoxStandardCsv", [](RunSettings& s) -> bool& { return s.standardCsv; }),
            "rfc4180",
            "Standard CSV quoting: a quoted field may hold separators, \"\" and line breaks.",
            "The program's own quoting: one record per line."),
        offNamed(
            onOff(checkBox("CheckBoxNoHeader", [](RunSettings& s) -> bool& { return s.noHeader; }),
                  "no-header",
                  "The first line is a record too: fields are named by position (@@#1@@).",
                  "The first line names the fields (the default)."),
            "header"),
        onOff(checkBox("CheckBoxCRLF",
                       [](RunSettings& s) -> bool& { return s.expansion.emptyLineAfter; }),
              "empty-line", "Add an empty line after each record.",
              "No empty line after the records."),
        onOff(checkBox("CheckBoxEmptyNull",
                       [](RunSettings& s) -> bool& { return s.expansion.emptyAsNull; }),
              "empty-null", "Put in NULL for an empty value.", "Put in an empty value as it is."),
        withValue(
            comboBox(
                "ComboBoxEscape",
                [](RunSettings& s, int index) {
                    // An index without an item sets None instead of leaving the field alone, so a
                    // stray number in the options file replaces whatever escape was set before.
                    s.expansion.escape = valueEscapeAt(index).value_or(ValueEscape::None);
                },
                [](const RunSettings& s) {
                    return firstItemOf(valueEscapeAt, s.expansion.escape);
                }),
            "escape", "MODE",
            QStringLiteral("Escape values for: %1.")
                .arg(valueEscapeNames().join(QStringLiteral(", "))),
            [](RunSettings& s, const QString& value) {
                // The lookup comes first and the field is written only if it succeeds, which keeps
                // the promise that an unknown name leaves the settings untouched.
                const auto escape = valueEscapeNamed(value);
                if (escape)
                    s.expansion.escape = *escape;
                return escape.has_value();
            },
            alternatives(valueEscapeNames()),
            [](const RunSettings& s) { return valueEscapeName(s.expansion.escape); }),
        withValue(
            comboBox(
                "ComboBoxLineEnds",
                [](RunSettings& s, int index) {
                    // As with the escape box, an index without an item is not ignored: it sets
                    // CrLf.
                    s.lineEnds = lineEndsAt(index).value_or(LineEnds::CrLf);
                },
                [](const RunSettings& s) { return firstItemOf(lineEndsAt, s.lineEnds); }),
            "line-ends", "ENDS", QStringLiteral("Line ends of the code: crlf or lf."),
            [](RunSettings& s, const QString& value) {
                // Nothing is written for an unknown name; the caller learns of it from the
                // returned false.
                const auto ends = lineEndsNamed(value);
                if (ends)
                    s.lineEnds = *ends;
                return ends.has_value();
            },
            QStringLiteral("crlf or lf"),
            [](const RunSettings& s) {
                // Any value but Lf is written as "crlf", so a further kind of line end would need
                // a case of its own here.
                return s.lineEnds == LineEnds::Lf ? QStringLiteral("lf") : QStringLiteral("crlf");
            }),
        // The find-and-replace rows: one switch on the command line for all of them.
        pairs,
        keyed(checkBox("CheckBoxReplace1", replaceEnabled<0>), "replace-1"),
        keyed(edit("EditFind1", replaceFind<0>), "find-1"),
        keyed(edit("EditReplace1", replaceBy<0>), "replace-by-1"),
        keyed(checkBox("CheckBoxReplace2", replaceEnabled<1>), "replace-2"),
        keyed(edit("EditFind2", replaceFind<1>), "find-2"),
        keyed(edit("EditReplace2", replaceBy<1>), "replace-by-2"),
        keyed(checkBox("CheckBoxReplace3", replaceEnabled<2>), "replace-3"),
        keyed(edit("EditFind3", replaceFind<2>), "find-3"),
        keyed(edit("EditReplace3", replaceBy<2>), "replace-by-3"),
        // Records in groups: the texts as typed; the run decodes their escapes.
        withValue(
            edit("EditBetweenRecords", [](RunSettings& s) -> QString& { return s.groups.between; }),
            "between", "TEXT",
            QStringLiteral("Text after each record's code but the last of a group.")),
        withValue(
            edit("EditAfterLast", [](RunSettings& s) -> QString& { return s.groups.afterLast; }),
            "after-last", "TEXT", QStringLiteral("Text after the last record's code of a group.")),
        withValue(
            edit("EditGroupHeader", [](RunSettings& s) -> QString& { return s.groups.header; }),
            "group-header", "TEXT", QStringLiteral("Line before each group (empty: none).")),
        withValue(
            edit("EditGroupFooter", [](RunSettings& s) -> QString& { return s.groups.footer; }),
            "group-footer", "TEXT", QStringLiteral("Line after each group (empty: none).")),
        // Checked on the command line, not by the run: a wrong value is a wrong command line.
        withValue(
            edit("EditGroupSize", [](RunSettings& s) -> QString& { return s.groups.size; }),
            "group-size", "N", QStringLiteral("Records per group; 0: all in one group."),
            [](const QString& value) { return parseGroupSize(value).has_value(); },
            QStringLiteral("a whole number of 0 or more")),
        // The command line always writes into an emptied output.
        keyed(checkBox("CheckBoxCodeClear", [](RunSettings& s) -> bool& { return s.clearOutput; }),
              "clear-output"),
        // The names of the files "Generate to folder..." writes; the command line takes them
        // with --out-dir.
        keyed(edit("EditFileNameTemplate",
                   [](RunSettings& s) -> QString& { return s.fileNameTemplate; }),
              "file-name"),
        withValue(edit("EditWhere", [](RunSettings& s) -> QString& { return s.where; }), "where",
                  "CONDITION",
                  QStringLiteral("Take only the records that meet CONDITION, written as in a "
                                 "conditional piece: COUNTRY in(DE,AT), AGE>=18, !NAME.")),
        withValue(edit("EditGroupBy", [](RunSettings& s) -> QString& { return s.groupBy; }),
                  "group-by", "FIELD",
                  QStringLiteral("A new group wherever FIELD's value changes (the records as they "
                                 "come); the group's header and footer may then hold its first "
                                 "record's placeholders, @@#group@@ and, in the footer, "
                                 "@@#count@@.")),
        withValue(
            comboBox(
                "ComboBoxDialect",
                [](RunSettings& s, int index) {
                    // The range test comes before the cast because the index may be any number: -1
                    // or 99 gives Standard instead of a value without an enumerator. The box's
                    // items must follow the enum's order, and Oracle must stay its last
                    // enumerator, or later ones would be turned into Standard.
                    s.expansion.sqlDialect = index >= 0 && index <= int(SqlDialect::Oracle)
                                                 ? SqlDialect(index)
                                                 : SqlDialect::Standard;
                },
                [](const RunSettings& s) {
                    // The reverse cast gives the enumerator's number as the item index, so this
                    // box, unlike the separator's, has an item for each field value and never
                    // returns nothing.
                    return std::optional<int>(int(s.expansion.sqlDialect));
                }),
            "dialect", "NAME",
            QStringLiteral("The SQL that sql and ident write when their filter names none, and "
                           "--sql-template's: postgresql, mysql (mariadb), sqlite, sqlserver, "
                           "oracle; standard: as standard SQL."),
            [](RunSettings& s, const QString& value) {
                // Three cases in order: "standard" in any case is recognised here, a blank text is
                // refused without asking sqlDialectOf, and the rest is left to that function. Only
                // the blank test trims, so " standard" with a leading space doesn't match the
                // first case.
                const auto dialect =
                    value.compare(QLatin1String("standard"), Qt::CaseInsensitive) == 0
                        ? std::optional(SqlDialect::Standard)
                    : value.trimmed().isEmpty() ? std::nullopt
                                                : sqlDialectOf(value);
                if (dialect)
                    s.expansion.sqlDialect = *dialect;
                return dialect.has_value();
            },
            QStringLiteral("standard, postgresql, mysql, mariadb, sqlite, sqlserver, mssql or "
                           "oracle"),
            [](const RunSettings& s) {
                // Standard is spelled out because `named` handles that word itself; the other
                // names come from sqlDialectName and must be ones sqlDialectOf knows for a job
                // file to be read back.
                return s.expansion.sqlDialect == SqlDialect::Standard
                           ? QStringLiteral("standard")
                           : sqlDialectName(s.expansion.sqlDialect);
            }),
        withValue(textOnly([](RunSettings& s) -> QString& { return s.expansion.nullText; }),
                  "null-text", "TEXT",
                  QStringLiteral("The text that means NULL in the data (NULL, \\N...): sql "
                                 "and empty values as NULL write NULL for it, the profile "
                                 "counts it as empty.")),
    };
}

/** The options file's entries as component values. */
class OptionsFileValues : public ComponentValues {
public:
    explicit OptionsFileValues(const OptionsFile& options) : m_options(options) {}
    // Passes an absent entry on as nothing, which withComponentValues takes as "keep the current
    // value".
    std::optional<bool> checkBox(const QString& name) const override {
        return m_options.checkBox(name);
    }
    std::optional<QString> edit(const QString& name) const override { return m_options.edit(name); }
    std::optional<int> comboBox(const QString& name) const override {
        return m_options.comboBox(name);
    }

private:
    // Not owned: the options file must outlive this object. In readRunSettings the object is a
    // temporary that lasts only for the one call.
    const OptionsFile& m_options;
};

} // namespace

// `named` decides alone where it is set; otherwise the text is checked and stored. A row with
// neither, such as a check box or the Pairs row, always gives false.
bool OptionRow::setValue(RunSettings& settings, const QString& value) const {
    if (named)
        return named(settings, value);
    // The check runs before the write, so a refused text leaves the old one in place: an empty
    // prefix/suffix returns false and the earlier one stays.
    if (text && (!accepts || accepts(value))) {
        text(settings) = value;
        return true;
    }
    return false;
}

// Only for a row whose `pairs` is set, as it is called without a null test.
void OptionRow::setPairs(RunSettings& settings, const std::vector<ReplaceRow>& given) const {
    std::array<ReplaceRow, 3>& rows = pairs(settings);
    // Runs over the rows, not over the given pairs: with one pair, row 0 gets it and rows 1 and 2
    // become default ReplaceRows, so nothing from an earlier setting remains. Pairs beyond the
    // third are not read.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = i < given.size() ? given[i] : ReplaceRow{};
}

// The first find-and-replace check box gives "replace-1" from `key`, and the separator row gives
// "separator" from its switch name.
QString OptionRow::jobKey() const {
    if (!key.isEmpty())
        return key;
    return switchKind == SwitchKind::Pairs ? QString() : switchName;
}

// `nameOf` goes first because combo box rows have neither `flag` nor `text` and would otherwise
// end in the empty text at the bottom.
QString OptionRow::valueText(const RunSettings& settings) const {
    if (nameOf)
        return nameOf(settings);
    // The fields are reached for writing too: a copy gives them without touching `settings`.
    RunSettings fields = settings;
    if (flag)
        return flag(fields) ? QStringLiteral("on") : QStringLiteral("off");
    // The accessor refers into the local copy, but the text is returned by value, so it outlives
    // `fields`.
    if (text)
        return text(fields);
    // The Pairs row ends here; its job key is empty too, and its rows are written through their
    // own keyed entries.
    return QString();
}

// Tries the accessors in the order flag, named, text. A check box has to be handled here, because
// setValue knows nothing of `flag`.
bool OptionRow::setValueText(RunSettings& settings, const QString& value) const {
    if (flag) {
        // The whole word must match, whatever its case: "Yes" sets the flag, while "yes " with a
        // trailing space is in neither list and is refused.
        static const QStringList on = {QStringLiteral("on"), QStringLiteral("yes"),
                                       QStringLiteral("true"), QStringLiteral("1")};
        static const QStringList off = {QStringLiteral("off"), QStringLiteral("no"),
                                        QStringLiteral("false"), QStringLiteral("0")};
        if (on.contains(value, Qt::CaseInsensitive))
            flag(settings) = true;
        else if (off.contains(value, Qt::CaseInsensitive))
            flag(settings) = false;
        else
            return false;
        return true;
    }
    if (named) {
        // A name in any case, as the separator's words are taken.
        RunSettings changed = settings;
        // The value is tried as written first, so a single-character separator "A" stays "A" and
        // isn't lowered to "a". Only a value refused that way is tried again in lower case, as
        // "JSON" would be if just "json" were known.
        if (!named(changed, value) && !named(changed, value.toLower()))
            return false;
        // Both attempts work on the copy, so `settings` changes only after one has succeeded.
        settings = std::move(changed);
        return true;
    }
    // Edits go through the switch's own check, so a job file can't set a group size that the
    // command line would refuse.
    return setValue(settings, value);
}

// `takes` is set by the same withValue overloads that set `accepts` or `named`, so a change to one
// of those checks calls for a change to its text as well.
QString OptionRow::takesText() const {
    if (flag)
        return QStringLiteral("on or off");
    return takes.isEmpty() ? QStringLiteral("any text") : takes;
}

const std::vector<OptionRow>& optionTable() {
    // Built once, at the first call, and constant from then on, so pointers to its rows, such as
    // SwitchSetting::row, stay valid while the program runs.
    static const std::vector<OptionRow> table = makeTable();
    return table;
}

// Works on its own copy of the settings and returns it. Values go in without the switches' checks:
// `accepts` isn't asked, so an edit's text is stored even where the command line would refuse it.
RunSettings withComponentValues(RunSettings settings, const ComponentValues& values) {
    for (const OptionRow& row : optionTable()) {
        switch (row.kind) {
        case ComponentKind::None:
            break;
        case ComponentKind::CheckBox:
            // Tests whether there is a value, not whether the box is checked: a present `false` is
            // written and clears the flag.
            if (const auto checked = values.checkBox(row.component))
                row.flag(settings) = *checked;
            break;
        case ComponentKind::Edit:
            // An empty text that is present overwrites the default; whether an empty entry counts
            // as absent is for the ComponentValues object to decide.
            if (const auto text = values.edit(row.component))
                row.text(settings) = *text;
            break;
        case ComponentKind::ComboBox:
            // The index goes on unchecked, so each `item` function has to cope with negative and
            // too large numbers itself.
            if (const auto index = values.comboBox(row.component))
                row.item(settings, *index);
            break;
        }
    }
    return settings;
}

// Starts from default settings, so an option without a component, such as the null text, keeps its
// default here.
RunSettings readRunSettings(const OptionsFile& options) {
    return withComponentValues(RunSettings{}, OptionsFileValues(options));
}

// `given.row` must not be null. setValue's answer is dropped, so the value has to be checked
// beforehand: a refused one would change nothing and raise no error. A Pairs switch does nothing
// here, as its rows are set by setPairs.
void applySwitch(RunSettings& settings, const SwitchSetting& given) {
    const OptionRow& row = *given.row;
    // `on` tells which twin was given, not what the option means: for "no-header", `on` true sets
    // noHeader, and its twin "header" stands for false.
    if (row.switchKind == SwitchKind::OnOff)
        row.flag(settings) = given.on;
    else if (row.switchKind == SwitchKind::Value)
        row.setValue(settings, given.value);
}
