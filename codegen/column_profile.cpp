// SPDX-License-Identifier: MIT
#include "codegen/column_profile.h"

#include "codegen/decimal_filter.h"
#include "codegen/value_shapes.h"

#include <QAnyStringView>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Works out the narrowest type that fits a column's values and reports it as aligned text or JSON.
// ColumnStats::add takes one value at a time; kindOf turns it into a kind bit, which is ORed into
// a set beside the digit counts, the longest length and a few samples. merge joins the sets of
// separate batches, and type() reads a column type from the set only when asked. columnProfiles
// copies the results into plain structs for profileText and profileJson, so adding and merging
// must be finished before it is called.
struct TypeName {
    ColumnType type;
    const char* name;
};

// One table serves both directions, type to name and name to type. A ColumnType without a row here
// would be written as "text", and its own name would not be read back.
constexpr std::array<TypeName, 9> TypeNames = {{
    {ColumnType::Boolean, "boolean"},
    {ColumnType::Integer, "integer"},
    {ColumnType::BigInteger, "bigint"},
    {ColumnType::Decimal, "decimal"},
    {ColumnType::Float, "float"},
    {ColumnType::Date, "date"},
    {ColumnType::Timestamp, "timestamp"},
    {ColumnType::Time, "time"},
    {ColumnType::Text, "text"},
}};

bool formatHasTime(const QString& format) {
    for (const QChar c : format) {
        if (c == u'h' || c == u'H' || c == u'm' || c == u's')
            return true;
    }
    return false;
}

} // namespace

QString columnTypeName(ColumnType type) {
    for (const TypeName& t : TypeNames) {
        if (t.type == type)
            return QString::fromLatin1(t.name);
    }
    return QStringLiteral("text");
}

