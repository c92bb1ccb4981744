// SPDX-License-Identifier: MIT
#include "cli/gen_arguments.h"

#include "codegen/messages.h"
#include "codegen/placeholders.h"
#include "codegen/record_groups.h"
#include "core/app_error.h"
#include "core/editor_lines.h"
#include "core/file_error.h"
#include "core/options_file.h"
#include "core/program_paths.h"
#include "core/text_file.h"
#include "csv/separators.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cerrno>

namespace {

/** The separator words as the help and its errors list them: "tab, semicolon, comma". */
QString separatorWords() {
    QStringList words;
    for (const SeparatorEntry& s : Separators)
        words.append(QString(s.word).toLower());
    return words.join(QLatin1String(", "));
}

constexpr std::size_t MaxReplaceRows = 3;

const QString ReplaceOption = QStringLiteral("--replace");

/** The options that take a value: their value is never read as a --replace. */
const QStringList ValueOptions = {QStringLiteral("-o"),
                                  QStringLiteral("--output"),
                                  QStringLiteral("--options"),
                                  QStringLiteral("--template"),
                                  QStringLiteral("--separator"),
                                  QStringLiteral("--prefix-suffix"),
                                  QStringLiteral("--between"),
                                  QStringLiteral("--after-last"),
                                  QStringLiteral("--group-header"),
                                  QStringLiteral("--group-footer"),
                                  QStringLiteral("--group-size"),
                                  QStringLiteral("--escape"),
                                  QStringLiteral("--line-ends")};

/** Each switch with its "--no-" twin, and the setting it sets. */
struct Switch {
    const char* name;
    std::optional<bool> GenArguments::*setting;
    const char* on;
    const char* off;
};
const Switch Switches[] = {
    {"comment", &GenArguments::templateComment, "Insert the template as a comment first.",
     "No template comment."},
    {"quote-doubling", &GenArguments::doubleQuotes, "Double single quotes in field values.",
     "Keep single quotes in field values as they are."},
    {"rfc4180", &GenArguments::standardCsv,
     "Standard CSV quoting: a quoted field may hold separators, \"\" and line breaks.",
     "The program's own quoting: one record per line."},
    {"empty-line", &GenArguments::emptyLineAfter, "Add an empty line after each record.",
     "No empty line after the records."},
    {"empty-null", &GenArguments::emptyAsNull, "Put in NULL for an empty value.",
     "Put in an empty value as it is."},
};

const char Description[] =
    "Writes code from CSV records: the template is expanded once per record, each @@FIELD@@\n"
    "(with the placeholder prefix/suffix) replaced by the record's value of FIELD.\n"
    "\n"
    "Defaults: the window's saved options and template (see the end); --defaults ignores them.\n"
    "\n"
    "The settings and the template are those of the window, Quelbrix.ini and Quelbrix.tpl:\n"
    "beside this program when either lies there or its folder is writable (and the program is\n"
    "not installed), else in the user's configuration folder ($XDG_CONFIG_HOME/Quelbrix,\n"
    "normally ~/.config/Quelbrix). The options below change single settings for one run.\n"
    "The CSV records are read from CSV-FILE, or from standard input when it is missing or \"-\";\n"
    "the first line holds the field names. The code goes to standard output (or FILE), in\n"
    "UTF-8 with the saved line ends (CR LF by default), exactly as the window's \"Save code...\"\n"
    "writes it.\n"
    "\n"
    "--replace FIND REPLACE takes the two arguments after it as they are (FIND may hold any\n"
    "character, also \"=\" or a leading \"-\"); up to three times, in order. Given at least\n"
    "once, the pairs replace the saved find-and-replace rows. Matching ignores letter case.\n"
    "When an option is given twice, the last one counts.\n"
    "\n"
    "Records in groups: --between TEXT is appended to every record's code but the last of its\n"
    "group, --after-last TEXT to the last; --group-header and --group-footer are lines of their\n"
    "own around each group. In these texts \\t is a tab, \\n a line break, \\\\ a backslash.\n"
    "Example, one JSON array: --group-header \"[\" --between \",\" --group-footer \"]\".\n"
    "\n"
    "Exit status: 0 done, 1 error (nothing written to -o FILE), 2 wrong command line.";

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the program's version.")};
    QCommandLineOption output{{QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("Write the code to FILE, whole or not at all."),
                              QStringLiteral("FILE")};
    QCommandLineOption defaults{QStringLiteral("defaults"),
                                QStringLiteral("Ignore the window's saved options and template.")};
    QCommandLineOption options{QStringLiteral("options"),
                               QStringLiteral("Read the settings from FILE instead of "
                                              "the window's Quelbrix.ini."),
                               QStringLiteral("FILE")};
    QCommandLineOption templ{
        QStringLiteral("template"),
        QStringLiteral("Read the template from FILE instead of the window's Quelbrix.tpl."),
        QStringLiteral("FILE")};
    QCommandLineOption separator{
        QStringLiteral("separator"),
        QStringLiteral("CSV separator: %1 or any single character.").arg(separatorWords()),
        QStringLiteral("SEP")};
    QCommandLineOption prefixSuffix{
        QStringLiteral("prefix-suffix"),
        QStringLiteral("Prefix/suffix that marks a placeholder (the window's default: @@)."),
        QStringLiteral("TEXT")};
    QCommandLineOption escape{QStringLiteral("escape"),
                              QStringLiteral("Escape values for: none, html, json, c."),
                              QStringLiteral("MODE")};
    QCommandLineOption lineEnds{QStringLiteral("line-ends"),
                                QStringLiteral("Line ends of the code: crlf or lf."),
                                QStringLiteral("ENDS")};
    // Shown in the help only: the pairs are taken out before the parser sees the arguments.
    QCommandLineOption replace{
        QStringLiteral("replace"),
        QStringLiteral("Replace FIND by REPLACE in each record's code (see above)."),
        QStringLiteral("FIND> <REPLACE")};
    QCommandLineOption noReplace{QStringLiteral("no-replace"),
                                 QStringLiteral("No find-and-replace rows.")};
    QCommandLineOption between{QStringLiteral("between"),
                               QStringLiteral("Text after each record's code but the last of a "
                                              "group."),
                               QStringLiteral("TEXT")};
    QCommandLineOption afterLast{QStringLiteral("after-last"),
                                 QStringLiteral("Text after the last record's code of a group."),
                                 QStringLiteral("TEXT")};
    QCommandLineOption groupHeader{QStringLiteral("group-header"),
                                   QStringLiteral("Line before each group (empty: none)."),
                                   QStringLiteral("TEXT")};
    QCommandLineOption groupFooter{QStringLiteral("group-footer"),
                                   QStringLiteral("Line after each group (empty: none)."),
                                   QStringLiteral("TEXT")};
    QCommandLineOption groupSize{QStringLiteral("group-size"),
                                 QStringLiteral("Records per group; 0: all in one group."),
                                 QStringLiteral("N")};
    std::vector<std::pair<QCommandLineOption, QCommandLineOption>> switches;

    Parser() {
        parser.setApplicationDescription(QString::fromUtf8(Description));
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
        parser.addOptions(
            {help, version, output, defaults, options, templ, separator, prefixSuffix});
        for (const Switch& s : Switches) {
            switches.emplace_back(
                QCommandLineOption(QLatin1String(s.name), QString::fromUtf8(s.on)),
                QCommandLineOption(QLatin1String("no-") + QLatin1String(s.name),
                                   QString::fromUtf8(s.off)));
            parser.addOption(switches.back().first);
            parser.addOption(switches.back().second);
        }
        parser.addOptions({escape, lineEnds});
        parser.addOption(replace);
        parser.addOption(noReplace);
        parser.addOptions({between, afterLast, groupHeader, groupFooter, groupSize});
        parser.addPositionalArgument(
            QStringLiteral("CSV-FILE"),
            QStringLiteral("The CSV records; standard input when missing or \"-\"."),
            QStringLiteral("[CSV-FILE]"));
    }
};

/** A value as an error message echoes it: its start only, as it may be of any length. */
QString shown(const QString& value) {
    constexpr qsizetype longest = 255;
    return value.size() > longest ? value.left(longest) + QStringLiteral("...") : value;
}

QChar parseSeparator(const QString& value) {
    if (const auto named = separatorForWord(value))
        return *named;
    if (value.size() == 1)
        return value.at(0);
    throw UsageError(QStringLiteral("--separator takes %1 or a single character, not \"%2\"")
                         .arg(separatorWords(), shown(value)));
}

QString lastValue(const QCommandLineParser& parser, const QCommandLineOption& option) {
    return parser.values(option).constLast();
}

QString readTemplate(const QString& templateFile) {
    try {
        return templateText(splitEditorLines(TextFileReader::readWholeText(templateFile)));
    } catch (const FileError& e) {
        throw AppError(withFileName(
            templateFile, e.code() ? fileErrorExplanation(e.code(), templateFile) : e.message()));
    }
}

void checkPrefixSuffix(const RunSettings& settings) {
    if (settings.prefixSuffix.isEmpty())
        throw AppError(QString::fromUtf8(MessageText::NoPrefixSuffix));
}

} // namespace

