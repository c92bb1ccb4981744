// SPDX-License-Identifier: MIT
#include "codegen/record_groups.h"
#include "codegen/field_loops.h"
#include "codegen/lookup_filter.h"

#include "codegen/expansion.h"
#include "codegen/placeholders.h"
#include "codegen/record_expander.h"
#include "core/app_error.h"
#include "core/editor_lines.h"
#include "core/message_format.h"

#include <limits>

bool RecordGroups::active() const {
    return !between.isEmpty() || !afterLast.isEmpty() || !header.isEmpty() || !footer.isEmpty() ||
           !by.isEmpty();
}

/** A text's expander with the numbers it was made for. */
class GroupTexts::Expanded {
public:
    QString text; // with the numbers put in
    std::unique_ptr<RecordExpander> expander;
};

namespace {

/**
 * `text` with @@#group@@ (and, unless `count` < 0, @@#count@@) put in, letter case ignored; a
 * field of the header of that name keeps its meaning.
 */
QString withNumbers(QString text, const QString& ps, const QStringList& fieldNames, qint64 group,
                    qint64 count) {
    const auto isField = [&](const char* name) {
        return fieldIndexOf(QLatin1String(name), fieldNames) >= 0;
    };
    if (isField("#group"))
        group = -1;
    if (isField("#count"))
        count = -1;
    if (group >= 0)
        text.replace(ps + QStringLiteral("#group") + ps, QString::number(group),
                     Qt::CaseInsensitive);
    if (count >= 0)
        text.replace(ps + QStringLiteral("#count") + ps, QString::number(count),
                     Qt::CaseInsensitive);
    return text;
}

} // namespace

GroupTexts::GroupTexts(const RecordGroups& groups, QChar separator, const QString& prefixSuffix,
                       const QStringList& fieldNames, const ExpansionOptions& options,
                       const QString& groupText,
                       const std::function<QString(const TemplateError&)>& worded,
                       const std::function<QString(const LookupFileError&)>& lookupWorded)
    : m_groups(groups), m_separator(separator), m_prefixSuffix(prefixSuffix),
      m_fieldNames(fieldNames), m_footerNames(fieldNames) {
    // @@#count|zfill(3)@@ and other filtered forms: the count is a value of the footer's record,
    // unless a field of the header has that name (and so keeps it).
    if (!fieldNames.isEmpty() && fieldIndexOf(QLatin1String("#count"), fieldNames) < 0) {
        m_footerNames << QStringLiteral("#count");
        m_countValue = true;
    }
    auto plain = std::make_shared<ExpansionOptions>(options);
    // A group's lines get the values' steps, not the code's rows or its empty line.
    plain->rows = {};
    plain->emptyLineAfter = false;
    m_options = std::move(plain);
    // @@#count@@ is the footer's alone: the header is written before the group is known.
    for (const auto& [text, count] :
         {std::pair{m_groups.header, qint64(-1)}, std::pair{m_groups.footer, qint64(1)}}) {
        QStringList fields;
        try {
            analyzeTemplate(withNumbers(text, prefixSuffix, fieldNames, 1, count), prefixSuffix,
                            namesOf(count), fields);
            // Made now, so that a lookup file it cannot read stops the run before any record.
            if (!text.isEmpty())
                expand(count < 0 ? m_header : m_footer, text, {}, 1, count, 0);
        } catch (const TemplateError& error) {
            throw AppError(formatMessage(groupText, {text, worded(error)}));
        } catch (const LookupFileError& error) {
            throw AppError(formatMessage(groupText, {text, lookupWorded(error)}));
        } catch (const ValueFilterError&) {
            // A value its filters refuse: the records' own values come later.
        }
    }
}

GroupTexts::~GroupTexts() = default;

QString GroupTexts::header(const QStringList& first, qint64 group, qint64 line) {
    return expand(m_header, m_groups.header, first, group, -1, line);
}

QString GroupTexts::footer(const QStringList& first, qint64 group, qint64 count, qint64 line) {
    return expand(m_footer, m_groups.footer, first, group, count, line);
}

