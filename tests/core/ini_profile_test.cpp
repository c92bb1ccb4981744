// SPDX-License-Identifier: MIT
#include "core/app_error.h"
#include "core/ini_profile.h"

#include "qstring_printer.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace {

// Exercises an ini file held in memory: values are looked up and changed there, and save() writes
// the result to the path given at construction. Lines that no write touches must come back byte
// for byte.
TEST(IniProfileTest, ReadsWithoutRegardToCaseAndBlanks) {
    TempDir dir;
    // The blanks around the key and the value are dropped, while the backslashes belong to the
    // value and are returned with it.
    const QString path = dir.write(QStringLiteral("q.ini"),
                                   "; comment\r\n[Options_Edit]\r\n  EditQuote =  \\'\\  \r\n");
    const IniProfile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("OPTIONS_EDIT"), QStringLiteral("editquote"),
                             QStringLiteral("-")),
              QStringLiteral("\\'\\"));
    EXPECT_EQ(ini.readString(QStringLiteral("Options_Edit"), QStringLiteral("Missing"),
                             QStringLiteral("-")),
              QStringLiteral("-"));
    // LF line ends read as well.
    const IniProfile lf(dir.write(QStringLiteral("lf.ini"), "[A]\nk=v\n"));
    EXPECT_EQ(lf.readString(QStringLiteral("a"), QStringLiteral("K"), QString()),
              QStringLiteral("v"));
}

TEST(IniProfileTest, WritesInPlaceAndKeepsEverythingElse) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("q.ini"),
                                   "; kept comment\r\n[Mine]\r\nOwn=1\r\n\r\n[Options_Edit]\r\n"
                                   "EDITQUOTE=old\r\nOther=x\r\n\r\n[Tail]\r\nT=2\r\n");
    IniProfile ini(path);
    // Section and key are found in any case; the line stays where it is but takes the key's new
    // spelling, so EDITQUOTE becomes EditQuote.
    ini.writeString(QStringLiteral("options_edit"), QStringLiteral("EditQuote"),
                    QStringLiteral("\\'\\"));
    // A new key goes behind the last entry of its section, before the blank line that separates it
    // from [Tail].
    ini.writeString(QStringLiteral("Options_Edit"), QStringLiteral("EditFind1"),
                    QStringLiteral("\\'NULL'\\"));
    // An unknown section is added at the end of the file.
    ini.writeString(QStringLiteral("New"), QStringLiteral("A"), QStringLiteral("1"));
    ASSERT_NO_THROW(ini.save());
    EXPECT_EQ(
        dir.read(QStringLiteral("q.ini")),
        QByteArray("; kept comment\r\n[Mine]\r\nOwn=1\r\n\r\n[Options_Edit]\r\nEditQuote=\\'\\\r\n"
                   "Other=x\r\nEditFind1=\\'NULL'\\\r\n\r\n[Tail]\r\nT=2\r\n[New]\r\nA=1\r\n"));
}

TEST(IniProfileTest, AFailedSaveLeavesNoHalfFile) {
    TempDir dir;
    // The folder "missing" is never made, so the file cannot be created and save() has to throw.
    IniProfile ini(dir.path(QStringLiteral("missing/q.ini")));
    ini.writeString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V"));
    EXPECT_THROW(ini.save(), AppError);
    // Here the path is the folder itself, and save() must throw even though no value was set.
    IniProfile intoFolder(dir.path(QString()));
    EXPECT_THROW(intoFolder.save(), AppError);
}

} // namespace
