// SPDX-License-Identifier: MIT
#pragma once

// The job both batch benchmarks time: INSERT statements from a generated CSV file, by Quelbrix
// and by a gawk script that does the same, so that the two outputs can be compared byte for byte.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace bench {

inline constexpr char CsvHeader[] = "ID;NAME;CITY;PRICE;NOTE\r\n";

/** Every placeholder quoted, as string columns are in SQL. */
inline constexpr char InsertTemplate[] =
    "INSERT INTO T (ID, NAME, CITY, PRICE, NOTE) VALUES ('@@ID@@', '@@NAME@@', '@@CITY@@', "
    "'@@PRICE@@', '@@NOTE@@');";

// gawk's version: quotes doubled in every field, 'NULL' in any letter case turned into NULL over
// the whole line, CR LF line ends, the template comment block first.
inline constexpr char InsertAwkScript[] = R"(BEGIN { FS = ";"; RS = "\r\n"; ORS = "\r\n" }
NR == 1 {
    print "/* Template used:"
    print "INSERT INTO T (ID, NAME, CITY, PRICE, NOTE) VALUES ('@@ID@@', '@@NAME@@', '@@CITY@@', '@@PRICE@@', '@@NOTE@@');"
    print "*/"
    print ""
    next
}
{
    for (i = 1; i <= 5; ++i) gsub(/'/, "''", $i)
    line = "INSERT INTO T (ID, NAME, CITY, PRICE, NOTE) VALUES ('" $1 "', '" $2 "', '" $3 "', '" $4 "', '" $5 "');"
    gsub(/'[Nn][Uu][Ll][Ll]'/, "NULL", line)
    print line
}
)";

[[noreturn]] inline void fail(const QString& what) {
    std::fprintf(stderr, "benchmark: %s\n", qPrintable(what));
    std::exit(1);
}

/** One field, in double quotes when `quoted` (the data holds no double quote to double). */
inline void AppendField(QByteArray& bytes, const QByteArray& value, bool quoted) {
    if (quoted)
        bytes += '"';
    bytes += value;
    if (quoted)
        bytes += '"';
}

/**
 * Records numbered from `first`: apostrophes, NULL in several spellings, letters beyond ASCII;
 * with `quoted`, every field in double quotes as spreadsheets may write them.
 */
inline void AppendRecords(QByteArray& bytes, qint64 first, qint64 count, bool quoted = false) {
    static const char* const names[] = {"O'Brien", "Smith",    "Müller", "NULL",
                                        "D'Arcy",  "Ødegaard", "null",   "Renée"};
    static const char* const cities[] = {"Zürich", "Paris",    "São Paulo", "Kraków",
                                         "NULL",   "L'Aquila", "Malmö"};
    static const char* const notes[] = {"",     "fragile",         "it's 'NULL'",
                                        "Null", "see O'Neil",      "naïve café",
                                        "NULL", "not NULL at all", "señor's ÿ"};
    for (qint64 i = first; i < first + count; ++i) {
        AppendField(bytes, QByteArray::number(i), quoted);
        bytes += ';';
        AppendField(bytes, names[(i * 7) % std::size(names)], quoted);
        bytes += ';';
        AppendField(bytes, cities[(i * 13) % std::size(cities)], quoted);
        bytes += ';';
        AppendField(bytes, QByteArray::number(i % 1000) + '.' + QByteArray::number(i % 97), quoted);
        bytes += ';';
        AppendField(bytes, notes[(i * 5) % std::size(notes)], quoted);
        bytes += "\r\n";
    }
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write ") + path);
}

/**
 * Writes the header and records numbered from 1, in pieces: `records` of them, or as many as
 * make about `bytes` bytes; every field in double quotes when `quoted`.
 */
inline void WriteCsv(const QString& path, qint64 records,
                     qint64 bytes = std::numeric_limits<qint64>::max(), bool quoted = false) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write ") + path);
    QByteArray piece =
        quoted ? QByteArray("\"ID\";\"NAME\";\"CITY\";\"PRICE\";\"NOTE\"\r\n") : CsvHeader;
    qint64 written = 0;
    for (qint64 next = 1; next <= records && written < bytes; next += 10'000) {
        AppendRecords(piece, next, std::min<qint64>(10'000, records - next + 1), quoted);
        if (file.write(piece) != piece.size())
            fail(QStringLiteral("cannot write ") + path);
        written += piece.size();
        piece.clear();
    }
}

} // namespace bench
