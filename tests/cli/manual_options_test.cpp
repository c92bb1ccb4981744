// SPDX-License-Identifier: MIT
// The manual page's OPTIONS: an entry for every switch that quelbrix-gen takes.
#include "gen_process.h"
#include "options/option_table.h"
#include "test_files.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

/** The switches that the tags of the OPTIONS section name ("-o", "--output", "--no-header"). */
QSet<QString> manualSwitches() {
    const QStringList lines =
        QString::fromUtf8(bytesOf(QStringLiteral(QUELBRIX_SOURCE_DIR "/packaging/quelbrix-gen.1")))
            .split(u'\n');
    QSet<QString> named;
    bool inOptions = false;
    const QRegularExpression name(QStringLiteral(R"((?<![\w-])--?[a-z0-9][a-z0-9-]*)"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String(".SH ")))
            inOptions = lines[i] == QLatin1String(".SH OPTIONS");
        if (!inOptions || lines[i] != QLatin1String(".TP") || i + 1 >= lines.size())
            continue;
        const QString tag = QString(lines[i + 1]).replace(QLatin1String("\\-"), QLatin1String("-"));
        for (const QRegularExpressionMatch& m : name.globalMatch(tag))
            named.insert(m.captured());
    }
    return named;
}

TEST(ManualOptionsTest, EverySwitchHasItsEntry) {
    const QSet<QString> manual = manualSwitches();
    ASSERT_TRUE(manual.contains(QStringLiteral("--output")));
    for (const OptionRow& row : optionTable()) {
        if (row.switchKind == SwitchKind::None)
            continue;
        const QString on = row.switchOn();
        EXPECT_TRUE(manual.contains(on)) << on.toStdString();
        if (row.switchKind == SwitchKind::Pairs || row.switchKind == SwitchKind::OnOff) {
            const QString off = QStringLiteral("--") + (row.switchOffName.isEmpty()
                                                            ? QStringLiteral("no-") + row.switchName
                                                            : row.switchOffName);
            EXPECT_TRUE(manual.contains(off)) << off.toStdString();
        }
    }
    // The switches of the program's own, beside the options of a run.
    const GenResult help = RunGen({QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0);
    const QRegularExpression helpLine(QStringLiteral(R"(^  (-\w, )?(--[a-z0-9-]+))"),
                                      QRegularExpression::MultilineOption);
    int seen = 0;
    for (const QRegularExpressionMatch& m : helpLine.globalMatch(QString::fromUtf8(help.out))) {
        EXPECT_TRUE(manual.contains(m.captured(2))) << m.captured(2).toStdString();
        ++seen;
    }
    EXPECT_GT(seen, 30);
}

// troff reads an empty line as a paragraph break, which the page writes as .PP.
TEST(ManualOptionsTest, ThePageHasNoEmptyLines) {
    const QStringList lines =
        QString::fromUtf8(bytesOf(QStringLiteral(QUELBRIX_SOURCE_DIR "/packaging/quelbrix-gen.1")))
            .split(u'\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_FALSE(lines[i].trimmed().isEmpty()) << "line " << i + 1;
}

} // namespace