QString GroupTexts::expand(std::unique_ptr<Expanded>& cache, const QString& text,
                           const QStringList& first, qint64 group, qint64 count, qint64 line) {
    const QString numbered = withNumbers(text, m_prefixSuffix, m_fieldNames, group, count);
    if (!cache || cache->text != numbered) {
        // Made again only when the numbers change what the text is.
        auto made = std::make_unique<Expanded>();
        made->text = numbered;
        QStringList fields;
        analyzeTemplate(numbered, m_prefixSuffix, namesOf(count), fields);
        made->expander = std::make_unique<RecordExpander>(m_separator, m_prefixSuffix, numbered,
                                                          namesOf(count), fields, *m_options);
        cache = std::move(made);
    }
    // Filtered forms of @@#group@@ and @@#now@@ are the expander's computed values.
    cache->expander->setGroupValues(m_runTime, group);
    std::vector<QStringView> values(first.begin(), first.end());
    const QString countText = QString::number(count);
    if (count >= 0 && m_countValue) {
        values.resize(std::size_t(m_fieldNames.size()));
        values.push_back(countText);
    }
    QString out;
    cache->expander->expandValues(values, QStringView(), out, line);
    // The grouper ends the line itself.
    if (out.endsWith(QLatin1String("\r\n")))
        out.chop(2);
    return out;
}

QString decodeGroupEscapes(const QString& text) {
    if (!text.contains(QLatin1Char('\\')))
        return text;
    QString decoded;
    decoded.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c == u'\\' && next == u't') {
            decoded += u'\t';
        } else if (c == u'\\' && next == u'n') {
            decoded += QLatin1String("\r\n");
        } else if (c == u'\\' && next == u'\\') {
            decoded += u'\\';
        } else {
            decoded += c;
            continue;
        }
        ++i;
    }
    return decoded;
}

std::optional<qint64> parseGroupSize(const QString& text) {
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    qint64 size = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        size = size > (largest - digit) / 10 ? largest : size * 10 + digit;
    }
    return size;
}

RecordGroups prepareRecordGroups(const RecordGroupSettings& settings,
                                 const QString& badSizeMessage) {
    const std::optional<qint64> size = parseGroupSize(settings.size);
    if (!size) {
        // The text may come from any options file: the message shows only its start.
        constexpr qsizetype shown = 255;
        const QString text = settings.size.size() > shown
                                 ? settings.size.left(shown) + QStringLiteral("...")
                                 : settings.size;
        throw AppError(formatMessage(badSizeMessage, {text}));
    }
    RecordGroups groups;
    groups.between = decodeGroupEscapes(settings.between);
    groups.afterLast = decodeGroupEscapes(settings.afterLast);
    groups.header = decodeGroupEscapes(settings.header);
    groups.footer = decodeGroupEscapes(settings.footer);
    groups.size = *size;
    return groups;
}

/** One record's code: its own, or borrowed from a batch until the grouper is told to keep it. */
class RecordGrouper::Block : public Utf8CodeOut {
public:
    void append(QByteArrayView more) override { bytes.append(more.data(), more.size()); }
    // Each record's code begins a line of its own, as RecordGrouper has it expanded.
    bool atLineStart() const override { return bytes.isEmpty() || bytes.endsWith('\n'); }
    void clear() {
        borrowed = false;
        // A huge record's room goes back; a small one's is kept for the next.
        constexpr qsizetype kept = qsizetype(1) << 20;
        if (bytes.capacity() > kept)
            bytes = QByteArray();
        else
            bytes.resize(0);
    }
    QByteArrayView code() const { return borrowed ? lent : QByteArrayView(bytes); }

    QByteArray bytes;
    QByteArrayView lent;
    bool borrowed = false;
    bool loneBreaks = false;
};

RecordGrouper::RecordGrouper(const RecordGroups& groups, bool emptyLineAfter, Utf8CodeOut& out,
                             bool savedBreaks)
    : m_groups(groups), m_emptyLineAfter(emptyLineAfter), m_out(out), m_savedBreaks(savedBreaks),
      m_order(groups), m_betweenUtf8(groups.between.toUtf8()),
      m_afterLastUtf8(groups.afterLast.toUtf8()),
      m_betweenBreaks(savedBreaks && !hasOnlyCrLfBreaks(groups.between)),
      m_afterLastBreaks(savedBreaks && !hasOnlyCrLfBreaks(groups.afterLast)),
      m_next(std::make_unique<Block>()), m_pending(std::make_unique<Block>()) {}

RecordGrouper::~RecordGrouper() = default;

Utf8CodeOut& RecordGrouper::nextBytes() {
    m_next->clear();
    return *m_next;
}

