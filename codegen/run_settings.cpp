// SPDX-License-Identifier: MIT
#include "codegen/run_settings.h"

#include "core/ini_profile.h"

namespace {

const QString EditSection = QStringLiteral("Options_Edit");
const QString CheckBoxSection = QStringLiteral("Options_Checkbox");
const QString ComboSection = QStringLiteral("OptionsCombobox");

/** An edit's text, saved as \text\: whatever the two outer characters are, they are dropped. */
QString editText(const IniProfile& ini, const char* name, const QString& fallback) {
    const QString value = ini.readString(EditSection, QLatin1String(name), QString());
    return value.isEmpty() ? fallback : value.mid(1, value.size() - 2);
}

bool isChecked(const IniProfile& ini, const char* name, bool fallback) {
    return ini.readInteger(CheckBoxSection, QLatin1String(name), fallback ? 1 : 0) != 0;
}

} // namespace

RunSettings ReadRunSettings(const IniProfile& ini) {
    RunSettings s;
    switch (ini.readInteger(ComboSection, QStringLiteral("ComboBoxDelimiter"), 0)) {
    case 1:
        s.separator = QLatin1Char(';');
        break;
    case 2:
        s.separator = QLatin1Char(',');
        break;
    default:
        s.separator = QChar(TabChar);
    }
    s.prefixSuffix = editText(ini, "EditPrefixSuffix", s.prefixSuffix);
    s.templateComment = isChecked(ini, "CheckBoxTemplateComment", s.templateComment);

    ExpansionOptions& e = s.expansion;
    e.doubleQuotes = isChecked(ini, "CheckBoxQuotes", e.doubleQuotes);
    e.emptyLineAfter = isChecked(ini, "CheckBoxCRLF", e.emptyLineAfter);
    static const char* const names[3][3] = {{"CheckBoxReplace1", "EditFind1", "EditReplace1"},
                                            {"CheckBoxReplace2", "EditFind2", "EditReplace2"},
                                            {"CheckBoxReplace3", "EditFind3", "EditReplace3"}};
    for (std::size_t i = 0; i < e.rows.size(); ++i) {
        ReplaceRow& row = e.rows[i];
        row.enabled = isChecked(ini, names[i][0], row.enabled);
        row.find = editText(ini, names[i][1], row.find);
        row.replace = editText(ini, names[i][2], row.replace);
    }
    return s;
}