GenArguments parseGenArguments(const QStringList& arguments) {
    // QCommandLineParser takes one value per option: the --replace pairs are taken out first.
    QStringList rest;
    std::vector<ReplaceRow> pairs;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (i == 0 || optionsEnded) {
            rest << arg;
            continue;
        }
        if (arg == ReplaceOption) {
            if (i + 2 >= arguments.size())
                throw UsageError(QStringLiteral("--replace needs two arguments: FIND REPLACE"));
            pairs.push_back(ReplaceRow{true, arguments.at(i + 1), arguments.at(i + 2)});
            i += 2;
            continue;
        }
        rest << arg;
        if (arg == QLatin1String("--"))
            optionsEnded = true;
        else if (ValueOptions.contains(arg) && i + 1 < arguments.size())
            rest << arguments.at(++i);
    }

    Parser p;
    QCommandLineParser& parser = p.parser;
    if (rest.isEmpty())
        rest << QStringLiteral("quelbrix-gen");
    if (!parser.parse(rest))
        throw UsageError(parser.errorText());
    if (parser.isSet(p.replace)) // only "--replace=..." reaches the parser
        throw UsageError(QStringLiteral("--replace needs two arguments: FIND REPLACE"));

    GenArguments args;
    args.help = parser.isSet(p.help);
    args.version = parser.isSet(p.version);
    // An empty name names no file: it is not a stream or "the default" either.
    const auto fileName = [](const QString& name, const char* what) {
        if (name.isEmpty())
            throw UsageError(
                QStringLiteral("%1 takes a file name, not \"\"").arg(QLatin1String(what)));
        return name;
    };
    if (parser.isSet(p.output))
        args.output = fileName(lastValue(parser, p.output), "-o/--output");
    if (parser.isSet(p.options))
        args.optionsFile = fileName(lastValue(parser, p.options), "--options");
    if (parser.isSet(p.templ))
        args.templateFile = fileName(lastValue(parser, p.templ), "--template");
    if (parser.isSet(p.separator))
        args.separator = parseSeparator(lastValue(parser, p.separator));
    if (parser.isSet(p.prefixSuffix)) {
        args.prefixSuffix = lastValue(parser, p.prefixSuffix);
        if (args.prefixSuffix->isEmpty())
            throw UsageError(QStringLiteral("--prefix-suffix takes one character or more, not "
                                            "\"\""));
    }
    if (parser.isSet(p.escape)) {
        args.escape = valueEscapeNamed(lastValue(parser, p.escape));
        if (!args.escape)
            throw UsageError(QStringLiteral("--escape takes none, html, json or c, not \"%1\"")
                                 .arg(shown(lastValue(parser, p.escape))));
    }
    if (parser.isSet(p.lineEnds)) {
        args.lineEnds = lineEndsNamed(lastValue(parser, p.lineEnds));
        if (!args.lineEnds)
            throw UsageError(QStringLiteral("--line-ends takes crlf or lf, not \"%1\"")
                                 .arg(shown(lastValue(parser, p.lineEnds))));
    }
    // Checked here, not by the run: a wrong value is a wrong command line.
    if (parser.isSet(p.groupSize) && !parseGroupSize(lastValue(parser, p.groupSize)))
        throw UsageError(
            QStringLiteral("--group-size takes a whole number of 0 or more, not \"%1\"")
                .arg(shown(lastValue(parser, p.groupSize))));
    args.defaults = parser.isSet(p.defaults);
    if (args.defaults && parser.isSet(p.options))
        throw UsageError(QStringLiteral("--defaults and --options exclude each other"));
    const std::pair<const QCommandLineOption*, std::optional<QString> GenArguments::*> texts[] = {
        {&p.between, &GenArguments::between},
        {&p.afterLast, &GenArguments::afterLast},
        {&p.groupHeader, &GenArguments::groupHeader},
        {&p.groupFooter, &GenArguments::groupFooter},
        {&p.groupSize, &GenArguments::groupSize}};
    for (const auto& [option, setting] : texts)
        if (parser.isSet(*option))
            args.*setting = lastValue(parser, *option);

    // The names come in the order given, so a later switch overrides an earlier one.
    for (const QString& name : parser.optionNames()) {
        for (std::size_t i = 0; i < std::size(Switches); ++i) {
            if (name == QLatin1String(Switches[i].name))
                args.*Switches[i].setting = true;
            else if (name == p.switches[i].second.names().constFirst())
                args.*Switches[i].setting = false;
        }
    }

    if (parser.isSet(p.noReplace) && !pairs.empty())
        throw UsageError(QStringLiteral("--replace and --no-replace exclude each other"));
    if (pairs.size() > MaxReplaceRows)
        throw UsageError(QStringLiteral("at most three --replace pairs"));
    if (parser.isSet(p.noReplace) || !pairs.empty())
        args.replaceRows = std::move(pairs);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        throw UsageError(QStringLiteral("only one CSV file, not %1").arg(positional.size()));
    if (!positional.isEmpty())
        args.input = fileName(positional.constFirst(), "CSV-FILE");
    return args;
}

