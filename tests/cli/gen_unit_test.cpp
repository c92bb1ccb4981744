// SPDX-License-Identifier: MIT
// The command line's parts in-process: arguments and resolution.

#include "cli/gen_arguments.h"
#include "core/text_file.h"

#include "core/temp_dir.h"
#include "options/option_cases.h"
#include "qstring_printer.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// ---------------------------------------------------------------- arguments

GenArguments parse(QStringList args) {
    // parseGenArguments expects the program's name first, as in argv. The list is taken by value,
    // so the caller's own stays as it was.
    args.prepend(QStringLiteral("quelbrix-gen"));
    return parseGenArguments(args);
}

/** The settings that the switches of `args` give over `base`. */
RunSettings settingsOf(const QStringList& args, RunSettings base = {}) {
    // `base` plays the part of the saved settings. Switches that are not given leave its fields
    // alone, so a test can choose a base that makes a change visible.
    return applyArguments(std::move(base), parse(args));
}

// Gives a fixed text when nothing is thrown, so a missing error shows up as a plain difference
// between two strings. Other kinds of exception pass through and fail the test.
QString usageErrorOf(const QStringList& args) {
    try {
        parse(args);
    } catch (const UsageError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

TEST(ParseGenArgumentsTest, FilesAndSingleSettings) {
    // Values are given both as a separate argument and after "=", and long and short names are
    // mixed.
    const GenArguments a = parse({"--options", "o.ini", "--template=t.tpl", "-o", "out.sql",
                                  "--separator", "semicolon", "--prefix-suffix", "$",
                                  "--no-comment", "--quote-doubling", "--empty-line", "in.csv"});
    EXPECT_EQ(a.optionsFile, QStringLiteral("o.ini"));
    EXPECT_EQ(a.templateFile, QStringLiteral("t.tpl"));
    EXPECT_EQ(a.output, QStringLiteral("out.sql"));
    EXPECT_EQ(a.input, QStringLiteral("in.csv"));
    // Quote doubling is on by default, so --quote-doubling could not be seen to work over fresh
    // settings; the base has it off.
    RunSettings unticked;
    unticked.expansion.doubleQuotes = false;
    const RunSettings s = applyArguments(unticked, a);
    EXPECT_EQ(s.separator, QChar(u';'));
    EXPECT_EQ(s.prefixSuffix, QStringLiteral("$"));
    EXPECT_EQ(s.templateComment, false);
    EXPECT_EQ(s.expansion.doubleQuotes, true);
    EXPECT_EQ(s.expansion.emptyLineAfter, true);
    // No value means that no replacement switch was given and the saved rows stay. A list that is
    // present but empty, as --no-replace gives, turns them off.
    EXPECT_FALSE(a.replaceRows.has_value());

    const GenArguments none = parse({});
    EXPECT_TRUE(none.input.isEmpty());
    EXPECT_TRUE(none.output.isEmpty());
    EXPECT_TRUE(none.settings.empty());
    EXPECT_FALSE(none.replaceRows);
}

// The test walks the program's own option table, so an option added there without a case fails at
// the ASSERT below.
TEST(ParseGenArgumentsTest, EachSwitchSetsItsOwnField) {
    for (const OptionRow& row : optionTable()) {
        const optioncases::OptionCase* c = optioncases::caseOf(row);
        ASSERT_NE(c, nullptr);
        // A case without arguments has no switch to try here.
        if (c->arguments.isEmpty())
            continue;
        SCOPED_TRACE(c->row);
        // An error is caught for each row, so one bad switch is reported and the remaining rows
        // are still tried.
        try {
            // The names of all changed fields are compared, so a switch that also touched a second
            // field would fail.
            EXPECT_EQ(optioncases::changedFields(settingsOf(c->arguments)),
                      QString::fromUtf8(c->changed));
        } catch (const AppError& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

TEST(ParseGenArgumentsTest, SeparatorNames) {
    // Names count in any case of letters, and a single character stands for itself: "t" is the
    // letter, not TAB. The last value is two bytes in UTF-8 but one character, so it is accepted.
    const std::pair<const char*, char16_t> cases[] = {
        {"tab", u'\t'}, {"TAB", u'\t'}, {"semicolon", u';'}, {"Comma", u','},
        {"|", u'|'},    {"\t", u'\t'},  {"t", u't'},         {"\xC2\xA7", u'\u00A7'},
    };
    for (const auto& [value, sep] : cases)
        EXPECT_EQ(settingsOf({"--separator", QString::fromUtf8(value)}).separator, QChar(sep))
            << value;
}

TEST(ParseGenArgumentsTest, TheLastOfTwinSwitchesCounts) {
    // The opposite of the defaults. Where the expected value is also the default, it starts from
    // here, so that a switch without effect would be noticed.
    RunSettings flipped;
    flipped.templateComment = false;
    flipped.expansion.emptyLineAfter = true;
    EXPECT_EQ(settingsOf({"--comment", "--no-comment"}).templateComment, false);
    EXPECT_EQ(settingsOf({"--no-comment", "--comment"}, flipped).templateComment, true);
    EXPECT_EQ(settingsOf({"--no-empty-line", "--empty-line", "--no-empty-line"}, flipped)
                  .expansion.emptyLineAfter,
              false);
    EXPECT_EQ(settingsOf({"--separator", "tab", "--separator", "comma"}).separator, QChar(u','));
}

TEST(ParseGenArgumentsTest, EscapeEmptyNullAndLineEnds) {
    // --escape is given twice, once in each way of writing it, and the later json counts.
    const GenArguments a =
        parse({"--escape", "html", "--escape=json", "--empty-null", "--line-ends", "lf"});
    const RunSettings as = applyArguments(RunSettings{}, a);
    EXPECT_EQ(as.expansion.escape, ValueEscape::Json);
    EXPECT_EQ(as.expansion.emptyAsNull, true);
    EXPECT_EQ(as.lineEnds, LineEnds::Lf);
    EXPECT_FALSE(a.defaults);
    const GenArguments b = parse({"--empty-null", "--no-empty-null", "--line-ends", "crlf",
                                  "--escape", "none", "--defaults"});
    // Every field starts away from its default, so the switches in `b` must really set it back:
    // "none", "--no-empty-null" and "crlf" are values of their own, not the same as saying
    // nothing.
    RunSettings saved;
    saved.expansion.escape = ValueEscape::Html;
    saved.expansion.emptyAsNull = true;
    saved.lineEnds = LineEnds::Lf;
    const RunSettings bs = applyArguments(saved, b);
    EXPECT_EQ(bs.expansion.escape, ValueEscape::None);
    EXPECT_EQ(bs.expansion.emptyAsNull, false);
    EXPECT_EQ(bs.lineEnds, LineEnds::CrLf);
    EXPECT_TRUE(b.defaults);
}

TEST(ParseGenArgumentsTest, ReplacePairsTakeTheirArgumentsAsTheyAre) {
    // --replace takes the next two arguments whatever they look like. The list splits into a=b and
    // c, then --no-comment and -o, then an empty text and x; in.csv is left over as the input.
    const GenArguments a = parse({"--replace", "a=b", "c", "--replace", "--no-comment", "-o",
                                  "--replace", "", "x", "in.csv"});
    ASSERT_TRUE(a.replaceRows.has_value());
    ASSERT_EQ(a.replaceRows->size(), 3u);
    EXPECT_EQ((*a.replaceRows)[0].find, QStringLiteral("a=b"));
    EXPECT_EQ((*a.replaceRows)[0].replace, QStringLiteral("c"));
    EXPECT_EQ((*a.replaceRows)[1].find, QStringLiteral("--no-comment"));
    EXPECT_EQ((*a.replaceRows)[1].replace, QStringLiteral("-o"));
    EXPECT_EQ((*a.replaceRows)[2].find, QString());
    // An empty search text is accepted here, and the row still counts as switched on.
    EXPECT_TRUE((*a.replaceRows)[2].enabled);
    // No setting was recorded, so the --no-comment inside the second pair was taken as text and
    // not as a switch.
    EXPECT_TRUE(a.settings.empty());
    EXPECT_EQ(a.input, QStringLiteral("in.csv"));

    // A value of another option, or anything after "--", is no --replace.
    const GenArguments v = parse({"--prefix-suffix", "--replace", "-o", "--replace"});
    // The option before it has already claimed "--replace" as its value, so no pair begins there
    // and no arguments are missing.
    EXPECT_EQ(applyArguments(RunSettings{}, v).prefixSuffix, QStringLiteral("--replace"));
    EXPECT_EQ(v.output, QStringLiteral("--replace"));
    EXPECT_FALSE(v.replaceRows.has_value());
    EXPECT_EQ(parse({"--", "--replace"}).input, QStringLiteral("--replace"));
    // After "--" a lone "-" is still passed on as the input's name.
    EXPECT_EQ(parse({"--", "-"}).input, QStringLiteral("-"));

    // The list is present and empty, which applyArguments takes as "no replacements at all".
    const GenArguments off = parse({"--no-replace"});
    ASSERT_TRUE(off.replaceRows.has_value());
    EXPECT_TRUE(off.replaceRows->empty());
}

TEST(ParseGenArgumentsTest, UsageErrors) {
    // Two limits show here. There are three replacement rows, so a fourth --replace is refused. A
    // value of 256 letters is quoted as 255 and three dots. "--replace=x" is refused too, even
    // with another argument behind it, because the pair must be two arguments of its own.
    const std::pair<QStringList, std::string> cases[] = {
        {{"--bogus"}, "Unknown option 'bogus'."},
        {{"a.csv", "b.csv"}, "only one CSV file, not 2"},
        {{"--separator", "ab"},
         "--separator takes tab, semicolon, comma or a single character, not \"ab\""},
        {{"--separator", ""},
         "--separator takes tab, semicolon, comma or a single character, not \"\""},
        {{"--replace", "x"}, "--replace needs two arguments: FIND REPLACE"},
        {{"--replace=x", "y"}, "--replace needs two arguments: FIND REPLACE"},
        {{"--replace", "a", "1", "--replace", "b", "2", "--replace", "c", "3", "--replace", "d",
          "4"},
         "at most three --replace pairs"},
        {{"--no-replace", "--replace", "a", "b"}, "--replace and --no-replace exclude each other"},
        {{"--output"}, "Missing value after '--output'."},
        {{"--escape", "xml"}, "--escape takes none, html, json or c, not \"xml\""},
        {{"--line-ends", "cr"}, "--line-ends takes crlf or lf, not \"cr\""},
        {{"--defaults", "--options", "o.ini"}, "--defaults and --options exclude each other"},
        {{"--group-size", "x1"}, "--group-size takes a whole number of 0 or more, not \"x1\""},
        {{"--group-size", "-1"}, "--group-size takes a whole number of 0 or more, not \"-1\""},
        {{"--prefix-suffix", ""}, "--prefix-suffix takes one character or more, not \"\""},
        {{"-o", ""}, "-o/--output takes a file name, not \"\""},
        {{"--options", ""}, "--options takes a file name, not \"\""},
        {{"--template", ""}, "--template takes a file name, not \"\""},
        {{""}, "CSV-FILE takes a file name, not \"\""},
        {{"--escape", QString(256, QLatin1Char('e'))},
         "--escape takes none, html, json or c, not \"" + std::string(255, 'e') + "...\""},
    };
    for (const auto& [args, message] : cases)
        EXPECT_EQ(usageErrorOf(args), QString::fromStdString(message))
            << args.join(' ').toStdString();

    // Values that are fine.
    for (const char* size : {"0", "12", " 3 ", "99999999999999999999999"})
        EXPECT_EQ(settingsOf({"--group-size", size}).groups.size, QString::fromLatin1(size));
    // One character is enough for the mark; only an empty one is refused.
    EXPECT_EQ(settingsOf({"--prefix-suffix", "#"}).prefixSuffix, QStringLiteral("#"));
}

TEST(ApplyArgumentsTest, ReplacePairsTakeThePlaceOfAllSavedRows) {
    RunSettings saved;
    // Rows 1 and 2 are filled and the pair given below goes to row 0, so rows that wrongly
    // survived would be seen.
    saved.expansion.rows[1] = {true, QStringLiteral("a"), QStringLiteral("b")};
    saved.expansion.rows[2] = {true, QStringLiteral("c"), QStringLiteral("d")};

    const RunSettings one = applyArguments(saved, parse({"--replace", "x", "y"}));
    EXPECT_TRUE(one.expansion.rows[0].enabled);
    EXPECT_EQ(one.expansion.rows[0].find, QStringLiteral("x"));
    EXPECT_EQ(one.expansion.rows[0].replace, QStringLiteral("y"));
    // The other rows are emptied, not only switched off, so no saved search text is left in them.
    for (std::size_t i : {1u, 2u}) {
        EXPECT_FALSE(one.expansion.rows[i].enabled);
        EXPECT_TRUE(one.expansion.rows[i].find.isEmpty());
    }
    const RunSettings none = applyArguments(saved, parse({"--no-replace"}));
    for (const ReplaceRow& row : none.expansion.rows)
        EXPECT_FALSE(row.enabled);
    // With no replacement switch the saved rows stay, and --no-comment changes only the comment.
    const RunSettings untouched = applyArguments(saved, parse({"--no-comment"}));
    EXPECT_EQ(untouched.expansion.rows[2].find, QStringLiteral("c"));
    EXPECT_FALSE(untouched.templateComment);
    EXPECT_TRUE(untouched.expansion.doubleQuotes);
}

// ---------------------------------------------------------------- resolution

QString errorOf(const std::function<void()>& action) {
    // The action covers parsing as well as resolving, as the callers do both in one lambda.
    try {
        action();
    } catch (const AppError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

TEST(ResolveJobTest, TheWindowsFilesBesideTheProgramAndFlagsOverThem) {
    TempDir dir;
    // Nothing is created at this path. resolveJob needs it only to find the folder in which to
    // look for the two files.
    const QString program = dir.path(QStringLiteral("quelbrix-gen"));
    EXPECT_EQ(windowSettingsFile(program, QStringLiteral(".ini")), dir.path("Quelbrix.ini"));
    dir.write(QStringLiteral("Quelbrix.ini"), "[OptionsCombobox]\r\nComboBoxDelimiter=1\r\n"
                                              "[Options_Checkbox]\r\nCheckBoxQuotes=0\r\n");
    // The window saves the editor's lines with CR LF; a final line break is not the template's.
    dir.write(QStringLiteral("Quelbrix.tpl"), "A @@X@@;\r\n\r\nB;\r\n");

    const RunSettings job = resolveJob(parse({"--no-comment"}), program);
    // Only the last line break is dropped. The empty line in the middle belongs to the template
    // and stays.
    EXPECT_EQ(job.templateText, QStringLiteral("A @@X@@;\r\n\r\nB;"));
    EXPECT_EQ(job.separator, QChar(u';'));
    EXPECT_FALSE(job.expansion.doubleQuotes);
    EXPECT_FALSE(job.templateComment);

    // Files given on the command line instead.
    dir.write(QStringLiteral("other.ini"), "[OptionsCombobox]\r\nComboBoxDelimiter=2\r\n");
    dir.write(QStringLiteral("other.tpl"), "x");
    const RunSettings other = resolveJob(
        parse({"--options", dir.path("other.ini"), "--template", dir.path("other.tpl")}), program);
    EXPECT_EQ(other.separator, QChar(u','));
    // The given options file takes the place of the window's file and is not laid over it:
    // Quelbrix.ini switches doubling off, other.ini says nothing about it, and the default holds.
    EXPECT_TRUE(other.expansion.doubleQuotes);
    EXPECT_EQ(other.templateText, QStringLiteral("x"));
}

TEST(ResolveJobTest, DefaultsIgnoreTheWindowsFiles) {
    TempDir dir;
    const QString program = dir.path(QStringLiteral("quelbrix-gen"));
    // Each value here differs from its default, so any that slipped through --defaults would be
    // seen.
    dir.write(QStringLiteral("Quelbrix.ini"),
              "[OptionsCombobox]\r\nComboBoxDelimiter=1\r\nComboBoxEscape=1\r\n"
              "ComboBoxLineEnds=1\r\n[Options_Checkbox]\r\nCheckBoxQuotes=0\r\n"
              "CheckBoxEmptyNull=1\r\n");
    dir.write(QStringLiteral("Quelbrix.tpl"), "saved");
    // First without --defaults, to prove that these files are found and read; otherwise the checks
    // below could pass for the wrong reason.
    const RunSettings saved = resolveJob(parse({}), program);
    EXPECT_EQ(saved.expansion.escape, ValueEscape::Html);
    EXPECT_TRUE(saved.expansion.emptyAsNull);
    EXPECT_EQ(saved.lineEnds, LineEnds::Lf);

    const QString tpl = dir.write(QStringLiteral("t.tpl"), "given");
    const RunSettings job =
        resolveJob(parse({"--defaults", "--template", tpl, "--escape", "c"}), program);
    EXPECT_EQ(job.templateText, QStringLiteral("given"));
    EXPECT_EQ(job.separator, QChar(u'\t'));
    EXPECT_TRUE(job.expansion.doubleQuotes);
    EXPECT_FALSE(job.expansion.emptyAsNull);
    EXPECT_EQ(job.expansion.escape, ValueEscape::C); // the command line still counts
    EXPECT_EQ(job.lineEnds, LineEnds::CrLf);
    // Quelbrix.tpl lies beside the program, but --defaults ignores it too. The message therefore
    // tells the user to name a template instead of saying that none was saved.
    EXPECT_EQ(errorOf([&] { resolveJob(parse({"--defaults"}), program); }),
              QStringLiteral("No template: --defaults reads none of the window's; give one with "
                             "--template FILE"));
}

TEST(ResolveJobTest, TemplateTextAsTheWindowsEditorGivesIt) {
    // CR LF, LF and a lone CR all become CR LF, and one final break is dropped: "a", "b" and two
    // breaks keep the first of them. Bytes that are not valid UTF-8 are read as Windows-1252,
    // where 80 is the euro sign.
    const std::pair<QByteArray, const char*> cases[] = {
        {"", ""},
        {"one", "one"},
        {"a\nb\n", "a\r\nb"},
        {"a\nb\n\n", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb"},
        {"a\rb\r", "a\r\nb"},
        {"a\nc\rd\n", "a\r\nc\r\nd"}, // LF file: the lone CR stays in the line, the editor breaks
        {"\xEF\xBB\xBFZ\xC3\xBC", "Z\xC3\xBC"}, // mark dropped, UTF-8
        {"Z\xFC\x80", "Z\xC3\xBC\xE2\x82\xAC"}, // Windows-1252
        {"x\r\n\x1Ay", "x"},                    // Ctrl-Z ends the text
    };
    TempDir dir;
    for (const auto& [bytes, text] : cases) {
        // Both files are written anew for each case and named on the command line, so nothing
        // beside the program plays a part.
        const RunSettings job = resolveJob(
            parse({"--options", dir.write("e.ini", ""), "--template", dir.write("t.tpl", bytes)}),
            dir.path(QStringLiteral("quelbrix-gen")));
        EXPECT_EQ(job.templateText, QString::fromUtf8(text)) << bytes.toStdString();
    }
}

TEST(ResolveJobTest, Errors) {
    TempDir dir;
    const QString program = dir.path(QStringLiteral("quelbrix-gen"));
    const QString tpl = dir.write(QStringLiteral("t.tpl"), "x");
    // The message gives the full path that was tried, so the user can see where a saved template
    // would have to be.
    EXPECT_EQ(errorOf([&] { resolveJob(parse({}), program); }),
              QStringLiteral("No template: none saved by the window (%1); "
                             "give one with --template FILE")
                  .arg(dir.path(QStringLiteral("Quelbrix.tpl"))));
    EXPECT_EQ(errorOf([&] {
                  resolveJob(parse({"--template", dir.path("none.tpl")}), program);
              }),
              dir.path("none.tpl") + ": File not found");
    EXPECT_EQ(errorOf([&] {
                  resolveJob(parse({"--template", tpl, "--options", dir.path("no.ini")}), program);
              }),
              dir.path("no.ini") + ": File not found");
    // Here the folder itself is missing, which gives another message than a missing file in a
    // folder that exists.
    EXPECT_EQ(errorOf([&] {
                  resolveJob(parse({"--template", tpl, "--options", dir.path("a/b.ini")}), program);
              }),
              dir.path("a/b.ini") + ": Invalid filename");
    const QString noMarks = QStringLiteral("Error: prefix/suffix for field value placeholders must "
                                           "be set!");
    // Given empty on the command line, it is a wrong command line (ParseGenArgumentsTest); saved
    // empty, the window's message.
    dir.write(QStringLiteral("Quelbrix.ini"), "[Options_Edit]\r\nEditPrefixSuffix=\\\\\r\n");
    // The two backslashes enclose nothing, so the saved mark is empty.
    EXPECT_EQ(errorOf([&] { resolveJob(parse({"--template", tpl}), program); }), noMarks);
    // The same saved file with a mark on the command line is accepted, so the check must come
    // after the switches have been applied. Checking the file alone would refuse a run that is
    // complete.
    EXPECT_EQ(errorOf([&] {
                  resolveJob(parse({"--template", tpl, "--prefix-suffix", "@"}), program);
              }),
              QStringLiteral("(no error)"));
}

} // namespace
