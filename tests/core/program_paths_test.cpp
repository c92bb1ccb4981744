// SPDX-License-Identifier: MIT
#include "core/program_paths.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

TEST(ProgramPathsTest, FileBesideProgramReplacesTheExtension) {
    const struct {
        const char* program;
        const char* expected;
    } cases[] = {
        {"/opt/q/Quelbrix", "/opt/q/Quelbrix.ini"},
        {"/opt/q/Quelbrix.exe", "/opt/q/Quelbrix.ini"},
        {"/opt/q/my.tool.bin", "/opt/q/my.tool.ini"},
        {"/opt/q.d/Quelbrix", "/opt/q.d/Quelbrix.ini"}, // a dot in the folder is no extension
        {"/opt/q/.hidden", "/opt/q/.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileBesideProgram(QString::fromUtf8(c.program), QStringLiteral(".ini")),
                  QString::fromUtf8(c.expected))
            << c.program;
}

TEST(ProgramPathsTest, ApplicationTitle) {
    const struct {
        const char* program;
        const char* title;
    } cases[] = {
        {"/opt/q/Quelbrix", "Quelbrix"},
        {"/opt/q/QUELBRIX.EXE", "Quelbrix"},
        {"/opt/q/my.tool.bin", "my"},
        {"/opt/q.d/quelBrix", "quelbrix"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applicationTitle(QString::fromUtf8(c.program)), QString::fromUtf8(c.title))
            << c.program;
}
