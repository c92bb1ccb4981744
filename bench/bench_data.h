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

/** The values the records' fields are drawn from: apostrophes, NULL in several spellings. */
inline const char* const Names[] = {"O'Brien", "Smith",    "Müller", "NULL",
                                    "D'Arcy",  "Ødegaard", "null",   "Renée"};
inline const char* const Cities[] = {"Zürich", "Paris",    "São Paulo", "Kraków",
                                     "NULL",   "L'Aquila", "Malmö"};
inline const char* const Notes[] = {"",     "fragile",         "it's 'NULL'",
                                    "Null", "see O'Neil",      "naïve café",
                                    "NULL", "not NULL at all", "señor's ÿ"};

/**
 * Records numbered from `first`: apostrophes, NULL in several spellings, letters beyond ASCII;
 * with `quoted`, every field in double quotes as spreadsheets may write them.
 */
inline void AppendRecords(QByteArray& bytes, qint64 first, qint64 count, bool quoted = false) {
    for (qint64 i = first; i < first + count; ++i) {
        AppendField(bytes, QByteArray::number(i), quoted);
        bytes += ';';
        AppendField(bytes, Names[(i * 7) % std::size(Names)], quoted);
        bytes += ';';
        AppendField(bytes, Cities[(i * 13) % std::size(Cities)], quoted);
        bytes += ';';
        AppendField(bytes, QByteArray::number(i % 1000) + '.' + QByteArray::number(i % 97), quoted);
        bytes += ';';
        AppendField(bytes, Notes[(i * 5) % std::size(Notes)], quoted);
        bytes += "\r\n";
    }
}

/**
 * The header of the 20-field records: names that need an identifier's quotes (a blank, a letter
 * beyond ASCII, an SQL keyword) among plain ones.
 */
inline constexpr const char* WideFields[] = {"ID",      "NAME",       "CITY",   "PRICE", "NOTE",
                                             "AMOUNT",  "SCORE",      "CODE",   "BORN",  "EMAIL",
                                             "COUNTRY", "unit price", "Straße", "order", "QTY",
                                             "STATUS",  "PHONE",      "ZIP",    "RATE",  "COMMENT"};

/**
 * Records of the shared job's kind with 20 fields, numbered from `first`: its five fields, then
 * numbers with and without a leading zero, signs and decimals, empty values, NULL spellings,
 * apostrophes and letters beyond ASCII. AMOUNT holds numbers around 100, now and then text or
 * nothing; SCORE runs over 0 to 999 evenly, so that SCORE>=900 holds for 1 record in 10.
 */
inline void AppendWideRecords(QByteArray& bytes, qint64 first, qint64 count) {
    static const char* const countries[] = {"DE", "AT", "CH", "FR", "PL", ""};
    static const char* const streets[] = {"Hauptstraße 1", "Rue de l'Église 4", "",
                                          "ul. Świętokrzyska 12", "Via Roma 7"};
    static const char* const states[] = {"open", "done", "NULL", "null", ""};
    for (qint64 i = first; i < first + count; ++i) {
        const QByteArray name = Names[(i * 7) % std::size(Names)];
        bytes += QByteArray::number(i) + ';' + name + ';' + Cities[(i * 13) % std::size(Cities)] +
                 ';' + QByteArray::number(i % 1000) + '.' + QByteArray::number(i % 97) + ';' +
                 Notes[(i * 5) % std::size(Notes)] + ';';
        switch ((i * 11) % 23) {
        case 0:
            break;
        case 1:
            bytes += "n/a";
            break;
        case 2:
            bytes += "0100";
            break;
        default:
            bytes += QByteArray::number((i * 31) % 250) + (i % 3 == 0 ? ".5" : "");
        }
        bytes += ';' + QByteArray::number((i * 37) % 1000) + ";0" +
                 QByteArray::number(1000 + i % 9000) + ';';
        char born[16];
        std::snprintf(born, sizeof born, "%02d.%02d.%04d", int(1 + i % 28), int(1 + (i / 28) % 12),
                      int(1930 + i % 90));
        bytes += born;
        bytes += ';';
        if (i % 7 != 0)
            bytes += name.toLower() + QByteArray::number(i % 100) + "@example.com";
        bytes += ';' + QByteArray(countries[(i * 3) % std::size(countries)]) + ';' +
                 (i % 4 == 0   ? "-"
                  : i % 4 == 1 ? "+"
                               : "") +
                 QByteArray::number(i % 50) + ".50;" + streets[(i * 17) % std::size(streets)] +
                 ';' + QByteArray::number(1 + i % 5) + ';' + QByteArray::number(i % 100) + ';' +
                 states[(i * 19) % std::size(states)] + ";+49 89 " +
                 QByteArray::number(1000000 + i % 9000000) + ';' +
                 QByteArray::number(1067 + i % 90000).rightJustified(5, '0') + ";0." +
                 QByteArray::number(i % 100).rightJustified(2, '0') + ';' +
                 Notes[(i * 3) % std::size(Notes)] + "\r\n";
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
