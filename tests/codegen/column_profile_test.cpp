// SPDX-License-Identifier: MIT
// A column's type from every value: the narrowest that holds them all, text for anything else.

#include "codegen/code_sinks.h"
#include "codegen/column_profile.h"
#include "codegen/generation_run.h"
#include "csv/line_source.h"

#include "codegen/run_helpers.h"
#include "core/temp_dir.h"
#include "qstring_printer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Checks the type and figures that ColumnStats derives from a column's values, first on short
// lists and then through whole generation runs. The short tests add their values one by one
// through this helper, with a shape where dates or numbers are written in a local form. The last
// test profiles 3000 made records without workers, checks that JSON profile by hand and then uses
// it as the reference. Runs with other separators, CSV readings, batch sizes and routes must give
// the same JSON.
ColumnStats statsOf(std::initializer_list<const char*> values, ColumnShape shape = {}) {
    ColumnStats stats(std::move(shape));
    for (const char* value : values)
        stats.add(QByteArrayView(value));
    return stats;
}

TEST(ColumnProfileTest, TheTypeHoldsEveryValue) {
    // The whole numbers stand at the edges of the types: 2147483647 is the largest 32-bit value,
    // so 2147483648 needs BigInteger; -9223372036854775808 is the smallest 64-bit value, and
    // twenty nines fit no 64-bit integer and become Decimal. An exponent moves a column on to
    // Float.
    const struct {
        std::initializer_list<const char*> values;
        ColumnType type;
    } cases[] = {
        {{"1", "-20", "0", "2147483647"}, ColumnType::Integer},
        {{"1", "2147483648"}, ColumnType::BigInteger},
        {{"-9223372036854775808", "7"}, ColumnType::BigInteger},
        {{"1", "99999999999999999999"}, ColumnType::Decimal},
        {{"1", "2.50", "-0.125"}, ColumnType::Decimal},
        {{"1", "2.5", "1e-3"}, ColumnType::Float},
        {{"true", "False", "YES", "no", "t", "F"}, ColumnType::Boolean},
        {{"2024-02-29", "1999-12-31"}, ColumnType::Date},
        {{"2024-02-29", "2024-03-01 10:00", "2024-03-01T10:00:00.123"}, ColumnType::Timestamp},
        {{"08:30", "23:59:59", "00:00:00.5"}, ColumnType::Time},
        // A leading zero, a plus, a date that is no day, a mix of kinds: text.
        {{"85419", "09917"}, ColumnType::Text},
        {{"+4915112345678"}, ColumnType::Text},
        {{"1", "+1"}, ColumnType::Text},
        {{"2023-02-29"}, ColumnType::Text},
        {{"24:00"}, ColumnType::Text},
        {{"1", "true"}, ColumnType::Text},
        {{"2024-01-01", "10:00"}, ColumnType::Text},
        {{"1.", ".5"}, ColumnType::Text},
        {{"1", "n/a"}, ColumnType::Text},
        // Empty values fit any type; a column of only empty values is text.
        {{"", "5", ""}, ColumnType::Integer},
        {{"", ""}, ColumnType::Text},
    };
    for (const auto& c : cases) {
        const ColumnStats stats = statsOf(c.values);
        // Comparing names rather than enum values makes a failure readable; the first value tells
        // which row failed.
        EXPECT_EQ(columnTypeName(stats.type()), columnTypeName(c.type)) << *c.values.begin();
    }
}

TEST(ColumnProfileTest, ShapesReadDatesAndNumbersAsTheFiltersDo) {
    EXPECT_EQ(statsOf({"07.03.1984", "31.12.2000"}).type(), ColumnType::Text);
    EXPECT_EQ(
        statsOf({"07.03.1984", "31.12.2000"}, {QStringLiteral("dd.MM.yyyy"), false, {}}).type(),
        ColumnType::Date);
    // The 31st of February matches the pattern but is no day, and one such value turns the whole
    // column to text.
    EXPECT_EQ(
        statsOf({"07.03.1984", "31.02.2000"}, {QStringLiteral("dd.MM.yyyy"), false, {}}).type(),
        ColumnType::Text);
    EXPECT_EQ(statsOf({"07.03.1984 10:15"}, {QStringLiteral("dd.MM.yyyy HH:mm"), false, {}}).type(),
              ColumnType::Timestamp);
    const ColumnStats german = statsOf({"1.234,5", "12,25", "7"}, {QString(), true, {}});
    EXPECT_EQ(german.type(), ColumnType::Decimal);
    // No single value has six digits: 1.234,5 needs four before the comma and 12,25 needs two
    // after it, and a decimal that holds both needs 4 + 2.
    EXPECT_EQ(german.precision(), 6);
    EXPECT_EQ(german.scale(), 2);
    EXPECT_EQ(statsOf({"1.234,5", "0815"}, {QString(), true, {}}).type(), ColumnType::Text);
}

