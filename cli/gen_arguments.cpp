// SPDX-License-Identifier: MIT
#include "cli/gen_arguments.h"

#include "codegen/messages.h"
#include "codegen/placeholders.h"
#include "core/app_error.h"
#include "core/editor_lines.h"
#include "core/file_error.h"
#include "core/options_file.h"
#include "core/program_paths.h"
#include "core/text_file.h"

#include <QCommandLineParser>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <unistd.h>

namespace {

// Turns a command line into a GenArguments, and that, with the job, settings and template files it
// points to, into the Job of a run. parseGenArguments reports a wrong command line as UsageError;
// resolveGenJob then picks the source of the settings, lays the switches over them and reads the
// template, with failures there thrown as AppError. The rows of optionTable() tie the steps
// together: they supply the parser's switches, check their values and later apply them.
// genRunInputs and settingsSource repeat resolveGenJob's choice of sources, so a change of
// precedence has to be made in all three.
constexpr std::size_t MaxReplaceRows = std::tuple_size_v<decltype(ExpansionOptions::rows)>;

/** The switch of the find-and-replace rows: its pairs are taken out before the parser runs. */
const OptionRow& pairsSwitch() {
    // The result refers to the table's own row and not to a copy, which optionsOf needs, as it
    // compares addresses.
    for (const OptionRow& row : optionTable())
        if (row.switchKind == SwitchKind::Pairs)
            return row;
    std::abort(); // the table always has it
}

/** The options that take a value: their value is never read as a --replace. */
QStringList valueOptions() {
    QStringList options = {
        QStringLiteral("-o"),         QStringLiteral("--output"),    QStringLiteral("--options"),
        QStringLiteral("--template"), QStringLiteral("--job"),       QStringLiteral("--save-job"),
        QStringLiteral("--out-dir"),  QStringLiteral("--file-name"), QStringLiteral("--max-bytes")};
    // Value switches of the option table join by themselves; an on-off switch has no value and
    // must stay out, or the word after it would be passed over unread.
    for (const OptionRow& row : optionTable())
        if (row.switchKind == SwitchKind::Value)
            options << row.switchOn();
    return options;
}

const char Description[] =
    "Writes code from CSV records: the template is expanded once per record, each @@FIELD@@\n"
    "(with the placeholder prefix/suffix) replaced by the record's value of FIELD.\n"
    "Filters (@@NAME|trim|upper@@, |sql, |json, |date(IN,OUT)...), fields by position (@@#3@@)\n"
    "and conditional pieces (@@?NAME@@...@@/NAME@@, @@?SEX=m@@Mr@@:SEX@@Ms@@/SEX@@, also\n"
    "!=, <, >=, ~REGEX, in(A,B)): see \"Template language\" in the manual\n"
    "page quelbrix-gen(1) and in the README, with recipes for SQL, JSON and HTML.\n"
    "\n"
    "The settings of a run: with --job FILE, those of the job file (a task saved with its\n"
    "options, its template and, when it names them, its records' and output files; names in a\n"
    "job are relative to the job file). Without --job, the window's saved options and template\n"
    "(see the end); --defaults ignores them. Either way the options below change single\n"
    "settings for this run, and CSV-FILE and -o FILE take the place of the job's files.\n"
    "--save-job FILE writes the settings such a run would use, the template and the files given\n"
    "as a job file instead of running (with --job: an updated copy of the job).\n"
    "\n"
    "The window's settings and template are Quelbrix.ini and Quelbrix.tpl: beside this program\n"
    "when either lies there or its folder is writable (and the program is not installed), else\n"
    "in the user's configuration folder ($XDG_CONFIG_HOME/Quelbrix, normally ~/.config/Quelbrix).\n"
    "The window writes them after each run that goes through and when it closes, also while it\n"
    "has a job open: a run without --job uses the settings and template the window ran last.\n"
    "The CSV records are read from CSV-FILE, or from standard input when it is missing or \"-\"\n"
    "(and the job names none); the first line holds the field names. A spreadsheet (.xlsx,\n"
    ".xlsm, .ods) is read as it is: its first sheet or the one --sheet names, one record per\n"
    "row, the first row the field names, values as the spreadsheet shows them; the separator\n"
    "and quoting options do not matter for it. The code goes to standard\n"
    "output (or FILE), in UTF-8 with the saved line ends (CR LF by default), exactly as the\n"
    "window's \"Save code...\" writes it.\n"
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
    "Code into many files: --out-dir DIR --file-name TEMPLATE writes each record's code (with\n"
    "--group-size N, each group's) into DIR/NAME, NAME the file-name template expanded for the\n"
    "record (for a group, its first): placeholders, filters, conditional pieces, and the numbers\n"
    "@@#record@@ and @@#group@@ (from 1; e.g. @@#record|zfill(5)@@). Records of equal names go\n"
    "into one file in their order. A name that is empty, absolute, holds a \"..\" part or a\n"
    "control character, leads out of DIR through a symbolic link, is too long, or has a part\n"
    "that begins with a dot because a value is empty or made of dots stops the run; so does a\n"
    "file that is the records, the template or the job. The files are written into a staging\n"
    "folder in DIR (beside DIR when it is not there yet) and moved into place when the run is\n"
    "through: after an error or a signal DIR is as it was; files of the same names are\n"
    "replaced, no other is touched. A staging folder that a killed run left is removed by the\n"
    "next run into DIR.\n"
    "--max-bytes N (k, M, G: 1024-based) writes the output (-o FILE, or each named file) in\n"
    "parts NAME.0001.EXT, NAME.0002.EXT... of at most N bytes, each ending after a whole record\n"
    "or group; one bigger than N gets a part of its own. Older parts of the same name that the\n"
    "run did not write are removed with its commit.\n"
    "  One configuration file per device:\n"
    "    quelbrix-gen --template device.tpl --out-dir configs --file-name '@@HOST|lower@@.cfg'\n"
    "      devices.csv\n"
    "  A big INSERT file in parts of 100 MB that SQLite loads one by one:\n"
    "    quelbrix-gen --template insert.tpl --max-bytes 100M -o parts/insert.sql rows.csv\n"
    "    for f in parts/insert.*.sql; do sqlite3 my.db < \"$f\"; done\n"
    "\n"
    "Exit status: 0 done, 1 error (nothing written to -o FILE), 2 wrong command line.";

// Holds the parser together with the option objects it is later asked about. parseGenArguments and
// genHelpText each build one, so the help shows the same options that are parsed.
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
        QStringLiteral("Read the template from FILE instead of the job's or the window's."),
        QStringLiteral("FILE")};
    QCommandLineOption job{QStringLiteral("job"),
                           QStringLiteral("Run the job file FILE (.quelbrix): its settings, "
                                          "template and files."),
                           QStringLiteral("FILE")};
    QCommandLineOption sheet{QStringLiteral("sheet"),
                             QStringLiteral("The sheet of a spreadsheet (.xlsx, .xlsm, .ods) to "
                                            "read, by its name or its number from 1; the first "
                                            "when not given."),
                             QStringLiteral("NAME|N")};
    QCommandLineOption saveJob{QStringLiteral("save-job"),
                               QStringLiteral("Write the run's settings and template as the job "
                                              "file FILE; no run."),
                               QStringLiteral("FILE")};
    QCommandLineOption outDir{QStringLiteral("out-dir"),
                              QStringLiteral("Write the code into files of the folder DIR "
                                             "(see \"Code into many files\")."),
                              QStringLiteral("DIR")};
    QCommandLineOption fileName{QStringLiteral("file-name"),
                                QStringLiteral("With --out-dir: each record's file name, a "
                                               "template."),
                                QStringLiteral("TEMPLATE")};
    QCommandLineOption maxBytes{QStringLiteral("max-bytes"),
                                QStringLiteral("Write the output in parts of at most N bytes "
                                               "(k, M, G), each ending after a whole record."),
                                QStringLiteral("N")};
    QCommandLineOption profile{QStringLiteral("profile"),
                               QStringLiteral("Print each column's type, longest value, empty "
                                              "values and samples from all records; no code.")};
    QCommandLineOption profileJson{QStringLiteral("profile-json"),
                                   QStringLiteral("The same profile as a JSON document.")};
    QCommandLineOption sqlTemplate{
        QStringLiteral("sql-template"),
        QStringLiteral("Print a template of the statement KIND (create-table, insert, "
                       "insert-multi, upsert, update, delete) for the records' columns and "
                       "types; no code."),
        QStringLiteral("KIND")};
    QCommandLineOption key{QStringLiteral("key"),
                           QStringLiteral("With --sql-template: the key columns, separated by "
                                          "commas."),
                           QStringLiteral("COL,...")};
    QCommandLineOption table{QStringLiteral("table"),
                             QStringLiteral("With --sql-template: the table's name; the records "
                                            "file's base name when not given."),
                             QStringLiteral("NAME")};
    /** The option table's switches: each row's, and its "--no-" twin's where it has one. */
    struct RowOptions {
        // Points into the option table; optionsOf finds an entry by this address, and the settings
        // made from it carry the pointer on.
        const OptionRow* row;
        QCommandLineOption on;
        // Empty when the row has no helpOff text. The on-off rows and the pairs row are read
        // through it without a test, so those rows need that text.
        std::optional<QCommandLineOption> off;
    };
    std::vector<RowOptions> rows;

    Parser() {
        parser.setApplicationDescription(QString::fromUtf8(Description));
        // With this mode "-oout.sql" means -o with the value "out.sql", not one option with a long
        // name.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
        // Help and version are added as ordinary options, so they merely set flags and the caller
        // decides what to print.
        parser.addOptions({help, version, output, job, saveJob, defaults, options, templ, outDir,
                           fileName, maxBytes, sheet, profile, profileJson, sqlTemplate, key,
                           table});
        for (const OptionRow& row : optionTable()) {
            if (row.switchKind == SwitchKind::None)
                continue;
            // A Pairs switch is shown in the help only: its pairs never reach the parser.
            RowOptions added{&row,
                             row.valueName.isEmpty()
                                 ? QCommandLineOption(row.switchName, row.help)
                                 : QCommandLineOption(row.switchName, row.help, row.valueName),
                             std::nullopt};
            // The text for the off switch decides whether there is one. Its name is "no-" before
            // the switch's name unless the row brings its own.
            if (!row.helpOff.isEmpty())
                added.off.emplace(row.switchOffName.isEmpty()
                                      ? QStringLiteral("no-") + row.switchName
                                      : row.switchOffName,
                                  row.helpOff);
            parser.addOption(added.on);
            if (added.off)
                parser.addOption(*added.off);
            rows.push_back(std::move(added));
        }
        parser.addPositionalArgument(
            QStringLiteral("CSV-FILE"),
            QStringLiteral("The CSV records; standard input when missing or \"-\"."),
            QStringLiteral("[CSV-FILE]"));
    }

    const RowOptions& optionsOf(const OptionRow& row) const {
        // The row must come from optionTable() and have a kind other than None, since rows holds
        // no others and the search result is used without comparing it to the end.
        return *std::find_if(rows.begin(), rows.end(),
                             [&row](const RowOptions& options) { return options.row == &row; });
    }
};

