// SPDX-License-Identifier: MIT
#include "codegen/record_groups.h"

#include "codegen/expansion.h"
#include "core/app_error.h"
#include "core/message_format.h"

#include <limits>

bool RecordGroups::active() const {
    return !between.isEmpty() || !afterLast.isEmpty() || !header.isEmpty() || !footer.isEmpty();
}

QString DecodeGroupEscapes(const QString& text) {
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

std::optional<qint64> ParseGroupSize(const QString& text) {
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

RecordGroups PrepareRecordGroups(const RecordGroupSettings& settings,
                                 const QString& badSizeMessage) {
    const std::optional<qint64> size = ParseGroupSize(settings.size);
    if (!size) {
        // The text may come from any options file: the message shows only its start.
        constexpr qsizetype shown = 255;
        const QString text = settings.size.size() > shown
                                 ? settings.size.left(shown) + QStringLiteral("...")
                                 : settings.size;
        throw AppError(formatMessage(badSizeMessage, {text}));
    }
    RecordGroups groups;
    groups.between = DecodeGroupEscapes(settings.between);
    groups.afterLast = DecodeGroupEscapes(settings.afterLast);
    groups.header = DecodeGroupEscapes(settings.header);
    groups.footer = DecodeGroupEscapes(settings.footer);
    groups.size = *size;
    return groups;
}

RecordGrouper::RecordGrouper(const RecordGroups& groups, bool emptyLineAfter,
                             std::function<void(const QString&)> blockDone)
    : m_groups(groups), m_emptyLineAfter(emptyLineAfter), m_blockDone(std::move(blockDone)) {}

void RecordGrouper::putPending(QString& output, const QString& suffix) {
    // The text goes on the block's last line, before the line end the expander gave it.
    m_pending.chop(2);
    m_pending += suffix;
    AppendOutputLine(output, m_pending);
    if (m_emptyLineAfter)
        AppendOutputLine(output, QString());
    m_hasPending = false;
    if (m_blockDone)
        m_blockDone(m_pendingRecord);
}

void RecordGrouper::add(QString& output, QString& block, const QString& recordText) {
    // A block held back has a successor in its group: full groups were closed at once.
    if (m_hasPending)
        putPending(output, m_groups.between);
    if (m_inGroup == 0 && !m_groups.header.isEmpty())
        AppendOutputLine(output, m_groups.header);
    ++m_inGroup;
    m_pending.swap(block);
    m_pendingRecord = recordText;
    m_hasPending = true;
    if (m_groups.size > 0 && m_inGroup == m_groups.size)
        finish(output);
}

void RecordGrouper::finish(QString& output) {
    if (m_hasPending)
        putPending(output, m_groups.afterLast);
    if (m_inGroup > 0 && !m_groups.footer.isEmpty())
        AppendOutputLine(output, m_groups.footer);
    m_inGroup = 0;
}

void RecordGrouper::abandon(QString& output) {
    if (m_hasPending)
        putPending(output, m_groups.between);
}