TEST(ColumnProfileTest, LengthsEmptiesAndSamplesMergeInOrder) {
    ColumnStats first = statsOf({"Zoë", "a", "a", ""});
    const ColumnStats later = statsOf({"bb", "Ærøskøbing", "c"});
    first.merge(later);
    EXPECT_EQ(first.longest(), 10); // characters, not bytes
    EXPECT_TRUE(first.hasEmpty());
    EXPECT_EQ(first.filled(), 6);
    // Samples are distinct and keep the order of the values, those of the merged-in part last: the
    // second "a" is dropped, and "bb" takes the third and last place.
    EXPECT_EQ(first.samples(), QStringList({"Zoë", "a", "bb"}));
}

// Each column has a trap. CODE looks like an integer until record 2500 brings 0042, so a result
// from the first records alone would be wrong. PRICE reaches 96.9, every third WHEN is empty, NOTE
// has letters of two bytes, and the last record has one value more than the header has names.
QByteArray records() {
    QByteArray csv = "ID;CODE;PRICE;WHEN;NOTE\n";
    for (int i = 1; i <= 3000; ++i) {
        csv += QByteArray::number(i) + ';' +
               (i == 2500 ? QByteArray("0042") : QByteArray::number(i)) + ';' +
               QByteArray::number(i % 97) + '.' + QByteArray::number(i % 10) + ';' +
               (i % 3 ? QByteArray("2024-05-0") + QByteArray::number(i % 9 + 1) : QByteArray()) +
               ";Grüße " + QByteArray::number(i) + (i == 3000 ? ";extra" : "") + '\n';
    }
    return csv;
}

// The workers, the text route and a record past the header's fields give the one profile.
TEST(ColumnProfileTest, EveryRouteGivesTheSameProfile) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("p.csv"), records());
    RunSettings s = semicolonRun(QString());
    s.profile = true;
    // Holds the settings by reference and opens the file anew on each call, so the loops below can
    // change the separator and rewrite p.csv between calls.
    const auto profileOf = [&](const RunTuning& tuning) {
        FileLines input(path);
        TextCodeSink sink(OutputBefore::Empty);
        GenerationResult result;
        runGeneration(tuned(s, tuning), input, sink, result);
        EXPECT_EQ(result.records, 3000);
        EXPECT_TRUE(sink.takeNewCode().isEmpty());
        return profileJson(columnProfiles(result.columns, *result.fieldNames), result.records);
    };
    RunTuning alone;
    alone.workers = 0;
    const QByteArray expected = profileOf(alone);
    const QJsonArray columns = QJsonDocument::fromJson(expected).object()["columns"].toArray();
    // Five columns of the header and one for the extra value of record 3000, which has no name
    // there and is called by its position, #6.
    ASSERT_EQ(columns.size(), 6);
    const QStringList types = {"integer", "text", "decimal", "date", "text", "text"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(columns[i].toObject()["type"].toString(), types[i]) << i;
    EXPECT_EQ(columns[2].toObject()["precision"].toInt(), 3);
    EXPECT_EQ(columns[3].toObject()["nullable"].toBool(), true);
    // "Grüße 3000" has ten characters but twelve bytes in UTF-8.
    EXPECT_EQ(columns[4].toObject()["longest"].toInt(), 10);
    EXPECT_EQ(columns[5].toObject()["name"].toString(), "#6");
    // Every separator (one beyond ASCII cuts the records as text) and either reading.
    for (const QChar separator : {QChar(u';'), QChar(u'\t'), QChar(u'\u00A7')}) {
        for (const bool standard : {false, true}) {
            SCOPED_TRACE(QString(separator).toStdString() + (standard ? " standard" : ""));
            s.separator = separator;
            s.standardCsv = standard;
            // No value contains a semicolon or one of the other separators, so the replacement
            // changes only the cuts between fields and the expected profile stays valid.
            dir.write(QStringLiteral("p.csv"), records().replace(';', QString(separator).toUtf8()));
            for (const qsizetype batch : {qsizetype(1), qsizetype(300), qsizetype(1) << 16}) {
                EXPECT_EQ(profileOf(threadedRuns(batch, 3)), expected) << batch;
                RunTuning text = threadedRuns(batch);
                // The same batch size once more, now with the records read as text instead of
                // bytes.
                text.textOnly = true;
                EXPECT_EQ(profileOf(text), expected) << batch;
            }
        }
    }
}

} // namespace