QString genHelpText(const QString& programFile) {
    Parser p;
    QString text = p.parser.helpText();
    // The parser names the program by the path it was started with.
    const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
    return QStringLiteral("Usage: quelbrix-gen [options] [CSV-FILE]") + text.mid(firstLineEnd) +
           QStringLiteral("\nSettings are read from: %1\nThe template is read from: %2\n")
               .arg(windowSettingsFile(programFile, QStringLiteral(".ini")),
                    windowSettingsFile(programFile, QStringLiteral(".tpl")));
}

RunSettings applyArguments(RunSettings settings, const GenArguments& args) {
    const auto take = [](auto& setting, const auto& given) {
        if (given)
            setting = *given;
    };
    take(settings.separator, args.separator);
    take(settings.prefixSuffix, args.prefixSuffix);
    take(settings.templateComment, args.templateComment);
    take(settings.expansion.doubleQuotes, args.doubleQuotes);
    take(settings.expansion.emptyLineAfter, args.emptyLineAfter);
    take(settings.standardCsv, args.standardCsv);
    take(settings.expansion.escape, args.escape);
    take(settings.expansion.emptyAsNull, args.emptyAsNull);
    take(settings.lineEnds, args.lineEnds);
    take(settings.groups.between, args.between);
    take(settings.groups.afterLast, args.afterLast);
    take(settings.groups.header, args.groupHeader);
    take(settings.groups.footer, args.groupFooter);
    take(settings.groups.size, args.groupSize);
    if (args.replaceRows) {
        auto& rows = settings.expansion.rows;
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = i < args.replaceRows->size() ? (*args.replaceRows)[i] : ReplaceRow{};
    }
    return settings;
}

