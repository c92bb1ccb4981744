// SPDX-License-Identifier: MIT
// sql(TYPE): the literal of the type named, whatever the value looks like, or a stop.

#include "codegen/run_helpers.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace {

TEST(SqlTypesTest, EachTypeWritesItsLiteral) {
    const struct {
        const char* type;
        const char* value;
        const char* literal; // a leading "!": the run stops with this message
    } cases[] = {
        // Text is always quoted, also a number; a number never is.
        {"text", "85419", "'85419'"},
        {"text", "O'Neil", "'O''Neil'"},
        {"text", "Zoë \\n", "'Zoë \\n'"},
        {"integer", "+42", "+42"},
        {"integer", "007", "007"},
        {"bigint", "-9223372036854775808", "-9223372036854775808"},
        {"decimal", "12.50", "12.50"},
        {"decimal", "-.5", "-.5"},
        {"float", "6.02e23", "6.02e23"},
        {"boolean", "Yes", "TRUE"},
        {"boolean", "0", "FALSE"},
        {"boolean", "off", "FALSE"},
        {"date", "2024-02-29", "'2024-02-29'"},
        {"timestamp", "2024-02-29 23:59:59.5", "'2024-02-29 23:59:59.5'"},
        {"timestamp", "2024-02-29", "'2024-02-29'"},
        {"time", "08:30", "'08:30'"},
        {"TIME", "08:30:00", "'08:30:00'"},
        // Empty is NULL in every type.
        {"integer", "", "NULL"},
        {"text", "", "NULL"},
        // A value not of the type stops the run, naming line, field, value and type.
        {"integer", "4.5",
         "!Error in line 2, field V: the value \"4.5\" is not of the type integer"},
        {"decimal", "1,5",
         "!Error in line 2, field V: the value \"1,5\" is not of the type decimal"},
        {"float", "NaN", "!Error in line 2, field V: the value \"NaN\" is not of the type float"},
        {"boolean", "maybe",
         "!Error in line 2, field V: the value \"maybe\" is not of the type boolean"},
        {"date", "2023-02-29",
         "!Error in line 2, field V: the value \"2023-02-29\" is not of the type date"},
        {"time", "24:00", "!Error in line 2, field V: the value \"24:00\" is not of the type time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        const QByteArray lines = QByteArray("V\n") + c.value + '\n';
        RunSettings s = semicolonRun(QStringLiteral("@@V|sql(%1)@@").arg(QLatin1String(c.type)));
        const QString want = QString::fromUtf8(c.literal) + (c.literal[0] == '!' ? "" : "\r\n");
        for (const RunTuning& tuning : {RunTuning(), textRoute()})
            EXPECT_EQ(runOn(tuned(s, tuning), lines.constData()), want);
    }
}

TEST(SqlTypesTest, AnUnknownTypeIsATemplateError) {
    EXPECT_EQ(runOn("@@V|sql(number)@@", "V\n1\n"),
              "!Template: line 1: Error: unknown filter or wrong arguments in placeholder "
              "@@V|sql(number)@@");
    // The plain filter decides by each value, as it always did.
    EXPECT_EQ(runOn("@@V|sql@@ @@V|sql()@@", "V\n85419\n09917\n"),
              "85419 85419\r\n'09917' '09917'\r\n");
}

} // namespace
