// SPDX-License-Identifier: MIT
#include "codegen/field_loops.h"
#include "codegen/placeholders.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// Positions count from 1, and 0 or -1 in valueStart is a result, not a position. Here "(" is
// character 22, so the mark starts at 23, the name at 25, and nextFrom 27 is where the closing
// mark begins.
TEST(NextPlaceholderTest, WorkedExamplePositions) {
    const QString t = QStringLiteral("INSERT INTO T VALUES (@@ID@@, '@@Name@@');");
    const QString ps = QStringLiteral("@@");
    PlaceholderMatch m = nextPlaceholder(t, 1, ps);
    EXPECT_EQ(m.valueStart, 25);
    EXPECT_EQ(m.name, QStringLiteral("ID"));
    EXPECT_EQ(m.nextFrom, 27);
    EXPECT_EQ(m.markStart, 23);
    // The caller steps over the closing mark itself: 27 plus the mark's two characters gives 29.
    // Scanning from 27 would take that closing mark for an opening one.
    m = nextPlaceholder(t, 29, ps);
    EXPECT_EQ(m.valueStart, 34);
    EXPECT_EQ(m.name, QStringLiteral("Name"));
    EXPECT_EQ(m.nextFrom, 38);
    // No mark from the start position on gives 0, and so does a start far beyond the end of the
    // text.
    EXPECT_EQ(nextPlaceholder(t, 40, ps).valueStart, 0);
    EXPECT_EQ(nextPlaceholder(t, 500, ps).valueStart, 0);
    // The marks never share characters.
    EXPECT_EQ(nextPlaceholder(QStringLiteral("@@@ID@@"), 1, ps).name, QStringLiteral("@ID"));
    // The first two @ open a placeholder and the single one left cannot close it, so valueStart is
    // -1, which tells this case from the 0 of a text without marks.
    m = nextPlaceholder(QStringLiteral("x @@@"), 1, ps);
    EXPECT_EQ(m.valueStart, -1);
    EXPECT_EQ(m.nextFrom, 0);
    EXPECT_EQ(m.markStart, 3); // the unclosed mark is still located
}

TEST(FieldIndexOfTest, FoldsOnlyAToZ) {
    const QStringList names{QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("id"),
                            QString::fromUtf8("ÉTÉ"), QStringLiteral(" x")};
    EXPECT_EQ(fieldIndexOf(QStringLiteral("id"), names), 0); // the first of duplicates wins
    EXPECT_EQ(fieldIndexOf(QStringLiteral("NAME"), names), 1);
    EXPECT_EQ(fieldIndexOf(QString::fromUtf8("été"), names), -1);
    // Only the t needs folding here, as both É already match exactly; "été" above fails because é
    // is not folded to É.
    EXPECT_EQ(fieldIndexOf(QString::fromUtf8("ÉtÉ"), names), 3);
    EXPECT_EQ(fieldIndexOf(QStringLiteral("x"), names), -1); // no trimming
    EXPECT_EQ(fieldIndexOf(QStringLiteral("Nam"), names), -1);
}

struct AnalyzeCase {
    const char* label;
    QString text;
    QString prefixSuffix;
    QStringList fieldNames;
    QStringList templateFields; // accepted names, also before a fault
    // Empty where the template is expected to pass; detail is then empty too.
    std::optional<TemplateError::Kind> error;
    QString detail; // the context or the missing name
};

TEST(AnalyzeTemplateTest, NamesAndFaultsLeftToRight) {
    using K = TemplateError::Kind;
    const QString at = QStringLiteral("@@");
    // 11 characters and 289 more make 300, with an opening mark that is never closed, so the
    // expected context is cut to the first 255, counted from the scan start and not from the mark.
    const QString long300 = QStringLiteral("123456789@@") + QString(289, QLatin1Char('y'));
    const AnalyzeCase cases[] = {
        {"worked example",
         "INSERT INTO T VALUES (@@ID@@, '@@Name@@');",
         at,
         {"ID", "NAME"},
         {"ID", "Name"},
         {},
         {}},
        {"empty name skipped", "@@@@x@@ID@@", at, {"ID"}, {"ID"}, {}, {}},
        {"duplicates kept", "@@ID@@@@ID@@", at, {"ID"}, {"ID", "ID"}, {}, {}},
        {"context from the scan start",
         "a @@ID@@ b @@NAME c",
         at,
         {"ID", "NAME"},
         {"ID"},
         K::NotTerminated,
         " b @@NAME c"},
        {"mark left after a placeholder",
         "@@A@@B@@",
         at,
         {"A", "B"},
         {"A"},
         K::NotTerminated,
         "B@@"},
        {"context at most 255 characters",
         long300,
         at,
         {"ID"},
         {},
         K::NotTerminated,
         long300.left(255)},
        {"name kept as written", "@@id@@", at, {"ID"}, {"id"}, {}, {}},
        {"blanks are part of the name", "@@ ID@@", at, {"ID"}, {}, K::NotAvailable, " ID"},
        {"accented case differs",
         QString::fromUtf8("@@été@@"),
         at,
         {QString::fromUtf8("ÉTÉ")},
         {},
         K::NotAvailable,
         QString::fromUtf8("été")},
        {"marks on two lines", "@@ID\r\n@@", at, {"ID"}, {}, K::NotAvailable, "ID\r\n"},
        {"one-character mark", "$ID$ and $N$", "$", {"ID", "N"}, {"ID", "N"}, {}, {}},
        {"mark matched with case", "xxIDxx XXIDXX", "xx", {"ID"}, {"ID"}, {}, {}},
        {"empty template", "", at, {"ID"}, {}, {}, {}},
        {"no marks", "plain text", at, {""}, {}, {}, {}},
        {"first fault wins", "@@A@@ @@Q@@ @@B", at, {"A", "B"}, {"A"}, K::NotAvailable, "Q"},
    };
    for (const AnalyzeCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The leftover entry shows that old contents are replaced, even when the template has no
        // placeholder or its first one is at fault.
        QStringList fields{QStringLiteral("stale")};
        // Stays empty unless a TemplateError is caught, so both a missing and an unexpected fault
        // fail the comparison below.
        std::optional<TemplateError::Kind> kind;
        QString detail;
        try {
            analyzeTemplate(c.text, c.prefixSuffix, c.fieldNames, fields);
        } catch (const TemplateError& e) {
            kind = e.kind;
            detail = e.kind == K::NotTerminated ? e.context : e.name;
            EXPECT_EQ(e.prefixSuffix, c.prefixSuffix);
        }
        // Compared after a throw as well: the names accepted before the fault must still be in the
        // list.
        EXPECT_EQ(fields, c.templateFields);
        EXPECT_EQ(kind, c.error);
        EXPECT_EQ(detail, c.detail);
    }
}

TEST(TemplateTextTest, JoinsWithCrLfAndDropsOneTrailingBreak) {
    EXPECT_EQ(templateText({"@@ID@@", ""}), QStringLiteral("@@ID@@"));
    // Joined, this is "a" with two line breaks; just one is dropped, so a blank last line of the
    // template survives.
    EXPECT_EQ(templateText({"a", "", ""}), QStringLiteral("a\r\n"));
    EXPECT_EQ(templateText({" a ", "b "}), QStringLiteral(" a \r\nb "));
    EXPECT_EQ(templateText({""}), QString());
}

} // namespace
