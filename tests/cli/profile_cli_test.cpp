// SPDX-License-Identifier: MIT
// quelbrix-gen --profile and --sql-template as a user runs them: where they write, what they
// refuse.

#include "gen_process.h"

#include "core/temp_dir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Two tests run the generator on one small table and look at its exit code, standard output and
// standard error. The first compares a whole profile as text, then reads the JSON form back from a
// file. The second walks through a list of bad requests and checks that each is refused with its
// own message and no output. Both write the same records into a fresh TempDir, so the second can
// show at its end that the input file is unchanged.
const QByteArray Records = "ID;ZIP;NOTE\n1;85419;a\tb\n2;09917;\n";

TEST(ProfileCliTest, TheProfileGoesToStandardOutputOrAFile) {
    TempDir dir;
    const QString csv = dir.write(QStringLiteral("r.csv"), Records);
    const GenResult text = RunGen({"--defaults", "--separator", ";", "--profile", csv});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    // ZIP is text since 09917 would lose its leading zero as an integer. The tab in NOTE counts as
    // one character, hence longest 3, but is printed as a backslash and a t. The second record's
    // empty NOTE gives "yes".
    EXPECT_EQ(text.out, "2 records, 3 columns\n"
                        "column  type     longest  empty  samples\n"
                        "ID      integer  1        no     1 | 2\n"
                        "ZIP     text     5        no     85419 | 09917\n"
                        "NOTE    text     3        yes    a\\tb\n");
    // From standard input, as JSON, into a file.
    const QString out = dir.path(QStringLiteral("p.json"));
    const GenResult json =
        RunGen({"--defaults", "--separator", ";", "--profile-json", "-o", out}, Records);
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonObject profile =
        QJsonDocument::fromJson(dir.read(QStringLiteral("p.json"))).object();
    EXPECT_EQ(profile["records"].toInt(), 2);
    const QJsonObject zip = profile["columns"].toArray()[1].toObject();
    EXPECT_EQ(zip["name"].toString(), "ZIP");
    EXPECT_EQ(zip["type"].toString(), "text");
    EXPECT_EQ(zip["nullable"].toBool(), false);
}

TEST(ProfileCliTest, WrongRequestsAreRefusedBeforeAnythingIsRead) {
    TempDir dir;
    const QString csv = dir.write(QStringLiteral("r.csv"), Records);
    // Exit code 2 goes with option values or combinations that are wrong in themselves, 1 with
    // faults in the key columns or the output file.
    const struct {
        QStringList args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"--sql-template", "merge", csv},
         2,
         "--sql-template takes create-table, insert, "
         "insert-multi, upsert, update, delete, not \"merge\""},
        {{"--sql-template", "insert", "--dialect", "db2", csv}, 2, "--dialect takes standard"},
        {{"--key", "ID", csv}, 2, "--key and --table go with --sql-template"},
        {{"--profile", "--out-dir", dir.path(QStringLiteral("o")), "--file-name", "x", csv},
         2,
         "--profile writes to standard output or -o FILE"},
        {{"--sql-template", "upsert", csv}, 1, "The statement upsert needs key columns"},
        {{"--sql-template", "insert", "--key", "NOPE", csv},
         1,
         "The key column \"NOPE\" is none of the table's columns (ID, ZIP, NOTE)"},
        {{"--profile", "-o", csv, csv}, 1, "r.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const GenResult gen = RunGen(QStringList{"--defaults", "--separator", ";"} + c.args);
        EXPECT_EQ(gen.exitCode, c.exitCode);
        // Only a part of the message is compared, so the text around it may change.
        EXPECT_NE(gen.err.indexOf(c.message), -1) << gen.err.toStdString();
        EXPECT_TRUE(gen.out.isEmpty());
    }
    // The last case names the input itself as the output file.
    EXPECT_EQ(dir.read(QStringLiteral("r.csv")), Records); // never written over
}

} // namespace
