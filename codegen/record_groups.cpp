// SPDX-License-Identifier: MIT
#include "codegen/record_groups.h"

#include "codegen/expansion.h"
#include "core/app_error.h"
#include "core/message_format.h"

#include <limits>

bool RecordGroups::active() const {
    return !between.isEmpty() || !afterLast.isEmpty() || !header.isEmpty() || !footer.isEmpty();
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

RecordGrouper::RecordGrouper(const RecordGroups& groups, bool emptyLineAfter,
                             std::function<void(const QString&)> blockDone)
    : m_groups(groups), m_emptyLineAfter(emptyLineAfter), m_blockDone(std::move(blockDone)),
      m_order(groups) {}

/** What GroupOrder has the text grouper put out. */
struct RecordGrouper::Put {
    RecordGrouper& grouper;
    QString& output;
    QString* block = nullptr;
    const QString* recordText = nullptr;

    void pending(bool last) {
        // The text goes on the block's last line, before the line end the expander gave it.
        QString& text = grouper.m_pending;
        text.chop(2);
        text += last ? grouper.m_groups.afterLast : grouper.m_groups.between;
        appendOutputLine(output, text);
        if (grouper.m_emptyLineAfter)
            appendOutputLine(output, QString());
        if (grouper.m_blockDone)
            grouper.m_blockDone(grouper.m_pendingRecord);
    }
    void line(const QString& text) { appendOutputLine(output, text); }
    void hold() {
        grouper.m_pending.swap(*block);
        grouper.m_pendingRecord = *recordText;
    }
};

void RecordGrouper::add(QString& output, QString& block, const QString& recordText) {
    Put put{*this, output, &block, &recordText};
    m_order.add(put);
}

void RecordGrouper::finish(QString& output) {
    Put put{*this, output};
    m_order.finish(put);
}

void RecordGrouper::abandon(QString& output) {
    Put put{*this, output};
    m_order.abandon(put);
}

/** One record's code, as bytes or as text. */
class Utf8RecordGrouper::Block : public Utf8CodeOut {
public:
    void append(QByteArrayView more) override { bytes.append(more.data(), more.size()); }
    // Each record's code begins a line of its own, as RecordGrouper has it expanded.
    bool atLineStart() const override { return bytes.isEmpty() || bytes.endsWith('\n'); }
    void clear() {
        // A huge record's room goes back; a small one's is kept for the next.
        constexpr qsizetype kept = qsizetype(1) << 20;
        if (bytes.capacity() > kept)
            bytes = QByteArray();
        else
            bytes.resize(0);
        if (text.capacity() > kept)
            text = QString();
        else
            text.resize(0);
    }

    QByteArray bytes;
    QString text;
    bool isText = false;
    bool loneBreaks = false;
};

Utf8RecordGrouper::Utf8RecordGrouper(const RecordGroups& groups, bool emptyLineAfter,
                                     Utf8CodeOut& out, EncodeText encodeText)
    : m_groups(groups), m_emptyLineAfter(emptyLineAfter), m_out(out),
      m_encodeText(std::move(encodeText)), m_order(groups), m_betweenUtf8(groups.between.toUtf8()),
      m_afterLastUtf8(groups.afterLast.toUtf8()), m_next(std::make_unique<Block>()),
      m_pending(std::make_unique<Block>()) {}

Utf8RecordGrouper::~Utf8RecordGrouper() = default;

Utf8CodeOut& Utf8RecordGrouper::nextBytes() {
    m_next->clear();
    m_next->isText = false;
    return *m_next;
}

QString& Utf8RecordGrouper::nextText() {
    m_next->clear();
    m_next->isText = true;
    return m_next->text;
}

void Utf8RecordGrouper::putLine(const QString& line) {
    // As appendOutputLine; header and footer hold no line break but CR LF.
    const QByteArray bytes = line.toUtf8();
    if (m_out.atLineStart()) {
        m_out.append(bytes);
        m_out.append(QByteArrayView("\r\n", 2));
    } else {
        m_out.append(QByteArrayView("\r\n", 2));
        m_out.append(bytes);
    }
}

void Utf8RecordGrouper::putPending(bool last) {
    // As RecordGrouper: the suffix goes on the block's last line, before its line end, and the
    // whole is one output line; the editor's line breaks are judged on that line as it ends up.
    const QString& suffix = last ? m_groups.afterLast : m_groups.between;
    const QByteArrayView suffixUtf8 = last ? m_afterLastUtf8 : m_betweenUtf8;
    Block& block = *m_pending;
    const bool atLineStart = m_out.atLineStart();
    if (block.isText) {
        QString line = QStringView(block.text).chopped(2).toString() + suffix;
        line = atLineStart ? line + QStringLiteral("\r\n") : QStringLiteral("\r\n") + line;
        if (m_emptyLineAfter)
            line += QStringLiteral("\r\n");
        m_encoded.resize(0);
        m_encodeText(line, m_encoded);
        m_out.append(m_encoded);
    } else {
        EditorBreaksOut breaks(m_out);
        Utf8CodeOut& out = block.loneBreaks ? static_cast<Utf8CodeOut&>(breaks) : m_out;
        if (!atLineStart)
            out.append(QByteArrayView("\r\n", 2));
        out.append(QByteArrayView(block.bytes).chopped(2));
        out.append(suffixUtf8);
        if (atLineStart)
            out.append(QByteArrayView("\r\n", 2));
        if (m_emptyLineAfter)
            out.append(QByteArrayView("\r\n", 2));
        if (block.loneBreaks)
            breaks.finish();
    }
}

/** What GroupOrder has the UTF-8 grouper put out. */
struct Utf8RecordGrouper::Put {
    Utf8RecordGrouper& grouper;
    void pending(bool last) { grouper.putPending(last); }
    void line(const QString& text) { grouper.putLine(text); }
    void hold() { std::swap(grouper.m_next, grouper.m_pending); }
};

void Utf8RecordGrouper::add(bool loneBreaks) {
    m_next->loneBreaks = loneBreaks && !m_next->isText;
    Put put{*this};
    m_order.add(put);
}

void Utf8RecordGrouper::finish() {
    Put put{*this};
    m_order.finish(put);
}

void Utf8RecordGrouper::abandon() {
    Put put{*this};
    m_order.abandon(put);
}