namespace {

/** A run that ignores the window's files: a new window's settings and the template given. */
GenJob factoryJob(const GenArguments& args) {
    if (args.templateFile.isEmpty())
        throw AppError(QStringLiteral("No template: --defaults reads none of the window's; give "
                                      "one with --template FILE"));
    GenJob job;
    job.settings = applyArguments(RunSettings{}, args);
    job.templateText = readTemplate(args.templateFile);
    checkPrefixSuffix(job.settings);
    return job;
}

} // namespace

QString windowSettingsFile(const QString& programFile, const QString& extension) {
    return SettingsPlace(QFileInfo(programFile).absolutePath() + QStringLiteral("/Quelbrix"))
        .file(extension);
}

QString withFileName(const QString& name, const QString& message) {
    return name + QStringLiteral(": ") + message;
}

GenJob resolveJob(const GenArguments& args, const QString& programFile) {
    if (args.defaults)
        return factoryJob(args);
    const bool ownOptions = !args.optionsFile.isEmpty();
    const QString optionsFile =
        ownOptions ? args.optionsFile : windowSettingsFile(programFile, QStringLiteral(".ini"));
    // Opened once, so a FIFO or a process substitution gives its text to the one reader.
    const OptionsFile options(optionsFile);
    if (!options.readError().isEmpty())
        throw AppError(withFileName(optionsFile, options.readError()));
    if (ownOptions && options.missing())
        throw AppError(withFileName(optionsFile, fileErrorMessage(ENOENT, optionsFile)));

    GenJob job;
    job.settings = applyArguments(readRunSettings(options), args);

    QString templateFile = args.templateFile;
    if (templateFile.isEmpty()) {
        templateFile = windowSettingsFile(programFile, QStringLiteral(".tpl"));
        // The window saves its template when it closes: without one it was never used here.
        if (!QFileInfo::exists(templateFile))
            throw AppError(QStringLiteral("No template: none saved by the window (%1); give "
                                          "one with --template FILE")
                               .arg(templateFile));
    }
    job.templateText = readTemplate(templateFile);
    checkPrefixSuffix(job.settings);
    return job;
}
