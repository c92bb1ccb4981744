// SPDX-License-Identifier: MIT
// Records in groups through quelbrix-gen: the window's saved settings, the flags over them, and
// the JSON example read by a JSON parser.

#include "gen_process.h"
#include "test_files.h"

#include "core/temp_dir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Runs quelbrix-gen on small files in a temporary folder to check how records are split into
// groups, then parses the products.json example. In the first test each run reads a saved options
// file; flags then replace some of its settings, and a size of -1 is tried as a flag and as a
// saved value. The second test starts no program.
TEST(GenGroupsTest, SavedSettingsFlagsOverThemAndABadSize) {
    TempDir dir;
    const QString ini =
        dir.write(QStringLiteral("q.ini"), "[Options_Edit]\r\nEditBetweenRecords=\\,\\\r\n"
                                           "EditAfterLast=\\;\\n\\\r\nEditGroupHeader=\\V\\\r\n"
                                           "EditGroupSize=\\2\\\r\n[Options_Checkbox]\r\n"
                                           "CheckBoxTemplateComment=0\r\n");
    const QString tpl = dir.write(QStringLiteral("t.tpl"), "(@@A@@)");
    const QString csv = dir.write(QStringLiteral("in.csv"), "A\r\n1\r\n2\r\n3\r\n");
    const QStringList base{"--options", ini, "--template", tpl};

    GenResult r = RunGen(base + QStringList{csv});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Groups of 2 over 3 records leave a short second group. (2) ends its group, so it takes the
    // saved ";" and line break instead of the comma; the line's own end after that gives the blank
    // line.
    EXPECT_EQ(r.out, QByteArray("V\r\n(1),\r\n(2);\r\n\r\nV\r\n(3);\r\n\r\n"));

    r = RunGen(base + QStringList{"--group-size", "0", "--after-last", "", "--group-footer", "\\t]",
                                  "--between", "-,", csv});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Size 0 keeps all three records in one group. The header V still comes from the saved file,
    // while the empty --after-last counts as given and removes the saved ";".
    EXPECT_EQ(r.out, QByteArray("V\r\n(1)-,\r\n(2)-,\r\n(3)\r\n\t]\r\n"));

    // A bad size on the command line is a wrong command line; saved, an error of the run.
    const QString out = dir.path(QStringLiteral("out.txt"));
    r = RunGen(base + QStringList{"--group-size", "-1", "-o", out, csv});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.startsWith("quelbrix-gen: --group-size takes a whole number of 0 or more, "
                                 "not \"-1\"\nUsage: "))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
    const QString bad =
        dir.write(QStringLiteral("bad.ini"), "[Options_Edit]\r\nEditGroupSize=\\-1\\\r\n");
    r = RunGen({"--options", bad, "--template", tpl, "-o", out, csv});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, QByteArray("quelbrix-gen: Error: records per group must be a whole number "
                                "of 0 or more (0: all in one group), not \"-1\"\n"));
    // Both failing runs share this path, so neither may create it.
    EXPECT_FALSE(QFile::exists(out));
}

TEST(GenGroupsTest, TheJsonExampleIsOneArrayOfTheProducts) {
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(bytesOf(examplePath("products.json")), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_TRUE(doc.isArray());
    const QJsonArray products = doc.array();
    ASSERT_EQ(products.size(), 4);
    EXPECT_EQ(products[0].toObject().value(QLatin1String("name")),
              QJsonValue(QStringLiteral("Desk lamp, brass")));
    EXPECT_EQ(products[2].toObject().value(QLatin1String("name")),
              QJsonValue(QStringLiteral("Cable \"USB-C\" 2 m")));
    // toInt gives -1 when "stock" is absent or not a number, so only a real 0 passes.
    EXPECT_EQ(products[3].toObject().value(QLatin1String("stock")).toInt(-1), 0);
}

} // namespace
