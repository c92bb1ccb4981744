// SPDX-License-Identifier: MIT
#include "codegen/file_name_template.h"

#include "codegen/placeholders.h"
#include "codegen/value_chains.h"

#include <array>

namespace {

/*
 * Marks: noncharacters, which no text means to hold and the expander leaves alone. A record's
 * own characters of this range are escaped, and so are the template's, so each one in the
 * expanded name is a mark.
 */
constexpr char16_t FirstEscaped = 0xFDDC;
constexpr char16_t ValueStart = 0xFDDC;
constexpr char16_t ValueEnd = 0xFDDD;
constexpr char16_t WrittenDot = 0xFDDE; // a dot the template writes at a part's start
constexpr char16_t Escape = 0xFDDF;     // the next character, shifted into plane 15, is literal
constexpr char16_t FirstMark = 0xFDE0;  // the numbers' marks, up to U+FDEF
constexpr qsizetype MarkCount = 16;
constexpr char16_t LastEscaped = FirstMark + MarkCount - 1;
constexpr char32_t Shifted = 0xF0000;

bool isEscaped(char16_t u) {
    return u >= FirstEscaped && u <= LastEscaped;
}

void appendEscaped(QString& text, char16_t u) {
    text += QChar(Escape);
    const char32_t shifted = Shifted + u;
    text += QChar(QChar::highSurrogate(shifted));
    text += QChar(QChar::lowSurrogate(shifted));
}

void appendEscapedUtf8(QByteArray& bytes, char16_t u) {
    const char32_t shifted = Shifted + u;
    const char escaped[] = {char(0xEF),
                            char(0xB7),
                            char(0x80 | (Escape & 0x3F)), // U+FDDF
                            char(0xF0 | (shifted >> 18)),
                            char(0x80 | ((shifted >> 12) & 0x3F)),
                            char(0x80 | ((shifted >> 6) & 0x3F)),
                            char(0x80 | (shifted & 0x3F))};
    bytes.append(escaped, sizeof escaped);
}

/** Whether the UTF-8 at `at` is a character of the escaped range (EF B7 and its last byte). */
bool isEscapedUtf8(QByteArrayView bytes, qsizetype at) {
    if (at + 2 >= bytes.size() || uchar(bytes[at]) != 0xEF || uchar(bytes[at + 1]) != 0xB7)
        return false;
    const uchar last = uchar(bytes[at + 2]);
    return last >= 0x80 + (FirstEscaped & 0x3F) && last <= 0x80 + (LastEscaped & 0x3F);
}

} // namespace

bool FileNameTemplate::build(const QString& text, const QString& prefixSuffix,
                             const QStringList& fieldNames, bool marked) {
    const qsizetype pl = prefixSuffix.size();
    // A dot is the template's own at the start of the name or right after a "/" of its text.
    bool partStart = true;
    const auto literal = [&](QStringView segment) {
        if (!marked) {
            m_text += segment;
            return;
        }
        for (const QChar c : segment) {
            if (isEscaped(c.unicode())) {
                appendEscaped(m_text, c.unicode());
            } else if (partStart && c == QLatin1Char('.')) {
                m_text += QChar(WrittenDot);
            } else {
                m_text += c;
            }
            partStart = c == QLatin1Char('/');
        }
    };
    qsizetype scan = 1;
    qsizetype copied = 0; // 0-based: how much of `text` is in m_text
    for (;;) {
        const PlaceholderMatch m = nextPlaceholder(text, scan, prefixSuffix);
        if (m.valueStart <= 0)
            break; // the rest (and any fault in it) is the expander's
        scan = m.nextFrom + pl;
        const qsizetype start = m.markStart - 1;
        const qsizetype end = m.nextFrom - 1 + pl;
        literal(QStringView(text).sliced(copied, start - copied));
        partStart = false;
        copied = end;
        const QStringView whole = QStringView(text).sliced(start, end - start);
        const qsizetype bar = m.name.indexOf(QLatin1Char('|'));
        const QString base = m.name.left(bar < 0 ? m.name.size() : bar);
        if (marked && !m.name.isEmpty() &&
            (fieldIndexOf(m.name, fieldNames) >= 0 || fieldIndexOf(base, fieldNames) >= 0)) {
            // A value: its bounds tell fill() which characters it put in.
            m_text += QChar(ValueStart);
            m_text += whole;
            m_text += QChar(ValueEnd);
            continue;
        }
        const bool record = base.compare(QLatin1String("#record"), Qt::CaseInsensitive) == 0;
        const bool group = base.compare(QLatin1String("#group"), Qt::CaseInsensitive) == 0;
        if (m.name.isEmpty() || (!record && !group)) {
            m_text += whole; // a piece's mark, or a fault that the expander words
            continue;
        }
        ValueChain filters;
        if (bar >= 0) {
            bool raw = false;
            QString fault;
            std::optional<ValueChain> parsed =
                parseFilters(QStringView(m.name).sliced(bar + 1), raw, fault);
            if (!parsed || m_numbers.size() >= std::size_t(MarkCount))
                throw TemplateError(TemplateError::Kind::BadFilter, prefixSuffix, QString(), m.name,
                                    m.markStart - 1);
            filters = std::move(*parsed);
        } else if (m_numbers.size() >= std::size_t(MarkCount)) {
            throw TemplateError(TemplateError::Kind::BadFilter, prefixSuffix, QString(), m.name,
                                m.markStart - 1);
        }
        m_text += QChar(char16_t(FirstMark + m_numbers.size()));
        m_numbers.push_back({group, std::move(filters)});
    }
    const QStringView rest = QStringView(text).sliced(copied);
    // A placeholder left open: the expander words it.
    if (pl > 0 && rest.contains(prefixSuffix)) {
        m_text += rest;
        return false;
    }
    literal(rest);
    return true;
}

