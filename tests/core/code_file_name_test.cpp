// SPDX-License-Identifier: MIT
#include "core/code_file_name.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// Covers the guess whether a text is SQL, and the code file's path, which is built from the
// records file, an optional folder and a flag choosing .sql or .txt.
TEST(CodeFileNameTest, SqlIsSeenByTheFirstWord) {
    // Blanks and closed comments before the first word are skipped, and case is ignored. The
    // keyword must be the whole word, so "INSERTED" fails, as does an INSERT inside a comment that
    // never ends.
    const struct {
        const char* text;
        bool sql;
    } cases[] = {
        {"INSERT INTO t VALUES (@@ID@@);", true},
        {"  \n\tupdate t set a = '@@A@@';", true},
        {"-- one\n-- two\nDELETE FROM t;", true},
        {"/* header */ SELECT 1;", true},
        {"with x as (select 1) select * from x", true},
        {"INSERTED @@ID@@", false},
        {"<tr><td>@@ID@@</td></tr>", false},
        {"{\"id\": @@ID@@}", false},
        {"case @@ID@@: return \"INSERT\";", false},
        {"/* never closed INSERT", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(looksLikeSql(QString::fromUtf8(c.text)), c.sql) << c.text;
}

TEST(CodeFileNameTest, NamedAfterTheRecordsInTheFolderGiven) {
    EXPECT_EQ(codeFileFor(QStringLiteral("/d/customers.csv"), QString(), true),
              QStringLiteral("/d/customers.sql"));
    // Only the part after the last dot is replaced, and a given folder takes the place of the
    // records file's own.
    EXPECT_EQ(codeFileFor(QStringLiteral("/d/my.data.csv"), QStringLiteral("/out"), false),
              QStringLiteral("/out/my.data.txt"));
    EXPECT_EQ(codeFileFor(QStringLiteral("/d/noext"), QString(), false),
              QStringLiteral("/d/noext.txt"));
    // Never the records file itself.
    EXPECT_EQ(codeFileFor(QStringLiteral("/d/dump.sql"), QString(), true),
              QStringLiteral("/d/dump-code.sql"));
}

} // namespace
