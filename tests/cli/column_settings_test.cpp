// SPDX-License-Identifier: MIT
// A job's column lines: the types and keys the user set, kept, read back, and used by a plain
// sql and by the templates made from the columns.

#include "gen_process.h"

#include "core/temp_dir.h"

#include <gtest/gtest.h>

namespace {

const QByteArray Records = "ID;ZIP;PHONE\n1;85419;+4915112345678\n2;09917;\n";

QByteArray job(const QByteArray& columns, const QByteArray& templ) {
    return "quelbrix-job 1\nseparator = semicolon\ncomment = off\nline-ends = lf\n"
           "records = r.csv\n" +
           columns + "template:\n" + templ + "\n";
}

TEST(ColumnSettingsTest, APlainSqlWritesTheTypeSetForItsColumn) {
    TempDir dir;
    dir.write(QStringLiteral("r.csv"), Records);
    const QByteArray templ = "@@ID|sql@@ @@ZIP|sql@@ @@PHONE|sql@@ @@zip|sql(integer)@@";
    // Without a type each value decides: the ZIP 85419 and the phone number go in bare.
    dir.write(QStringLiteral("plain.quelbrix"), job("", templ));
    EXPECT_EQ(RunGen({"--job", dir.path(QStringLiteral("plain.quelbrix"))}).out,
              "1 85419 +4915112345678 85419\n2 '09917' NULL 09917\n");
    dir.write(QStringLiteral("typed.quelbrix"),
              job("column ZIP = text\ncolumn phone = TEXT\ncolumn ID = integer, key\n", templ));
    const GenResult typed = RunGen({"--job", dir.path(QStringLiteral("typed.quelbrix"))});
    // A column's type, its name in any letter case; a filter's own type wins.
    EXPECT_EQ(typed.out, "1 '85419' '+4915112345678' 85419\n2 '09917' NULL 09917\n")
        << typed.err.toStdString();
}

// The data's own NULL: NULL to sql and to empty values as NULL, empty to the profile, and
// itself to everything else.
TEST(ColumnSettingsTest, TheTextThatMeansNullIsNullWhereNullsAreWritten) {
    TempDir dir;
    const QString csv = dir.write(QStringLiteral("n.csv"), "ID;V\n1;\\N\n2;x\n3;\n");
    const QStringList base = {"--defaults",  "--separator", ";",           "--no-comment",
                              "--line-ends", "lf",          "--null-text", "\\N"};
    const QString templ =
        dir.write(QStringLiteral("t.tpl"), "@@V|sql@@ @@V|sql(integer)@@ @@V|upper@@ [@@V@@]");
    const GenResult plain = RunGen(base + QStringList{"--template", templ, csv});
    // The first record whose value is no integer stops the run.
    EXPECT_EQ(plain.out, "NULL NULL \\N [\\N]\n") << plain.err.toStdString();
    const GenResult nulls =
        RunGen(base + QStringList{"--empty-null", "--template", templ, "--where", "ID!=2", csv});
    EXPECT_EQ(nulls.out, "NULL NULL NULL [NULL]\nNULL NULL NULL [NULL]\n")
        << nulls.err.toStdString();
    const GenResult profile = RunGen(base + QStringList{"--profile", csv});
    EXPECT_NE(profile.out.indexOf("V       text     1        yes    x"), -1)
        << profile.out.toStdString();
}

TEST(ColumnSettingsTest, TheLinesAreKeptAndCheckedWhereTheyAreRead) {
    TempDir dir;
    dir.write(QStringLiteral("r.csv"), Records);
    dir.write(QStringLiteral("a.quelbrix"),
              job("column ZIP = text\ncolumn ID = key, integer\ncolumn PHONE = key\n", "x"));
    const QString saved = dir.path(QStringLiteral("b.quelbrix"));
    ASSERT_EQ(
        RunGen({"--job", dir.path(QStringLiteral("a.quelbrix")), "--save-job", saved}).exitCode, 0);
    const QByteArray text = dir.read(QStringLiteral("b.quelbrix"));
    EXPECT_NE(text.indexOf("column ZIP = text\ncolumn ID = integer, key\ncolumn PHONE = key\n"), -1)
        << text.toStdString();
    const struct {
        const char* line;
        const char* message;
    } faults[] = {
        {"column ZIP = number\n", "line 6: column ZIP takes a type"},
        {"column ZIP = text, text\n", "line 6: column ZIP takes a type"},
        {"column ZIP =\n", "line 6: column ZIP takes a type"},
        {"column ZIP = text\ncolumn zip = key\n",
         "line 7: column zip is given twice (first on line 6)"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.line);
        dir.write(QStringLiteral("bad.quelbrix"), job(f.line, "x"));
        const GenResult gen = RunGen({"--job", dir.path(QStringLiteral("bad.quelbrix"))});
        EXPECT_EQ(gen.exitCode, 1);
        EXPECT_NE(gen.err.indexOf(f.message), -1) << gen.err.toStdString();
    }
}

TEST(ColumnSettingsTest, TemplatesOfTheColumnsTakeTheJobsTypesAndKeys) {
    TempDir dir;
    dir.write(QStringLiteral("r.csv"), Records);
    dir.write(QStringLiteral("a.quelbrix"), job("column ZIP = integer, key\n", "x"));
    const GenResult update = RunGen({"--job", dir.path(QStringLiteral("a.quelbrix")),
                                     "--sql-template", "delete", "--dialect", "sqlite"});
    EXPECT_EQ(update.out, "DELETE FROM \"r\" WHERE \"ZIP\" = @@ZIP|sql(integer,sqlite)@@;\n")
        << update.err.toStdString();
    const GenResult none = RunGen({"--defaults", "--separator", ";", "--sql-template", "update",
                                   dir.path(QStringLiteral("r.csv"))});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(
        none.err.indexOf("The statement update needs key columns: name them with --key COL,..."),
        -1)
        << none.err.toStdString();
}

} // namespace