FileNameTemplate::FileNameTemplate(const QString& text, const QString& prefixSuffix,
                                   const QStringList& fieldNames, QChar separator) {
    // A template with a fault goes to the expander as written, so that its message quotes it
    // without marks; it expands no name.
    if (!build(text, prefixSuffix, fieldNames, true)) {
        m_text.clear();
        m_numbers.clear();
        build(text, prefixSuffix, fieldNames, false);
    }
    const qsizetype pl = prefixSuffix.size();
    // A value holding the placeholders' mark must not make a placeholder of itself. The mark's
    // first character is escaped only where that cannot change how the record is cut.
    const QChar lead = pl > 0 ? prefixSuffix[0] : QChar();
    if (pl > 0 && !lead.isSurrogate() && !isEscaped(lead.unicode()) && lead != separator &&
        lead != QLatin1Char('"') && lead != QLatin1Char('\r') && lead != QLatin1Char('\n')) {
        m_prefix = prefixSuffix.toUtf8();
        m_prefixLead = QString(lead).toUtf8().size();
    }
}

bool FileNameTemplate::escapeRecord(QByteArrayView utf8, QByteArray& escaped) const {
    qsizetype nextPrefix = m_prefix.isEmpty() ? -1 : utf8.indexOf(m_prefix);
    bool marks = false;
    for (qsizetype at = utf8.indexOf('\xEF'); at >= 0 && !marks; at = utf8.indexOf('\xEF', at + 1))
        marks = isEscapedUtf8(utf8, at);
    if (nextPrefix < 0 && !marks)
        return false;
    escaped.clear();
    escaped.reserve(utf8.size() + 64);
    const QString lead = m_prefix.isEmpty() ? QString() : QString::fromUtf8(m_prefix).first(1);
    for (qsizetype at = 0; at < utf8.size();) {
        if (at == nextPrefix) {
            appendEscapedUtf8(escaped, lead[0].unicode());
            at += m_prefixLead;
            nextPrefix = utf8.indexOf(m_prefix, at);
            continue;
        }
        if (marks && isEscapedUtf8(utf8, at)) {
            appendEscapedUtf8(escaped, char16_t(0xFDC0 + (uchar(utf8[at + 2]) & 0x3F)));
            at += 3;
            continue;
        }
        escaped += utf8[at];
        ++at;
    }
    return true;
}

QString FileNameTemplate::fill(const QString& expanded, qint64 record, qint64 group,
                               NameFault& fault) const {
    fault = NameFault::None;
    QString name;
    name.reserve(expanded.size() + 16);
    std::array<QString, 2> buffers;
    bool partStart = true;
    qsizetype refused = -1;   // where a part begins that begins with a dot no one wrote there
    qsizetype valueFrom = -1; // where the value being put in began, or -1
    qsizetype valueDot = -1;  // where a part begins with a dot of that value
    const auto put = [&](QChar c, bool inValue) {
        if (partStart && c == QLatin1Char('.')) {
            if (inValue && valueDot < 0)
                valueDot = name.size();
            else if (!inValue && refused < 0)
                refused = name.size(); // after empty values, or a value's "/"
        }
        name += c;
        partStart = c == QLatin1Char('/');
    };
    const auto endValue = [&] {
        // A value such as ".env" may name a hidden file; one of dots only (".", "..") may not
        // make a part begin with a dot.
        if (valueDot >= 0 && refused < 0 &&
            QStringView(name).sliced(valueDot).count(QLatin1Char('.')) == name.size() - valueDot)
            refused = valueDot;
        valueFrom = -1;
        valueDot = -1;
    };
    for (qsizetype i = 0; i < expanded.size(); ++i) {
        const char16_t u = expanded[i].unicode();
        const bool inValue = valueFrom >= 0;
        if (u == Escape) {
            // Dropped when a filter has cut it from what it escapes.
            if (i + 2 < expanded.size() && expanded[i + 1].isHighSurrogate() &&
                expanded[i + 2].isLowSurrogate()) {
                const char32_t shifted = QChar::surrogateToUcs4(expanded[i + 1], expanded[i + 2]);
                if (shifted >= Shifted && shifted < Shifted + 0x10000) {
                    put(QChar(char16_t(shifted - Shifted)), inValue);
                    i += 2;
                }
            }
            continue;
        }
        if (u == ValueStart) {
            valueFrom = name.size();
            continue;
        }
        if (u == ValueEnd) {
            endValue();
            continue;
        }
        if (u == WrittenDot) {
            name += QLatin1Char('.');
            partStart = false;
            continue;
        }
        const qsizetype mark = qsizetype(u) - FirstMark;
        if (mark >= 0 && mark < qsizetype(m_numbers.size())) {
            const Number& number = m_numbers[std::size_t(mark)];
            const QString digits = QString::number(number.group ? group : record);
            valueFrom = name.size();
            for (const QChar c : applyChain(number.filters, digits, buffers))
                put(c, true);
            endValue();
            continue;
        }
        put(expanded[i], inValue);
    }
    if (refused >= 0) {
        qsizetype end = name.indexOf(QLatin1Char('/'), refused);
        if (end < 0)
            end = name.size();
        // ".." has a fault of its own.
        if (QStringView(name).sliced(refused, end - refused) != QLatin1String(".."))
            fault = NameFault::DotFromValue;
    }
    return name;
}
