// SPDX-License-Identifier: MIT
#pragma once

// What each row of the option table must do, written down apart from the table: so a row wired
// to the wrong field, switch or component fails the round-trip tests of the options file, the
// command line and the window, which all walk the table with these cases.

#include "codegen/run_settings.h"
#include "options/option_table.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace optioncases {

/** Every field of the settings as "name=value", the way the cases name what changed. */
inline QStringList fieldLines(const RunSettings& s) {
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    QStringList lines = {
        QStringLiteral("separator=") + s.separator,
        QStringLiteral("prefixSuffix=") + s.prefixSuffix,
        QStringLiteral("templateText=") + s.templateText,
        QStringLiteral("expansion.doubleQuotes=") + flag(s.expansion.doubleQuotes),
        QStringLiteral("expansion.emptyLineAfter=") + flag(s.expansion.emptyLineAfter),
        QStringLiteral("expansion.escape=%1").arg(int(s.expansion.escape)),
        QStringLiteral("expansion.emptyAsNull=") + flag(s.expansion.emptyAsNull),
        QStringLiteral("expansion.codeLimit=%1").arg(s.expansion.codeLimit),
        QStringLiteral("templateComment=") + flag(s.templateComment),
        QStringLiteral("clearOutput=") + flag(s.clearOutput),
        QStringLiteral("standardCsv=") + flag(s.standardCsv),
        QStringLiteral("noHeader=") + flag(s.noHeader),
        QStringLiteral("maxRecordChars=%1").arg(s.maxRecordChars),
        QStringLiteral("groups.between=") + s.groups.between,
        QStringLiteral("groups.afterLast=") + s.groups.afterLast,
        QStringLiteral("groups.header=") + s.groups.header,
        QStringLiteral("groups.footer=") + s.groups.footer,
        QStringLiteral("groups.size=") + s.groups.size,
        QStringLiteral("lineEnds=%1").arg(int(s.lineEnds)),
        QStringLiteral("maxRecords=%1").arg(s.maxRecords),
        QStringLiteral("fileNameTemplate=") + s.fileNameTemplate,
        QStringLiteral("where=") + s.where,
        QStringLiteral("groupBy=") + s.groupBy,
        QStringLiteral("expansion.sqlDialect=%1").arg(int(s.expansion.sqlDialect)),
        QStringLiteral("expansion.nullText=") + s.expansion.nullText,
    };
    for (std::size_t i = 0; i < s.expansion.rows.size(); ++i) {
        const ReplaceRow& row = s.expansion.rows[i];
        const QString name = QStringLiteral("expansion.rows[%1].").arg(i);
        lines << name + QStringLiteral("enabled=") + flag(row.enabled)
              << name + QStringLiteral("find=") + row.find
              << name + QStringLiteral("replace=") + row.replace;
    }
    return lines;
}

/** The fields of `s` that differ from the defaults, one "name=value" per line. */
inline QString changedFields(const RunSettings& s) {
    const QStringList defaults = fieldLines(RunSettings{});
    QStringList changed;
    for (const QString& line : fieldLines(s))
        if (!defaults.contains(line))
            changed << line;
    return changed.join(QLatin1Char('\n'));
}

struct OptionCase {
    /** The row: its component, or its switch for a row on the command line only. */
    const char* row;
    /** A value other than the default, as the component holds it: "0"/"1", text, item index. */
    const char* value;
    /** The switch that sets the same value; empty when the option is not on the command line. */
    QStringList arguments;
    /** The fields that change, as changedFields gives them. */
    const char* changed;
};

inline const std::vector<OptionCase>& optionCases() {
    static const std::vector<OptionCase> cases = {
        {"ComboBoxDelimiter", "1", {"--separator", "semicolon"}, "separator=;"},
        {"EditPrefixSuffix", "##", {"--prefix-suffix", "##"}, "prefixSuffix=##"},
        {"CheckBoxTemplateComment", "0", {"--no-comment"}, "templateComment=0"},
        {"CheckBoxQuotes", "0", {"--no-quote-doubling"}, "expansion.doubleQuotes=0"},
        {"CheckBoxStandardCsv", "1", {"--rfc4180"}, "standardCsv=1"},
        {"CheckBoxNoHeader", "1", {"--no-header"}, "noHeader=1"},
        {"CheckBoxCRLF", "1", {"--empty-line"}, "expansion.emptyLineAfter=1"},
        {"CheckBoxEmptyNull", "1", {"--empty-null"}, "expansion.emptyAsNull=1"},
        {"ComboBoxEscape", "2", {"--escape", "json"}, "expansion.escape=2"},
        {"ComboBoxLineEnds", "1", {"--line-ends", "lf"}, "lineEnds=1"},
        {"replace",
         nullptr,
         {"--replace", "f", "r", "--replace", "g", "s"},
         "expansion.rows[0].find=f\nexpansion.rows[0].replace=r\nexpansion.rows[1].enabled=1\n"
         "expansion.rows[1].find=g\nexpansion.rows[1].replace=s"},
        {"CheckBoxReplace1", "0", {}, "expansion.rows[0].enabled=0"},
        {"EditFind1", "f1", {}, "expansion.rows[0].find=f1"},
        {"EditReplace1", "r1", {}, "expansion.rows[0].replace=r1"},
        {"CheckBoxReplace2", "1", {}, "expansion.rows[1].enabled=1"},
        {"EditFind2", "f2", {}, "expansion.rows[1].find=f2"},
        {"EditReplace2", "r2", {}, "expansion.rows[1].replace=r2"},
        {"CheckBoxReplace3", "1", {}, "expansion.rows[2].enabled=1"},
        {"EditFind3", "f3", {}, "expansion.rows[2].find=f3"},
        {"EditReplace3", "r3", {}, "expansion.rows[2].replace=r3"},
        {"EditBetweenRecords", ",", {"--between", ","}, "groups.between=,"},
        {"EditAfterLast", ";\\n", {"--after-last", ";\\n"}, "groups.afterLast=;\\n"},
        {"EditGroupHeader", "[", {"--group-header", "["}, "groups.header=["},
        {"EditGroupFooter", "]", {"--group-footer", "]"}, "groups.footer=]"},
        {"EditGroupSize", "7", {"--group-size", "7"}, "groups.size=7"},
        {"CheckBoxCodeClear", "0", {}, "clearOutput=0"},
        {"EditFileNameTemplate", "f@@ID@@.sql", {}, "fileNameTemplate=f@@ID@@.sql"},
        {"EditWhere", "AGE>=18", {"--where", "AGE>=18"}, "where=AGE>=18"},
        {"EditGroupBy", "CITY", {"--group-by", "CITY"}, "groupBy=CITY"},
        {"ComboBoxDialect", "2", {"--dialect", "mysql"}, "expansion.sqlDialect=2"},
        {"null-text", nullptr, {"--null-text", "\\N"}, "expansion.nullText=\\N"},
    };
    return cases;
}

/** The case of `row`, or null. */
inline const OptionCase* caseOf(const OptionRow& row) {
    const QString name = row.component.isEmpty() ? row.switchName : row.component;
    for (const OptionCase& c : optionCases())
        if (name == QLatin1String(c.row))
            return &c;
    return nullptr;
}

} // namespace optioncases