void RecordGrouper::putLine(const QString& line) {
    // As appendOutputLine.
    const QByteArray bytes = line.toUtf8();
    EditorBreaksOut breaks(m_out);
    const bool lone = m_savedBreaks && !hasOnlyCrLfBreaks(line);
    Utf8CodeOut& out = lone ? static_cast<Utf8CodeOut&>(breaks) : m_out;
    if (m_out.atLineStart()) {
        out.append(bytes);
        out.append(QByteArrayView("\r\n", 2));
    } else {
        out.append(QByteArrayView("\r\n", 2));
        out.append(bytes);
    }
    if (lone)
        breaks.finish();
}

void RecordGrouper::putPending(bool last) {
    // The suffix goes on the block's last line, before its line end, and the whole is one output
    // line (as appendOutputLine puts it); the editor's line breaks are judged on that line as it
    // ends up.
    const QByteArrayView suffixUtf8 = last ? m_afterLastUtf8 : m_betweenUtf8;
    Block& block = *m_pending;
    const bool atLineStart = m_out.atLineStart();
    const bool lone =
        (m_savedBreaks && block.loneBreaks) || (last ? m_afterLastBreaks : m_betweenBreaks);
    EditorBreaksOut breaks(m_out);
    Utf8CodeOut& out = lone ? static_cast<Utf8CodeOut&>(breaks) : m_out;
    if (!atLineStart)
        out.append(QByteArrayView("\r\n", 2));
    out.append(block.code().chopped(2));
    out.append(suffixUtf8);
    if (atLineStart)
        out.append(QByteArrayView("\r\n", 2));
    if (m_emptyLineAfter)
        out.append(QByteArrayView("\r\n", 2));
    if (lone)
        breaks.finish();
}

/** What GroupOrder has the grouper put out. */
struct RecordGrouper::Put {
    RecordGrouper& grouper;
    void pending(bool last) { grouper.putPending(last); }
    void begin(qint64 group) {
        // The record that opens the group is its first.
        grouper.m_first = grouper.m_valuesOf ? grouper.m_valuesOf->values() : grouper.m_values;
        grouper.m_firstLine = grouper.m_nextLine;
        if (!grouper.m_groups.header.isEmpty())
            grouper.putLine(grouper.m_texts ? grouper.m_texts->header(grouper.m_first, group,
                                                                      grouper.m_firstLine)
                                            : grouper.m_groups.header);
    }
    void footer(qint64 group, qint64 count) {
        grouper.putLine(grouper.m_texts ? grouper.m_texts->footer(grouper.m_first, group, count,
                                                                  grouper.m_firstLine)
                                        : grouper.m_groups.footer);
    }
    void hold() { std::swap(grouper.m_next, grouper.m_pending); }
};

void RecordGrouper::nextKey(QString key, QStringList values, qint64 line) {
    m_nextLine = line;
    m_byValue = true;
    m_nextKey = std::move(key);
    m_values = std::move(values);
    m_valuesOf = nullptr;
}

void RecordGrouper::nextKey(QString key, RecordValues* values, qint64 line) {
    m_nextLine = line;
    m_byValue = true;
    m_nextKey = std::move(key);
    m_values.clear();
    m_valuesOf = values;
}

void RecordGrouper::add(bool loneBreaks) {
    // A record whose pieces left it no line is in no group: no text between, no group of its own.
    if (m_next->code().isEmpty())
        return;
    m_next->loneBreaks = loneBreaks;
    const bool starts = m_byValue && (!m_anyKey || m_nextKey != m_key);
    if (m_byValue) {
        m_anyKey = true;
        m_key = m_nextKey;
    }
    Put put{*this};
    m_order.add(put, starts);
}

void RecordGrouper::addBorrowed(QByteArrayView code, bool loneBreaks) {
    m_next->clear();
    m_next->lent = code;
    m_next->borrowed = true;
    add(loneBreaks);
}

void RecordGrouper::keepHeldBack() noexcept {
    Block& block = *m_pending;
    if (!block.borrowed)
        return;
    block.borrowed = false;
    try {
        block.bytes.resize(0);
        block.bytes.append(block.lent);
    } catch (...) {
        // Out of memory ends the run; the block held back then goes out empty.
        block.bytes = QByteArray::fromRawData("\r\n", 2);
    }
}

void RecordGrouper::finish() {
    Put put{*this};
    m_order.finish(put);
}

void RecordGrouper::abandon() {
    Put put{*this};
    m_order.abandon(put);
}
