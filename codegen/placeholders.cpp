// SPDX-License-Identifier: MIT
#include "codegen/placeholders.h"

#include "core/text_rules.h"

#include <cstdint>

namespace {
constexpr qsizetype MaxContext = 255;
} // namespace

PlaceholderMatch nextPlaceholder(const QString& text, qsizetype start,
                                 const QString& prefixSuffix) {
    PlaceholderMatch match;
    const qsizetype pl = prefixSuffix.size();
    const qsizetype open = (pl == 0 || start > text.size())
                               ? -1
                               : text.indexOf(prefixSuffix, std::max<qsizetype>(start, 1) - 1);
    if (open < 0) {
        match.valueStart = 0;
        return match;
    }
    match.markStart = open + 1;
    // The closing search starts right behind the opening mark: the marks never share characters.
    const qsizetype close = text.indexOf(prefixSuffix, open + pl);
    if (close < 0)
        return match;
    match.valueStart = open + pl + 1;
    match.nextFrom = close + 1;
    match.name = text.mid(open + pl, close - open - pl);
    return match;
}

qsizetype fieldIndexOf(const QString& name, const QStringList& list) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (equalsIgnoringAsciiCase(list.at(i), name))
            return i;
    return -1;
}

std::size_t FieldLookup::FoldedHash::operator()(QStringView text) const noexcept {
    std::uint64_t h = 1469598103934665603u; // FNV-1a
    for (QChar c : text)
        h = (h ^ asciiUpper(c.unicode())) * 1099511628211u;
    return std::size_t(h ^ (h >> 29));
}

bool FieldLookup::FoldedEqual::operator()(QStringView a, QStringView b) const noexcept {
    return equalsIgnoringAsciiCase(a, b);
}

FieldLookup::FieldLookup(const QStringList& list) : m_names(list) {
    m_first.reserve(std::size_t(m_names.size()));
    for (qsizetype i = 0; i < m_names.size(); ++i)
        m_first.emplace(QStringView(m_names.at(i)), i); // the first of equal names stays
}

qsizetype FieldLookup::indexOf(QStringView name) const {
    const auto it = m_first.find(name);
    return it == m_first.end() ? -1 : it->second;
}

void analyzeTemplate(const QString& text, const QString& prefixSuffix,
                     const QStringList& fieldNames, QStringList& templateFields) {
    templateFields.clear();
    const FieldLookup fields(fieldNames);
    qsizetype scan = 1;
    for (;;) {
        const PlaceholderMatch m = nextPlaceholder(text, scan, prefixSuffix);
        if (m.valueStart < 0)
            throw TemplateError(TemplateError::Kind::NotTerminated, prefixSuffix,
                                text.mid(scan - 1, MaxContext), QString());
        if (m.valueStart == 0)
            return;
        scan = m.nextFrom + prefixSuffix.size();
        if (m.name.isEmpty())
            continue;
        if (fields.indexOf(m.name) < 0)
            throw TemplateError(TemplateError::Kind::NotAvailable, prefixSuffix, QString(), m.name);
        templateFields.append(m.name);
    }
}

QString templateText(const QStringList& editorLines) {
    QString text = editorLines.join(QLatin1String("\r\n"));
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text;
}
