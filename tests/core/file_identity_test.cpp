// SPDX-License-Identifier: MIT
#include "core/file_identity.h"
#include "core/temp_dir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

// Checks that files are compared by identity: a symbolic link, a hard link and a "./" spelling all
// lead to data.csv, while other.csv with equal bytes does not. A missing path does not even match
// itself. inputReplacedBy answers with the input's own spelling, or an empty string when no input
// matches.
TEST(FileIdentityTest, OneFileWhateverTheSpellingAndNoFileIsNobodysInput) {
    TempDir dir;
    const QString data = dir.write("data.csv", "ID\n1\n");
    const QString other = dir.write("other.csv", "ID\n1\n");
    ASSERT_TRUE(QFile::link(data, dir.path("link.csv")));
    ASSERT_EQ(::link(QFile::encodeName(data).constData(),
                     QFile::encodeName(dir.path("hard.csv")).constData()),
              0);

    EXPECT_TRUE(isSameFile(data, dir.path("link.csv")));
    EXPECT_TRUE(isSameFile(data, dir.path("hard.csv")));
    EXPECT_TRUE(isSameFile(data, dir.path("./data.csv")));
    EXPECT_FALSE(isSameFile(data, other));
    EXPECT_FALSE(isSameFile(dir.path("missing"), dir.path("missing")));

    EXPECT_EQ(inputReplacedBy(dir.path("link.csv"), {other, data}), data);
    EXPECT_EQ(inputReplacedBy(dir.path("new.sql"), {other, data}), QString());
    EXPECT_EQ(inputReplacedBy(other, {QString(), data}), QString());
}
