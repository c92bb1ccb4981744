// SPDX-License-Identifier: MIT
// The faults of loops, comparisons, else, computed values, lookups, --where and --group-by:
// each is worded by the run's messages (so that caption files translate it) and named where
// it is.

#include "codegen/generation_run.h"
#include "codegen/lookup_filter.h"
#include "codegen/messages.h"
#include "core/app_error.h"
#include "core/editor_lines.h"

#include "codegen/run_helpers.h"
#include "core/temp_dir.h"
#include "qstring_printer.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Feeds runs with faulty templates, conditions, group settings and file names, and checks how each
// fault is worded and where it is placed. A table row pairs such an input with a pointer to the
// RunMessages member expected to word it. The first two tests send their settings through
// faultOf(), which runs them over the same small input and returns the error's text and its place
// in the template. The last test writes real files through runInto(), because a file name template
// matters only there.
struct Fault {
    const char* label;
    QString RunMessages::*text; // the message that words it
    const char* templ;
    // The defaults leave the condition and the grouping empty, so a row that ends after its
    // template tests the template alone.
    const char* where = "";
    const char* groupBy = "";
    const char* groupHeader = "";
    bool noHeader = false;
};

// CC holds DE, which is a key in cc.csv, while Name holds Ann, which is not. The lookup rows rely
// on both: one needs a value without an entry, the others must fail for a different reason.
const char* const Records = "ID;Name;CC\r\n1;Ann;DE\r\n";

/** The run's message, or "" when it ran; its fault's place in the template, -1 for none. */
QString faultOf(const RunSettings& s, const RunMessages& messages, qsizetype* at = nullptr) {
    EditorLines input(splitEditorLines(QString::fromUtf8(Records)));
    TextCodeSink sink(OutputBefore::Empty);
    GenerationResult result;
    // Reset before the run, so that an error without a place, or no error at all, does not leave
    // the caller with an older position.
    if (at)
        *at = -1;
    try {
        runGeneration(s, input, sink, result, messages);
    } catch (const TemplateRunError& e) {
        // This handler stands before the one for AppError because the first match wins, and the
        // general one does not store the place.
        if (at)
            *at = e.at;
        return e.message();
    } catch (const AppError& e) {
        return e.message();
    }
    return QString();
}

TEST(TemplateFaultsTest, EachFaultIsWordedByItsRunMessage) {
    TempDir dir;
    dir.write(QStringLiteral("cc.csv"), "Code;Name\r\nDE;Germany\r\n");
    dir.write(QStringLiteral("empty.csv"), "");
    {
        // Larger than a lookup file may be, without writing it: only its size is looked at.
        QFile big(dir.path(QStringLiteral("big.csv")));
        // The block around this file ends its life before the runs start; its destructor closes
        // it.
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(LookupFileLimit + 1));
    }
    const Fault faults[] = {
        {"unknown operator", &RunMessages::unknownOperator, "@@?Name==x@@a@@/Name@@"},
        {"malformed list", &RunMessages::badList, "@@?Name in(a@@a@@/Name@@"},
        {"bad regular expression", &RunMessages::badExpression, "@@?Name~(@@a@@/Name@@"},
        {"else without its piece", &RunMessages::misplacedElse, "@@:Name@@"},
        {"second else", &RunMessages::misplacedElse, "@@?Name@@a@@:Name@@b@@:Name@@c@@/Name@@"},
        {"nested loop", &RunMessages::nestedLoop, "@@*@@@@*@@@@/*@@@@/*@@"},
        {"loop puts in a mark's character", &RunMessages::loopText, "@@*|sep(@)@@@@/*@@"},
        {"loop without a header", &RunMessages::loopNoHeader, "@@*@@@@/*@@", "", "", "", true},
        {"unknown field in a loop's list", &RunMessages::notAvailable, "@@*|except(Nam)@@@@/*@@"},
        {"a close field's name", &RunMessages::didYouMean, "@@*|only(Nam)@@@@/*@@"},
        {"the header's fields", &RunMessages::headerFields, "@@?Nmae=x@@a@@/Nmae@@"},
        {"unknown filter after #record", &RunMessages::unknownFilter, "@@#record|bogus@@"},
        {"bad lookup arguments", &RunMessages::unknownFilter, "@@CC|lookup(cc.csv)@@"},
        {"a value that is no key", &RunMessages::notALookupKey,
         "@@Name|lookup(cc.csv,Code,Name)@@"},
        {"#now through a wrong date format", &RunMessages::dateNotInFormat,
         "@@#now|date(dd.MM.yyyy,yyyy)@@"},
        {"lookup file missing", &RunMessages::lookupNoFile, "@@CC|lookup(none.csv,Code,Name)@@"},
        {"lookup file too large", &RunMessages::lookupTooLarge, "@@CC|lookup(big.csv,Code,Name)@@"},
        {"lookup file without the field", &RunMessages::lookupNoField,
         "@@?CC|lookup(cc.csv,Code,Capital)=x@@a@@/CC@@"},
        {"lookup file empty", &RunMessages::lookupEmpty,
         "@@*|only(CC)@@@@.value|lookup(empty.csv,Code,Name)@@@@/*@@"},
        {"bad condition of the records to take", &RunMessages::whereFault, "@@ID@@", "Nmae=1"},
        {"its fault worded as a template's", &RunMessages::unknownOperator, "@@ID@@", "Name==1"},
        {"group by an unknown field", &RunMessages::groupByField, "@@ID@@", "", "Nmae"},
        {"group header with an unknown field", &RunMessages::groupText, "@@ID@@", "", "Name",
         "@@Nmae@@"},
        {"the template editor's line", &RunMessages::templateLine, "@@*|butnot(ID)@@@@/*@@"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.label);
        RunSettings s = semicolonRun(QString::fromUtf8(f.templ));
        s.expansion.lookupFolder = dir.path(QString());
        s.where = QString::fromUtf8(f.where);
        s.groupBy = QString::fromUtf8(f.groupBy);
        s.groups.header = QString::fromUtf8(f.groupHeader);
        s.noHeader = f.noHeader;
        // The first run uses the default wording and gives the text that the marked run is
        // compared with.
        const QString worded = faultOf(s, RunMessages());
        ASSERT_FALSE(worded.isEmpty());
        // The mark must not occur in the default text, or finding it in the second run would prove
        // nothing.
        EXPECT_FALSE(worded.contains(u'\u00A7')) << worded.toStdString();
        RunMessages marked;
        // Puts the mark before this one message and leaves the others as they are. Its slots stay
        // intact, so the run fills them as usual. The member pointer lets one loop do this for
        // whichever message the row names.
        marked.*f.text = QStringLiteral("\u00A7 ") + marked.*f.text;
        const QString translated = faultOf(s, marked);
        EXPECT_TRUE(translated.contains(QStringLiteral("\u00A7 "))) << translated.toStdString();
        // Without the mark both texts must be equal. Together with the check above, this shows
        // that the named message went into the error and that changing it altered nothing else.
        // For a fault built from several messages, such as the unknown field with its suggestion,
        // the mark may sit in the middle of the text.
        EXPECT_EQ(QString(translated).remove(QStringLiteral("\u00A7 ")), worded);
    }
}

