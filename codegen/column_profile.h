// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

/** What the values of a column are, from the narrowest to text, which holds anything. */
enum class ColumnType { Boolean, Integer, BigInteger, Decimal, Float, Date, Timestamp, Time, Text };

/** The type's name as the profile, `sql(TYPE)` and jobs write it: "boolean", "bigint"... */
QString columnTypeName(ColumnType type);
/** The type of a name (letter case ignored), also the long forms "big integer", "floating". */
std::optional<ColumnType> columnTypeOf(QStringView name);

/**
 * How a column's values are read beyond the plain shapes: the date format of its `date(IN,…)`
 * filter (a value in it is a date, or a timestamp when the format has a time) and whether it
 * goes through `decimal` (then "1.234,5" is a decimal number too).
 */
struct ColumnShape {
    QString dateFormat;
    bool decimalFilter = false;
    /** The text that means NULL in the data: an empty value, as far as types go. */
    QString nullText;
};

/**
 * One column's values, seen one by one (in any order of batches, each seen in order, merged
 * in the records' order).
 */
class ColumnStats {
public:
    explicit ColumnStats(ColumnShape shape = {}) : m_shape(std::move(shape)) {}

    /** One value, as UTF-8. */
    void add(QByteArrayView value);
    /** The values of `later`, seen after these. */
    void merge(const ColumnStats& later);

    /** The type every value seen fits: Text when they fit no narrower one, or none was seen. */
    ColumnType type() const;
    /** A decimal's digits in all and after the point (the most of any value). */
    int precision() const { return m_intDigits + m_scale; }
    int scale() const { return m_scale; }
    /** The longest value, in characters. */
    qint64 longest() const { return m_longest; }
    bool hasEmpty() const { return m_empty > 0; }
    qint64 empty() const { return m_empty; }
    qint64 filled() const { return m_filled; }
    /** The first different values seen, at most SampleCount. */
    QStringList samples() const;

    static constexpr int SampleCount = 3;

private:
    enum Kind : unsigned {
        KBool = 1,
        KInt = 2,
        KBig = 4,
        KDecimal = 8,
        KFloat = 16,
        KDate = 32,
        KTimestamp = 64,
        KTime = 128,
        KText = 256,
    };
    unsigned kindOf(QByteArrayView value);

    ColumnShape m_shape;
    unsigned m_kinds = 0; // the kinds of the values seen
    int m_intDigits = 0;  // the most digits before the point of a number seen
    int m_scale = 0;      // and after it
    qint64 m_longest = 0;
    qint64 m_empty = 0;
    qint64 m_filled = 0;
    std::vector<QByteArray> m_samples;
};

/** A column as the profile shows it. */
struct ColumnProfile {
    QString name;
    ColumnType type = ColumnType::Text;
    int precision = 0;
    int scale = 0;
    qint64 longest = 0;
    bool hasEmpty = false;
    QStringList samples;
};

/** The profile of every column of `stats`, named by `names` (else #1, #2...). */
std::vector<ColumnProfile> columnProfiles(const std::vector<ColumnStats>& stats,
                                          const QStringList& names);

/** The profile as lines of text: a row per column under a header row. */
QString profileText(const std::vector<ColumnProfile>& columns, qint64 records);
/** The profile as a JSON document: {"records": N, "columns": [{...}, ...]}. */
QByteArray profileJson(const std::vector<ColumnProfile>& columns, qint64 records);
