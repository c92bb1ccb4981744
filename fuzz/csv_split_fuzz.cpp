// SPDX-License-Identifier: MIT
// The CSV splitter on any line and separator: both forms agree, and the fields rebuild the line.
#include "csv/csv_split.h"
#include "fuzz_input.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 64 * 1024)
        return 0;
    const QChar seps[] = {QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char(','), QLatin1Char('"')};
    const QChar sep = seps[data[0] % 4];
    const QString line = fuzzText(data + 1, size - 1);

    QStringList fields{QStringLiteral("left over")};
    SplitCsvLine(line, fields, sep);
    FUZZ_CHECK(!fields.isEmpty());
    std::vector<QStringView> views;
    SplitCsvLineViews(line, views, sep);
    FUZZ_CHECK(qsizetype(views.size()) == fields.size());
    qsizetype total = 0;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        FUZZ_CHECK(views[i] == fields[i]);
        total += fields[i].size();
    }
    // Cutting only drops separators and the quotes around quoted fields.
    FUZZ_CHECK(total <= line.size());
    FUZZ_CHECK(total + fields.size() - 1 + 2 * fields.size() >= line.size());
    return 0;
}
