// SPDX-License-Identifier: MIT
#include "codegen/run_settings.h"

#include "core/options_file.h"

// Builds the settings of a run from a saved options file, going by control name. Each field of a
// default-built RunSettings doubles as the fallback for its own control, so a missing edit or
// check box leaves the default standing. Fields with no lookup here, such as templateText,
// noHeader and maxRecords, also come back at their defaults.
RunSettings readRunSettings(const OptionsFile& options) {
    const auto edit = [&options](const char* name, const QString& fallback) {
        return options.edit(QLatin1String(name)).value_or(fallback);
    };
    const auto checked = [&options](const char* name, bool fallback) {
        return options.checkBox(QLatin1String(name)).value_or(fallback);
    };

    RunSettings s;
    s.separator =
        separatorAtIndex(options.comboBox(QStringLiteral("ComboBoxDelimiter")).value_or(0));
    s.prefixSuffix = edit("EditPrefixSuffix", s.prefixSuffix);
    s.templateComment = checked("CheckBoxTemplateComment", s.templateComment);
    s.standardCsv = checked("CheckBoxStandardCsv", s.standardCsv);
    const auto comboIndex = [&options](const char* name) {
        return options.comboBox(QLatin1String(name)).value_or(0);
    };
    // Two fallbacks apply: a missing combo box counts as index 0, and an index that yields no line
    // end keeps the default.
    s.lineEnds = lineEndsAt(comboIndex("ComboBoxLineEnds")).value_or(s.lineEnds);

    ExpansionOptions& e = s.expansion;
    e.doubleQuotes = checked("CheckBoxQuotes", e.doubleQuotes);
    e.emptyLineAfter = checked("CheckBoxCRLF", e.emptyLineAfter);
    e.escape = valueEscapeAt(comboIndex("ComboBoxEscape")).value_or(e.escape);
    e.emptyAsNull = checked("CheckBoxEmptyNull", e.emptyAsNull);
    static const char* const names[3][3] = {{"CheckBoxReplace1", "EditFind1", "EditReplace1"},
                                            {"CheckBoxReplace2", "EditFind2", "EditReplace2"},
                                            {"CheckBoxReplace3", "EditFind3", "EditReplace3"}};
    // The name table has three rows, so e.rows must not grow beyond three without it.
    for (std::size_t i = 0; i < e.rows.size(); ++i) {
        ReplaceRow& row = e.rows[i];
        row.enabled = checked(names[i][0], row.enabled);
        row.find = edit(names[i][1], row.find);
        row.replace = edit(names[i][2], row.replace);
    }

    RecordGroupSettings& g = s.groups;
    g.between = edit("EditBetweenRecords", g.between);
    g.afterLast = edit("EditAfterLast", g.afterLast);
    g.header = edit("EditGroupHeader", g.header);
    g.footer = edit("EditGroupFooter", g.footer);
    // Kept as typed; prepareRecordGroups parses it and throws on a bad size.
    g.size = edit("EditGroupSize", g.size);
    return s;
}