// An unknown name gives nothing rather than Text, so a caller can tell a mistyped name from a real
// "text". Spaces around the name are ignored.
std::optional<ColumnType> columnTypeOf(QStringView name) {
    const QStringView trimmed = name.trimmed();
    for (const TypeName& t : TypeNames) {
        if (trimmed.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return t.type;
    }
    if (trimmed.compare(QLatin1String("big integer"), Qt::CaseInsensitive) == 0)
        return ColumnType::BigInteger;
    if (trimmed.compare(QLatin1String("floating"), Qt::CaseInsensitive) == 0)
        return ColumnType::Float;
    return std::nullopt;
}

// Returns a single kind bit and, for plain numbers, also raises m_intDigits and m_scale. A date
// format decides alone: under yyyyMMdd, 20240131 is a date and not an integer. Without one,
// numbers are tried before words, so 0 and 1 count as integers, not booleans.
unsigned ColumnStats::kindOf(QByteArrayView v) {
    if (!m_shape.dateFormat.isEmpty()) {
        const QString text = QString::fromUtf8(v);
        if (formatHasTime(m_shape.dateFormat))
            return QDateTime::fromString(text, m_shape.dateFormat).isValid() ? KTimestamp : KText;
        return QDate::fromString(text, m_shape.dateFormat).isValid() ? KDate : KText;
    }
    // Declared outside the block because v is pointed at its bytes and read until the function
    // returns.
    QByteArray normal;
    if (m_shape.decimalFilter) {
        const std::optional<QString> number = decimalOf(QString::fromUtf8(v));
        if (!number)
            return KText;
        normal = number->toLatin1();
        v = normal;
    }
    // A number: a minus, digits without a leading zero, a point and digits, an exponent. A plus
    // or a leading zero keeps it text, as in phone numbers and codes.
    qsizetype at = v.startsWith('-') ? 1 : 0;
    const qsizetype intDigits = digitsAt(v, at);
    // A lone zero passes, so 0 and 0.5 are numbers; 007 does not, and falls through to the time
    // and boolean checks at the end.
    if (intDigits > 0 && !(intDigits > 1 && v[at] == '0')) {
        at += intDigits;
        qsizetype scale = 0;
        if (at < v.size() && v[at] == '.') {
            scale = digitsAt(v, at + 1);
            if (scale == 0)
                return KText;
            at += 1 + scale;
        }
        if (at == v.size()) {
            // The two maxima are kept apart because they may come from different values: 1234.5
            // and 0.125 leave 4 and 3, which makes precision 7 and scale 3. The cap keeps an
            // endless run of digits within an int.
            m_intDigits = std::max(m_intDigits, int(std::min<qsizetype>(intDigits, 1000)));
            m_scale = std::max(m_scale, int(std::min<qsizetype>(scale, 1000)));
            if (scale > 0)
                return KDecimal;
            // Up to nine digits fit 32 bits without parsing. From ten on the value decides:
            // 2147483647 is KInt, 2147483648 is KBig.
            if (intDigits < 10)
                return KInt;
            bool ok = false;
            const qlonglong n = QByteArray(v.data(), v.size()).toLongLong(&ok);
            if (!ok)
                return KDecimal; // beyond 64 bits: a decimal of scale 0
            return n >= std::numeric_limits<qint32>::min() &&
                           n <= std::numeric_limits<qint32>::max()
                       ? KInt
                       : KBig;
        }
        // 1.5e3 is a float, while 1e, with no exponent digits, is text. Either way the digit
        // maxima stay as they were.
        if (v[at] == 'e' || v[at] == 'E') {
            ++at;
            if (at < v.size() && (v[at] == '-' || v[at] == '+'))
                ++at;
            const qsizetype exponent = digitsAt(v, at);
            return exponent > 0 && at + exponent == v.size() ? KFloat : KText;
        }
        // The digits ended at some other character, as at the first hyphen of 2024-01-31, so these
        // checks start again from the whole value.
        if (isIsoDate(v))
            return KDate;
        if (isIsoTimestamp(v))
            return KTimestamp;
        if (isIsoTime(v))
            return KTime;
        return KText;
    }
    if (isIsoTime(v)) // a leading zero: 08:30
        return KTime;
    if (isBooleanWord(v))
        return KBool;
    return KText;
}

// An empty value or the NULL text is only counted: it changes neither the type, the longest length
// nor the samples.
void ColumnStats::add(QByteArrayView value) {
    if (value.isEmpty() || (!m_shape.nullText.isEmpty() &&
                            QAnyStringView::equal(QUtf8StringView(value), m_shape.nullText))) {
        ++m_empty;
        return;
    }
    ++m_filled;
    qint64 chars = 0;
    // UTF-8 continuation bytes (10xxxxxx) are skipped, so é, two bytes long, counts as one
    // character.
    for (const char c : value)
        chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    m_longest = std::max(m_longest, chars);
    if (!(m_kinds & KText)) // nothing narrows text again
        m_kinds |= kindOf(value);
    // The sample copies its bytes, so it does not depend on the caller's buffer afterwards.
    if (m_samples.size() < std::size_t(SampleCount) &&
        std::find(m_samples.begin(), m_samples.end(), value) == m_samples.end())
        m_samples.emplace_back(value.data(), value.size());
}

QStringList ColumnStats::samples() const {
    QStringList texts;
    for (const QByteArray& sample : m_samples)
        texts << QString::fromUtf8(sample);
    return texts;
}

// Kinds, maxima and sums come out the same in any order of merging. The samples do not: those
// already here stay first, and `later` only fills the free places.
void ColumnStats::merge(const ColumnStats& later) {
    m_kinds |= later.m_kinds;
    m_intDigits = std::max(m_intDigits, later.m_intDigits);
    m_scale = std::max(m_scale, later.m_scale);
    m_longest = std::max(m_longest, later.m_longest);
    m_empty += later.m_empty;
    m_filled += later.m_filled;
    for (const QByteArray& sample : later.m_samples) {
        if (m_samples.size() >= std::size_t(SampleCount))
            break;
        if (std::find(m_samples.begin(), m_samples.end(), sample) == m_samples.end())
            m_samples.push_back(sample);
    }
}

// The whole set must fit: KInt with KDecimal gives Decimal, but KInt with KDate fits no test and
// ends as Text. The empty set is handled first because it would pass every `within` test and come
// out as Integer.
ColumnType ColumnStats::type() const {
    const unsigned k = m_kinds;
    const auto within = [k](unsigned set) { return (k & ~set) == 0; };
    if (k == 0 || (k & KText))
        return ColumnType::Text;
    if (k == KBool)
        return ColumnType::Boolean;
    if (within(KInt))
        return ColumnType::Integer;
    if (within(KInt | KBig))
        return ColumnType::BigInteger;
    if (within(KInt | KBig | KDecimal))
        return ColumnType::Decimal;
    if (within(KInt | KBig | KDecimal | KFloat))
        return ColumnType::Float;
    if (k == KDate)
        return ColumnType::Date;
    if (within(KDate | KTimestamp))
        return ColumnType::Timestamp;
    if (k == KTime)
        return ColumnType::Time;
    return ColumnType::Text;
}

std::vector<ColumnProfile> columnProfiles(const std::vector<ColumnStats>& stats,
                                          const QStringList& names) {
    std::vector<ColumnProfile> columns;
    columns.reserve(stats.size());
    for (std::size_t i = 0; i < stats.size(); ++i) {
        const ColumnStats& s = stats[i];
        ColumnProfile c;
        c.name =
            qsizetype(i) < names.size() ? names[qsizetype(i)] : QStringLiteral("#%1").arg(i + 1);
        c.type = s.type();
        // Kept for any type: a column set to decimal takes the digits its numbers had.
        c.precision = s.precision();
        c.scale = s.scale();
        c.longest = s.longest();
        c.hasEmpty = s.hasEmpty();
        c.samples = s.samples();
        columns.push_back(std::move(c));
    }
    return columns;
}

namespace {

/** A sample on the profile's one line: its line breaks and tabs written as \n, \r, \t. */
QString oneLine(QString text) {
    return text.replace(u'\n', QLatin1String("\\n"))
        .replace(u'\r', QLatin1String("\\r"))
        .replace(u'\t', QLatin1String("\\t"));
}

QString typeText(const ColumnProfile& c) {
    QString type = columnTypeName(c.type);
    if (c.type == ColumnType::Decimal)
        type += QStringLiteral("(%1,%2)").arg(c.precision).arg(c.scale);
    return type;
}

} // namespace

QString profileText(const std::vector<ColumnProfile>& columns, qint64 records) {
    const QStringList heads = {QStringLiteral("column"), QStringLiteral("type"),
                               QStringLiteral("longest"), QStringLiteral("empty"),
                               QStringLiteral("samples")};
    std::vector<QStringList> rows;
    rows.push_back(heads);
    for (const ColumnProfile& c : columns) {
        rows.push_back({c.name, typeText(c), QString::number(c.longest),
                        c.hasEmpty ? QStringLiteral("yes") : QStringLiteral("no"),
                        oneLine(c.samples.join(QStringLiteral(" | ")))});
    }
    // The header is one of the rows, so headings widen their columns too. The last column keeps
    // width 0, as it is never padded.
    std::vector<qsizetype> widths(heads.size(), 0);
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i + 1 < row.size(); ++i)
            widths[std::size_t(i)] = std::max(widths[std::size_t(i)], row[i].size());
    }
    QString text = QStringLiteral("%1 records, %2 columns\n").arg(records).arg(columns.size());
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i) {
            line += i + 1 < row.size() ? row[i].leftJustified(widths[std::size_t(i)] + 2) : row[i];
        }
        // A column without samples ends in an empty cell, which would leave the padding of the
        // cell before it at the end of the line.
        while (line.endsWith(u' '))
            line.chop(1);
        text += line + u'\n';
    }
    return text;
}

QByteArray profileJson(const std::vector<ColumnProfile>& columns, qint64 records) {
    QJsonArray list;
    for (const ColumnProfile& c : columns) {
        QJsonObject column;
        column.insert(QStringLiteral("name"), c.name);
        column.insert(QStringLiteral("type"), columnTypeName(c.type));
        // The digits get fields of their own, so "type" stays a bare name that columnTypeOf can
        // read, unlike the decimal(7,3) of the text profile.
        if (c.type == ColumnType::Decimal) {
            column.insert(QStringLiteral("precision"), c.precision);
            column.insert(QStringLiteral("scale"), c.scale);
        }
        column.insert(QStringLiteral("longest"), c.longest);
        column.insert(QStringLiteral("nullable"), c.hasEmpty);
        column.insert(QStringLiteral("samples"), QJsonArray::fromStringList(c.samples));
        list.append(column);
    }
    // QJsonObject keeps its keys sorted, so the order of the inserts does not set the order in the
    // output: "columns" comes before "records".
    QJsonObject profile;
    profile.insert(QStringLiteral("records"), records);
    profile.insert(QStringLiteral("columns"), list);
    return QJsonDocument(profile).toJson(QJsonDocument::Indented);
}
