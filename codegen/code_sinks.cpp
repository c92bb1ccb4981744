// SPDX-License-Identifier: MIT
#include "codegen/code_sinks.h"

#include "core/byte_scan.h"
#include "core/text_file.h"

#include <algorithm>

namespace {
const QChar CutMark(0x2026);
} // namespace

CodeLimitError::CodeLimitError(qint64 limit, bool line)
    : AppError((line ? QStringLiteral("A line of the code is longer than %1.")
                     : QStringLiteral("The code is larger than %1."))
                   .arg(byteSizeText(limit))),
      limit(limit), line(line) {}

void TextCodeSink::begin(qint64 sizeHint) {
    m_begun = true;
    m_text.clear();
    m_bytes = 0;
    m_lineBytes = 0;
    m_overLimit = false;
    m_decoder.resetState();
    // Room for the whole output up front: growing a large text step by step copies it over and
    // over.
    qint64 room = std::min<qint64>(sizeHint, qint64(1) << 28);
    if (m_limit >= 0)
        room = std::min(room, m_limit); // never more than the code may take
    m_text.reserve(qsizetype(room));
}

void TextCodeSink::write(QByteArrayView code) {
    m_bytes += code.size();
    if (m_limit >= 0 && m_bytes > m_limit) {
        m_overLimit = true;
        throw CodeLimitError(m_limit, false);
    }
    // A line may go on from one piece into the next.
    for (qsizetype from = 0; m_lineLimit >= 0;) {
        const qsizetype at = bytescan::findAnyOf<'\r', '\n'>(code.data(), code.size(), from);
        m_lineBytes += (at < 0 ? code.size() : at) - from;
        if (m_lineBytes > m_lineLimit) {
            m_overLimit = true;
            throw CodeLimitError(m_lineLimit, true);
        }
        if (at < 0)
            break;
        m_lineBytes = 0;
        from = at + 1;
    }
    const qsizetype at = m_text.size();
    if (m_text.capacity() < at + code.size())
        m_text.reserve(std::max(at + code.size(), 2 * m_text.capacity()));
    m_text.resize(at + code.size()); // UTF-8 never takes fewer bytes than UTF-16 takes units
    QChar* end = m_decoder.appendToBuffer(m_text.data() + at, code);
    m_text.truncate(end - m_text.constData());
}

void GlanceCodeSink::begin(qint64) {
    m_text.clear();
    m_lineChars = 0;
    m_full = false;
    m_decoder.resetState();
}

void GlanceCodeSink::write(QByteArrayView code) {
    // In slices: a record's code of a gigabyte is never decoded whole just to be cut.
    constexpr qsizetype Slice = qsizetype(1) << 16;
    for (qsizetype at = 0; at < code.size() && !m_full; at += Slice)
        take(QString(m_decoder.decode(code.sliced(at, std::min(Slice, code.size() - at)))));
}

QString GlanceCodeSink::cut(QStringView text, qsizetype maxLineChars, qsizetype maxChars) {
    GlanceCodeSink sink(maxLineChars, maxChars);
    sink.take(text);
    return sink.takeCode();
}

void GlanceCodeSink::take(QStringView text) {
    for (const QChar c : text) {
        if (m_text.size() >= m_maxChars) {
            m_text += QLatin1String("\r\n");
            m_text += CutMark;
            m_full = true;
            return;
        }
        if (c == u'\n' || c == u'\r') {
            m_text += c;
            m_lineChars = 0;
        } else if (m_lineChars < m_maxLineChars) {
            m_text += c;
            ++m_lineChars;
        } else if (m_lineChars++ == m_maxLineChars) {
            m_text += CutMark;
        }
    }
}
