// SPDX-License-Identifier: MIT
#include "codegen/file_name_template.h"

#include "codegen/placeholders.h"

#include <array>

namespace {

/** Marks for the numbers: characters no text holds (noncharacters the expander leaves alone). */
constexpr char16_t FirstMark = 0xFDE0;
// The marks run from 0xFDE0 to 0xFDEF, so a template has room for sixteen number placeholders; one
// more throws.
constexpr qsizetype MarkCount = 16;

} // namespace

// Copies `text` into m_text piece by piece, with one mark for each number placeholder. Positions
// from nextPlaceholder count from 1, `copied` from 0.
FileNameTemplate::FileNameTemplate(const QString& text, const QString& prefixSuffix,
                                   const QStringList& fieldNames) {
    const qsizetype pl = prefixSuffix.size();
    qsizetype scan = 1;
    qsizetype copied = 0; // 0-based: how much of `text` is in m_text
    for (;;) {
        const PlaceholderMatch m = nextPlaceholder(text, scan, prefixSuffix);
        if (m.valueStart <= 0)
            break; // the rest (and any fault in it) is the expander's
        scan = m.nextFrom + pl;
        // Skipping leaves `copied` where it is, so the placeholder reaches the expander unchanged
        // with the next piece of text.
        if (m.name.isEmpty() || fieldIndexOf(m.name, fieldNames) >= 0)
            continue;
        const qsizetype bar = m.name.indexOf(QLatin1Char('|'));
        const QString base = m.name.left(bar < 0 ? m.name.size() : bar);
        const bool record = base.compare(QLatin1String("#record"), Qt::CaseInsensitive) == 0;
        const bool group = base.compare(QLatin1String("#group"), Qt::CaseInsensitive) == 0;
        if (!record && !group)
            continue;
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
        m_text += QStringView(text).sliced(copied, m.markStart - 1 - copied);
        // The mark's offset from FirstMark is the index its Number gets below, so the mark must be
        // made before the push.
        m_text += QChar(char16_t(FirstMark + m_numbers.size()));
        // With @@ as prefixSuffix, out_@@#record@@.txt gives out_, then the mark, and `copied`
        // becomes 15, where .txt begins.
        copied = m.nextFrom - 1 + pl;
        m_numbers.push_back({group, std::move(filters)});
    }
    m_text += QStringView(text).sliced(copied);
}

// Walks the expanded name once; digits put in are not searched for marks again.
QString FileNameTemplate::fill(const QString& expanded, qint64 record, qint64 group) const {
    if (m_numbers.empty())
        return expanded;
    QString name;
    name.reserve(expanded.size() + 16);
    std::array<QString, 2> buffers;
    for (const QChar c : expanded) {
        const qsizetype mark = c.unicode() - FirstMark;
        // With two numbers, 0xFDE1 is mark 1, while 0xFDE2 and characters below 0xFDE0 are kept as
        // they are.
        if (mark < 0 || mark >= qsizetype(m_numbers.size())) {
            name += c;
            continue;
        }
        const Number& number = m_numbers[std::size_t(mark)];
        const QString digits = QString::number(number.group ? group : record);
        name += applyChain(number.filters, digits, buffers);
    }
    return name;
}
