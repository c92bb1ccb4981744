// SPDX-License-Identifier: MIT
#include "core/file_name.h"
#include "core/file_output.h"
#include "core/text_file.h"
#include "temp_dir.h"

#include "qstring_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Checks that file names of arbitrary bytes survive the way into a QString and back, and that
// saving and reading use exactly those bytes on disk.
TEST(FileNameTest, AnyBytesComeBackUnchanged) {
    // A byte that is not part of valid UTF-8 becomes U+DC00 plus its value, so 0xE9 gives U+DCE9.
    // The bytes ED B3 A9 would spell that same character, so they are escaped one by one;
    // otherwise two different names would decode alike.
    const struct {
        const char* what;
        QByteArray bytes;
        QString shown; // the decoded name, where it reads as text
    } cases[] = {
        {"ASCII", "data.csv", QStringLiteral("data.csv")},
        {"UTF-8", "caf\xC3\xA9.csv", QString::fromUtf8("café.csv")},
        {"a Latin-1 byte", "caf\xE9.csv", QStringLiteral("caf") + QChar(0xDCE9) + ".csv"},
        {"a cut sequence at the end", "a\xE2\x82",
         QStringLiteral("a") + QChar(0xDCE2) + QChar(0xDC82)},
        {"an encoded surrogate", "\xED\xB3\xA9",
         QString() + QChar(0xDCED) + QChar(0xDCB3) + QChar(0xDCA9)},
        {"four-byte UTF-8", "\xF0\x9F\x98\x80", QString::fromUtf8("\xF0\x9F\x98\x80")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeFileName(c.bytes), c.shown) << c.what;
        EXPECT_EQ(encodeFileName(decodeFileName(c.bytes)), c.bytes) << c.what;
    }
}

TEST(FileNameTest, FilesAreSavedAndReadUnderTheNameItself) {
    TempDir dir;
    const QString name =
        dir.path(QString()) + QStringLiteral("/") + decodeFileName(QByteArrayView("t\xE9.txt"));
    saveWholeFile(name, "x\r\n");
    // This path is put together from bytes and opened with the system call, so it finds the file
    // only if saving used the byte 0xE9 itself.
    const QByteArray raw = encodeFileName(dir.path(QString())) + "/t\xE9.txt";
    const int fd = ::open(raw.constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::close(fd);
    TextFileReader reader(name);
    EXPECT_EQ(reader.readLine(), QStringLiteral("x"));
}

} // namespace
