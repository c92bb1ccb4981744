// SPDX-License-Identifier: MIT
// quelbrix-gen on templates and conditions with faults of loops, comparisons, else, computed
// values and lookups: each message names the template file and line, nothing is written.
#include "core/temp_dir.h"
#include "gen_process.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(TemplateFaultsCliTest, EachFaultNamesTheTemplateFileAndLine) {
    TempDir dir;
    const QString csv = dir.write(QStringLiteral("in.csv"), "ID;Name;CC\r\n1;Ann;DE\r\n");
    // The templates name this lookup file without a path. Its first line is part of the last
    // case's message (Code, Name) and must hold no Capital for that case to fail.
    dir.write(QStringLiteral("cc.csv"), "Code;Name\r\nDE;Germany\r\n");
    const QString options = dir.write(QStringLiteral("o.ini"), {});
    // All runs share this path. A case that wrongly writes it also makes the later checks for its
    // absence fail, so look at the first failing case.
    const QString out = dir.path(QStringLiteral("out.sql"));
    const struct {
        const char* label;
        const char* line2;
        const char* message; // after "FILE: line 2: "
    } cases[] = {
        {"unknown field inside a loop", "@@*@@@@.name@@ @@Nmae|trim@@@@/*@@",
         "Error: field name within template not available in CSV data: \n Nmae|trim \n (maybe "
         "also caused by wrong CSV separator) The fields of the header: ID, Name, CC."},
        {"unknown field in a loop's list", "@@*|only(Nam)@@@@/*@@",
         "Error: field name within template not available in CSV data: \n Nam \n (maybe "
         "also caused by wrong CSV separator) (did you mean Name?) The fields of the header: ID, "
         "Name, CC."},
        {"unknown field in a comparison", "@@?Nam>1@@a@@/Nam@@",
         "Error: field name within template not available in CSV data: \n ?Nam>1 \n (maybe "
         "also caused by wrong CSV separator) (did you mean Name?) The fields of the header: ID, "
         "Name, CC."},
        {"bad regular expression", "@@?Name~a[@@a@@/Name@@",
         "Error: the regular expression in placeholder @@?Name~a[@@ is not valid: missing "
         "terminating ] for character class (at character 3)"},
        {"nested loop", "@@*@@@@*@@@@/*@@@@/*@@",
         "Error: the loop @@*@@ is inside another loop (a loop cannot hold a loop)"},
        {"else without its piece", "@@:Name@@",
         "Error: @@:Name@@ is no else of an open conditional piece of its field (one else a "
         "piece)"},
        {"unknown filter after #record", "@@#record|zfil(3)@@",
         "Error: unknown filter or wrong arguments in placeholder @@#record|zfil(3)@@ (did you "
         "mean zfill?)"},
        {"bad lookup arguments", "@@CC|lookup(cc.csv,Code,Name,x,y)@@",
         "Error: unknown filter or wrong arguments in placeholder "
         "@@CC|lookup(cc.csv,Code,Name,x,y)@@."},
        {"lookup file without the field",
         "@@*|only(CC)@@@@.value|lookup(cc.csv,Code,Capital)@@@@/*@@",
         "Error: lookup file cc.csv: no field Capital in its first line (Code, Name)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case overwrites the same t.tpl. The valid line above the fault makes sure the
        // message counts lines.
        const QString templ =
            dir.write(QStringLiteral("t.tpl"), QByteArray("-- @@ID@@\r\n") + c.line2 + "\r\n");
        const GenResult r =
            RunGen({"--options", options, "--template", templ, "--separator", ";", "-o", out, csv});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(QString::fromUtf8(r.err), QStringLiteral("quelbrix-gen: ") + templ +
                                                QStringLiteral(": line 2: ") +
                                                QString::fromUtf8(c.message) + u'\n');
        EXPECT_FALSE(QFile::exists(out));
    }

    // A condition of the records to take is no template: the message names the condition.
    const QString templ = dir.write(QStringLiteral("t.tpl"), "@@ID@@\r\n");
    // The list in "CC in(DE" is never closed, while the template and the CSV file are good, so
    // only the condition can stop the run.
    const GenResult r = RunGen({"--options", options, "--template", templ, "--separator", ";",
                                "--where", "CC in(DE", "-o", out, csv});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(r.err),
              QStringLiteral("quelbrix-gen: Error in the condition of the records to take \"CC "
                             "in(DE\": Error: the list in placeholder CC in(DE is malformed "
                             "(write in(A,B,C), the \")\" last)\n"));
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