/** A value as an error message echoes it: its start only, as it may be of any length. */
QString shown(const QString& value) {
    // A value of 255 characters is echoed whole; one of 256 loses its last character and gains
    // three dots.
    constexpr qsizetype longest = 255;
    return value.size() > longest ? value.left(longest) + QStringLiteral("...") : value;
}

QString lastValue(const QCommandLineParser& parser, const QCommandLineOption& option) {
    // Ask only after isSet: the list is empty for an option that was not given, and an empty list
    // has no last element. Taking the last is what lets a repeated option override itself.
    return parser.values(option).constLast();
}

/** A template file's text as the template editor holds it. */
QString readTemplateText(const QString& templateFile) {
    try {
        // Errors are rethrown as AppError with the file's name in front. A FileError with a code
        // is explained from that code; one without keeps its own message.
        return TextFileReader::readWholeText(templateFile);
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

// Works in three steps: the loop splits the words into --replace pairs and the rest, the parser
// reads the rest, and the values are then copied into args with their checks. Several checks look
// at fields filled earlier, such as outDir and maxBytes, so the order of the blocks matters.
// Whatever is wrong is thrown as UsageError.
GenArguments parseGenArguments(const QStringList& arguments) {
    // QCommandLineParser takes one value per option: the --replace pairs are taken out first.
    const OptionRow& pairsRow = pairsSwitch();
    const QString replaceOption = pairsRow.switchOn();
    const QStringList takeValues = valueOptions();
    QStringList rest;
    std::vector<ReplaceRow> pairs;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // The first word is the program's name, which the parser expects to find in front. After
        // "--" the words are no options any more, so a --replace there is passed on as an ordinary
        // argument.
        if (i == 0 || optionsEnded) {
            rest << arg;
            continue;
        }
        if (arg == replaceOption) {
            // Both words must exist: with --replace at index 1, the list needs at least four
            // entries, the last two being indexes 2 and 3.
            if (i + 2 >= arguments.size())
                throw UsageError(QStringLiteral("--replace needs two arguments: FIND REPLACE"));
            // The two words are taken unread, so either of them may itself be "--" or "--replace".
            pairs.push_back(ReplaceRow{true, arguments.at(i + 1), arguments.at(i + 2)});
            // Together with the loop's own step this moves past the switch and both of its words.
            i += 2;
            continue;
        }
        // An option that takes a value pulls the next word along unexamined. In "-o --replace" the
        // second word is thus a file name, and in "-o --" it does not end the options.
        rest << arg;
        if (arg == QLatin1String("--"))
            optionsEnded = true;
        else if (takeValues.contains(arg) && i + 1 < arguments.size())
            rest << arguments.at(++i);
    }

    Parser p;
    QCommandLineParser& parser = p.parser;
    // The parser takes the first entry as the program's name and needs one even for an empty list.
    if (rest.isEmpty())
        rest << QStringLiteral("quelbrix-gen");
    // parse() only reports failure; process() would print the message and end the program itself.
    if (!parser.parse(rest))
        throw UsageError(parser.errorText());
    const Parser::RowOptions& pairsOptions = p.optionsOf(pairsRow);
    if (parser.isSet(pairsOptions.on)) // only "--replace=..." reaches the parser
        throw UsageError(QStringLiteral("--replace needs two arguments: FIND REPLACE"));

    GenArguments args;
    // Just noted here: the checks below still run, so a contradictory command line is refused even
    // when it asks for help.
    args.help = parser.isSet(p.help);
    args.version = parser.isSet(p.version);
    // An empty name names no file: it is not a stream or "the default" either.
    const auto fileName = [](const QString& name, const char* what) {
        // An empty string in args stands for "not given" in the tests that follow, so an empty
        // name that got through would silently count as no option at all.
        if (name.isEmpty())
            throw UsageError(
                QStringLiteral("%1 takes a file name, not \"\"").arg(QLatin1String(what)));
        return name;
    };
    if (parser.isSet(p.output))
        args.output = fileName(lastValue(parser, p.output), "-o/--output");
    if (parser.isSet(p.outDir))
        args.outDir = fileName(lastValue(parser, p.outDir), "--out-dir");
    if (parser.isSet(p.fileName)) {
        // Not passed through the fileName check, because the value is a template and the message
        // should say so.
        args.fileName = lastValue(parser, p.fileName);
        if (args.fileName.isEmpty())
            throw UsageError(QStringLiteral("--file-name takes a template, not \"\""));
    }
    if (parser.isSet(p.maxBytes)) {
        const QString value = lastValue(parser, p.maxBytes);
        // Zero is refused by parseByteSize, which is why the tests for maxBytes > 0 further down
        // can stand for "the option was given".
        const std::optional<qint64> bytes = parseByteSize(value);
        if (!bytes)
            throw UsageError(
                QStringLiteral("--max-bytes takes a size (100, 64k, 100M, 1G), not \"%1\"")
                    .arg(value));
        args.maxBytes = *bytes;
    }
    if (!args.outDir.isEmpty() && !args.output.isEmpty())
        throw UsageError(QStringLiteral("--out-dir and -o/--output exclude each other"));
    // Comparing the two tests for emptiness catches exactly the cases where one of the pair is
    // given without the other.
    if (args.outDir.isEmpty() != args.fileName.isEmpty())
        throw UsageError(QStringLiteral("--out-dir and --file-name go together"));
    if (parser.isSet(p.options))
        args.optionsFile = fileName(lastValue(parser, p.options), "--options");
    if (parser.isSet(p.templ))
        args.templateFile = fileName(lastValue(parser, p.templ), "--template");
    if (parser.isSet(p.job))
        args.job = fileName(lastValue(parser, p.job), "--job");
    // An empty sheet name is accepted and acts like none: resolveGenJob copies the sheet only when
    // it is not empty.
    if (parser.isSet(p.sheet))
        args.sheet = lastValue(parser, p.sheet);
    if (parser.isSet(p.saveJob))
        args.saveJob = fileName(lastValue(parser, p.saveJob), "--save-job");
    if (parser.isSet(p.sqlTemplate)) {
        const QString kind = lastValue(parser, p.sqlTemplate);
        // No value here means the name is unknown. Later the same empty state means that no
        // statement was asked for, so it must not survive a given --sql-template.
        args.sqlTemplate = sqlStatementOf(kind);
        if (!args.sqlTemplate)
            throw UsageError(QStringLiteral("--sql-template takes %1, not \"%2\"")
                                 .arg(sqlStatementNames().join(QStringLiteral(", ")), shown(kind)));
        // Relies on outDir and maxBytes having been read above.
        if (!args.outDir.isEmpty() || args.maxBytes > 0)
            throw UsageError(
                QStringLiteral("--sql-template writes to standard output, -o FILE or --save-job "
                               "FILE, without --out-dir or --max-bytes"));
    }
    if (parser.isSet(p.key)) {
        // Splitting "ID, ,NAME" gives the keys "ID" and "NAME": blanks around a name are trimmed
        // and empty pieces dropped. A value of commas alone leaves the list empty without an
        // error.
        for (const QString& key : lastValue(parser, p.key).split(u','))
            if (!key.trimmed().isEmpty())
                args.keys << key.trimmed();
    }
    if (parser.isSet(p.table)) {
        args.table = lastValue(parser, p.table);
        if (args.table.isEmpty())
            throw UsageError(QStringLiteral("--table takes a name, not an empty one"));
    }
    // Must follow the reading of --sql-template, whose result it tests.
    if ((parser.isSet(p.key) || parser.isSet(p.table)) && !args.sqlTemplate)
        throw UsageError(QStringLiteral("--key and --table go with --sql-template"));
    if (parser.isSet(p.profile) || parser.isSet(p.profileJson)) {
        // JSON wins when both profile switches are given, whatever their order.
        args.profile =
            parser.isSet(p.profileJson) ? GenArguments::Profile::Json : GenArguments::Profile::Text;
        // Also needs saveJob, so this block has to stay after the one that reads --save-job.
        if (!args.outDir.isEmpty() || args.maxBytes > 0 || !args.saveJob.isEmpty())
            throw UsageError(QStringLiteral("--profile writes to standard output or -o FILE, "
                                            "without --out-dir, --max-bytes or --save-job"));
    }

    // Only the last value counts, so only that one is checked; a wrong value is a wrong command
    // line, not a failed run.
    for (const Parser::RowOptions& options : p.rows) {
        const OptionRow& row = *options.row;
        if (row.switchKind != SwitchKind::Value || !parser.isSet(options.on))
            continue;
        const QString value = lastValue(parser, options.on);
        // A scratch object that only serves to try the value. The settings it will really change
        // are not known yet; applyArguments sets it on them later.
        RunSettings checked;
        if (!row.setValue(checked, value))
            throw UsageError(QStringLiteral("%1 takes %2, not \"%3\"")
                                 .arg(row.switchOn(), row.takes, shown(value)));
        // Keeps the text and the row, not a parsed value, so that it can be applied to whichever
        // settings the run starts from.
        args.settings.push_back(SwitchSetting{&row, true, value});
    }
    args.defaults = parser.isSet(p.defaults);
    if (args.defaults && parser.isSet(p.options))
        throw UsageError(QStringLiteral("--defaults and --options exclude each other"));
    // A job holds all the settings: the window's files have no part in its run.
    if (!args.job.isEmpty() && args.defaults)
        throw UsageError(QStringLiteral("--job and --defaults exclude each other"));
    if (!args.job.isEmpty() && parser.isSet(p.options))
        throw UsageError(QStringLiteral("--job and --options exclude each other"));

    // The names come in the order given, so a later switch overrides an earlier one.
    const QStringList given = parser.optionNames();
    // For "--no-x --x" the scan ends with true, for the reverse with false. The typed order
    // decides only between a switch and its own twin: in args.settings the on-off switches follow
    // the value switches, each group in the table's order.
    for (const Parser::RowOptions& options : p.rows) {
        if (options.row->switchKind != SwitchKind::OnOff)
            continue;
        const QString on = options.on.names().constFirst();
        const QString off = options.off->names().constFirst();
        // Stays empty when neither switch was given, and then nothing is recorded, so the value
        // from the job or the saved settings remains. A plain bool would turn "not given" into
        // "off".
        std::optional<bool> last;
        for (const QString& name : given) {
            if (name == on)
                last = true;
            else if (name == off)
                last = false;
        }
        if (last)
            args.settings.push_back(SwitchSetting{options.row, *last, QString()});
    }

    // Read through off without a test, so the pairs row must keep its helpOff text.
    const bool noPairs = parser.isSet(*pairsOptions.off);
    if (noPairs && !pairs.empty())
        throw UsageError(QStringLiteral("--replace and --no-replace exclude each other"));
    // The limit follows the size of the rows array in ExpansionOptions, but the word "three" here
    // and "three times" in Description are plain text and must be changed with it.
    if (pairs.size() > MaxReplaceRows)
        throw UsageError(QStringLiteral("at most three --replace pairs"));
    // Three outcomes: without either switch replaceRows stays unset and the saved rows are kept;
    // with --no-replace it is set to an empty list; with pairs it holds them in the order typed.
    if (noPairs || !pairs.empty())
        args.replaceRows = std::move(pairs);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        throw UsageError(QStringLiteral("only one CSV file, not %1").arg(positional.size()));
    // An empty word is refused, while "-" passes as it is and is later recognized as standard
    // input.
    if (!positional.isEmpty())
        args.input = fileName(positional.constFirst(), "CSV-FILE");
    return args;
}

// Reads a positive size with an optional 1024-based suffix in either case: "64k" gives 64 shifted
// left by 10, which is 65536. Anything else yields no value, including zero, negative numbers and
// a suffix without digits.
std::optional<qint64> parseByteSize(const QString& text) {
    QString digits = text.trimmed();
    int shift = 0;
    if (!digits.isEmpty()) {
        switch (digits.back().toLower().unicode()) {
        case 'k':
            shift = 10;
            break;
        case 'm':
            shift = 20;
            break;
        case 'g':
            shift = 30;
            break;
        default:
            break;
        }
        // Only a known suffix is cut off. Another letter stays in the text, so "5x" fails in the
        // conversion.
        if (shift)
            digits.chop(1);
    }
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    // The limit is shifted down before the number is shifted up, as an overflow could not be
    // recognized afterwards. With "G" the largest number accepted is 8589934591.
    if (!ok || number <= 0 || number > (std::numeric_limits<qint64>::max() >> shift))
        return std::nullopt;
    return number << shift;
}

QString genHelpText(const QString& programFile) {
    Parser p;
    QString text = p.parser.helpText();
    // The parser names the program by the path it was started with.
    const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
    // Everything before the first line break is exchanged for a fixed usage line, and the break
    // itself is kept. The arg() call binds to the last literal alone, so percent signs in the
    // parser's text are not touched.
    return QStringLiteral("Usage: quelbrix-gen [options] [CSV-FILE]") + text.mid(firstLineEnd) +
           QStringLiteral("\nWithout --job, the window's files:\nSettings are read from: %1\nThe "
                          "template is read from: %2\nWith --job FILE, the job file's settings "
                          "and template; the window's files are not read.\n")
               .arg(windowSettingsFile(programFile, QStringLiteral(".ini")),
                    windowSettingsFile(programFile, QStringLiteral(".tpl")));
}

// Works on its own copy of the settings. The switches are applied in the order parseGenArguments
// stored them; the replace rows are passed on only when replaceRows is set, even if the list in it
// is empty.
RunSettings applyArguments(RunSettings settings, const GenArguments& args) {
    for (const SwitchSetting& given : args.settings)
        applySwitch(settings, given);
    if (args.replaceRows)
        pairsSwitch().setPairs(settings, *args.replaceRows);
    return settings;
}

QString windowSettingsFile(const QString& programFile, const QString& extension) {
    // The path in the program's folder is the starting point; SettingsPlace turns it into the file
    // for the extension. Settings and template both come through here and so follow the same rule.
    return SettingsPlace(QFileInfo(programFile).absolutePath() + QStringLiteral("/Quelbrix"))
        .file(extension);
}

QString withFileName(const QString& name, const QString& message) {
    return name + QStringLiteral(": ") + message;
}

// Starts from one source of settings: the job file, the defaults, or an options file, which is the
// window's unless --options names another. The command line's switches are laid over that, then
// the template is read, and last the records, output and sheet given by the user replace the
// job's. An empty templateFile means along the way that no template file is to be read.
Job resolveGenJob(const GenArguments& args, const QString& programFile) {
    Job job;
    QString templateFile = args.templateFile;
    // A profile reads the template only for how it reads the columns: it may have none.
    const bool needsTemplate = args.profile == GenArguments::Profile::None && !args.sqlTemplate;
    if (!args.job.isEmpty()) {
        // Brings the job's own template along, if it has one. As templateFile stays empty without
        // --template, the reading further down is then skipped and that template is kept.
        job = readJob(args.job);
        if (templateFile.isEmpty() && !job.hasTemplate && needsTemplate)
            throw AppError(QStringLiteral("No template: the job %1 has none; give one with "
                                          "--template FILE")
                               .arg(args.job));
    } else if (args.defaults) {
        // A new window's settings.
        if (templateFile.isEmpty() && needsTemplate)
            throw AppError(QStringLiteral("No template: --defaults reads none of the window's; "
                                          "give one with --template FILE"));
    } else {
        // A file the user named must exist. The window's own may be missing, as before its first
        // use, and that is not an error.
        const bool ownOptions = !args.optionsFile.isEmpty();
        const QString optionsFile =
            ownOptions ? args.optionsFile : windowSettingsFile(programFile, QStringLiteral(".ini"));
        // Opened once, so a FIFO or a process substitution gives its text to the one reader.
        const OptionsFile options(optionsFile);
        // Tested before the missing case, so a file that is there but cannot be read is reported
        // with its own reason.
        if (!options.readError().isEmpty())
            throw AppError(withFileName(optionsFile, options.readError()));
        if (ownOptions && options.missing())
            throw AppError(withFileName(optionsFile, fileErrorMessage(ENOENT, optionsFile)));
        job.settings = readRunSettings(options);
        // The window's template is looked for only when --template gave none, so saved settings
        // can be combined with another template.
        if (templateFile.isEmpty()) {
            templateFile = windowSettingsFile(programFile, QStringLiteral(".tpl"));
            // The window saves its template after a run and when it closes: without one it was
            // never used here.
            if (!QFileInfo::exists(templateFile)) {
                // Only a run that produces code stops here. For a profile or a statement template
                // the name is cleared below, so the later step does not try to open a file that is
                // not there.
                if (needsTemplate)
                    throw AppError(QStringLiteral("No template: none saved by the window (%1); "
                                                  "give one with --template FILE")
                                       .arg(templateFile));
                templateFile.clear();
            }
        }
    }
    // Applied after all three branches, so a switch overrides a job, the defaults and an options
    // file alike.
    job.settings = applyArguments(job.settings, args);
    // Lookup files are named relative to the job, else to the template file given, else to the
    // working folder (as the window's own saved template is).
    if (!args.job.isEmpty())
        job.settings.expansion.lookupFolder = QFileInfo(args.job).absolutePath();
    else if (!args.templateFile.isEmpty())
        job.settings.expansion.lookupFolder = QFileInfo(args.templateFile).absolutePath();
    // A template given by --template takes the place of the job's, along with the file name and
    // first line kept for it.
    if (!templateFile.isEmpty()) {
        job.templateText = readTemplateText(templateFile);
        job.templateFile = templateFile;
        // The text is now a file of its own and is counted from its first line, whatever was set
        // for a job's template before.
        job.templateFirstLine = 1;
        // A template file's last line break mostly just ends its last line, as in a job file:
        // dropped where the run's template stays the same, so a job made from the file does
        // not end with an empty line.
        if (job.templateText.endsWith(u'\n') &&
            templateText(splitEditorLines(job.templateText.chopped(1))) ==
                templateText(splitEditorLines(job.templateText)))
            job.templateText.chop(1);
        job.hasTemplate = true;
    }
    // An empty field means the option was not given and leaves the job's value. A "-" is not
    // empty, so it does replace a file named in the job.
    if (!args.input.isEmpty())
        job.records = args.input;
    if (!args.output.isEmpty())
        job.output = args.output;
    if (!args.sheet.isEmpty())
        job.sheet = args.sheet;
    return job;
}

RunSettings runSettingsOf(const Job& job) {
    // The prefix and suffix are checked on the final settings, since an empty one can come from a
    // file as well as from a switch.
    const RunSettings settings = jobRunSettings(job);
    checkPrefixSuffix(settings);
    return settings;
}

// Both steps in one, for a caller that needs the settings but not the Job.
RunSettings resolveJob(const GenArguments& args, const QString& programFile) {
    return runSettingsOf(resolveGenJob(args, programFile));
}

// Prepares the file names for a job that may be stored in another folder. In the folder /data the
// name "rows.csv" becomes "/data/rows.csv"; left relative, it would later be looked for beside the
// job file. The caller's Job stays unchanged, as this works on a copy.
Job jobToSave(Job job) {
    for (QString* file : {&job.records, &job.output}) {
        // A standard stream has no name to store, so the field is emptied, which says that the job
        // names no file.
        if (*file == QLatin1String("-"))
            file->clear();
        else if (!file->isEmpty())
            // QDir's string work keeps a name's bytes that are not UTF-8; QFileInfo would not.
            *file = QDir::current().absoluteFilePath(*file);
    }
    return job;
}

// Lists what the run reads, each entry with its role and name. The files are not opened or looked
// up here, so the window's template and settings are listed even when they do not exist.
std::vector<RunInput> genRunInputs(const GenArguments& args, const Job& job,
                                   const QString& programFile) {
    std::vector<RunInput> inputs;
    const QString records = QStringLiteral("records");
    // Standard input has no path; its entry carries a name for display and the descriptor instead.
    if (job.records.isEmpty() || job.records == QLatin1String("-"))
        inputs.push_back({records, QStringLiteral("standard input"), STDIN_FILENO});
    else
        inputs.push_back({records, job.records});
    // As resolveGenJob finds them.
    const bool windowFiles = args.job.isEmpty() && !args.defaults;
    const QString templateRole = QStringLiteral("template");
    // With a job or --defaults and no --template there is no entry here: the template then lies in
    // the job, or there is none.
    if (!args.templateFile.isEmpty())
        inputs.push_back({templateRole, args.templateFile});
    else if (windowFiles)
        inputs.push_back({templateRole, windowSettingsFile(programFile, QStringLiteral(".tpl"))});
    if (!args.job.isEmpty())
        inputs.push_back({QStringLiteral("job"), args.job});
    // The window's settings file counts only without a job and without --defaults. With --options
    // it is replaced by the named file, while the window's template may still be in use.
    if (!args.optionsFile.isEmpty())
        inputs.push_back({QStringLiteral("options file"), args.optionsFile});
    else if (windowFiles)
        inputs.push_back({QStringLiteral("options file"),
                          windowSettingsFile(programFile, QStringLiteral(".ini"))});
    return inputs;
}

// Tests the sources in the order resolveGenJob does, and gives the file's name without its folder.
QString settingsSource(const GenArguments& args) {
    // Short, for a line that must fit a terminal: --help names the window's files in full.
    if (!args.job.isEmpty())
        return QStringLiteral("job ") + QFileInfo(args.job).fileName();
    if (args.defaults)
        return QStringLiteral("defaults");
    if (!args.optionsFile.isEmpty())
        return QStringLiteral("options ") + QFileInfo(args.optionsFile).fileName();
    return QStringLiteral("window's settings");
}