// The fault names the template's file and line, as file messages name theirs, or the editor's
// line; the window selects the placeholder at the fault's place.
TEST(TemplateFaultsTest, ATemplatesFaultNamesItsFileLineAndPlace) {
    const struct {
        const char* line2;
        const char* placeholder;
    } cases[] = {
        {"x @@*@@@@.name@@ @@Nmae|trim@@@@/*@@", "@@Nmae|trim@@"},
        {"x @@*@@@@.value|bogus@@@@/*@@", "@@.value|bogus@@"},
        {"x @@?Nmae=1@@a@@/Nmae@@", "@@?Nmae=1@@"},
        {"x @@?Name~(@@a@@/Name@@", "@@?Name~(@@"},
        {"x @@*@@ @@*@@@@/*@@@@/*@@", "@@*@@"},
        {"x @@:Name@@", "@@:Name@@"},
        {"x @@#record|bogus@@", "@@#record|bogus@@"},
        {"x @@CC|lookup(cc.csv,Code)@@", "@@CC|lookup(cc.csv,Code)@@"},
        {"x @@CC|lookup(none.csv,Code,Name)@@", "@@CC|lookup(none.csv,Code,Name)@@"},
        {"x @@*@@@@.value|lookup(none.csv,Code,Name)@@@@/*@@",
         "@@.value|lookup(none.csv,Code,Name)@@"},
        {"x @@*@@@@?.value|lookup(none.csv,Code,Name)=1@@a@@/.value@@@@/*@@",
         "@@?.value|lookup(none.csv,Code,Name)=1@@"},
    };
    TempDir dir;
    dir.write(QStringLiteral("cc.csv"), "Code;Name\r\nDE;Germany\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line2);
        const QString templ = QStringLiteral("first @@ID@@\r\n") + QString::fromUtf8(c.line2);
        RunSettings s = semicolonRun(templ);
        s.expansion.lookupFolder = dir.path(QString());
        qsizetype at = -1;
        EXPECT_TRUE(
            faultOf(s, RunMessages(), &at).startsWith(QStringLiteral("Template: line 2: ")));
        // The place counts from the start of the whole template. The first line takes 14
        // characters with its line end and "x " takes 2, so "@@:Name@@" is at 16. In the nested
        // loop row "@@*@@" occurs twice, and the last one, at 22, is the inner loop that is at
        // fault.
        EXPECT_EQ(at, templ.lastIndexOf(QString::fromUtf8(c.placeholder)));
        // The file's name contains %d to show that it is not taken for a slot: the line number
        // must come after the name, which stays "50%d.tpl".
        s.templateFile = QStringLiteral("50%d.tpl");
        EXPECT_TRUE(faultOf(s, RunMessages()).startsWith(QStringLiteral("50%d.tpl: line 2: ")));
    }
}

// A file name's lookup reads its file where the template's do, and its fault is the file name
// template's.
TEST(TemplateFaultsTest, AFileNamesLookupIsReadWhereTheTemplatesAre) {
    // The lookup file lies in a folder of its own, apart from the output folder, so it is found
    // only if the file name template uses lookupFolder as well.
    TempDir lookups;
    lookups.write(QStringLiteral("cc.csv"), "Code;Name\r\nDE;Germany\r\n");
    RunSettings s = semicolonRun(QStringLiteral("@@ID@@"));
    s.expansion.lookupFolder = lookups.path(QString());
    s.fileNameTemplate = QStringLiteral("@@CC|lookup(cc.csv,Code,Name)@@.txt");
    const QStringList lines = {QStringLiteral("ID;CC"), QStringLiteral("1;DE")};
    TempDir out;
    EXPECT_EQ(runInto(out.path(QString()), s, lines), 1);
    // The value DE is looked up in cc.csv and gives Germany, so the one record's file is
    // Germany.txt.
    EXPECT_TRUE(QFile::exists(out.path(QStringLiteral("Germany.txt"))));

    s.fileNameTemplate = QStringLiteral("@@CC|lookup(none.csv,Code,Name)@@.txt");
    try {
        runInto(out.path(QString()), s, lines);
        ADD_FAILURE() << "no fault";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Error in the file name template: Error: lookup file none.csv: no "
                           "such file (")))
            << e.message().toStdString();
    }
}

} // namespace
