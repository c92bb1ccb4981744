// SPDX-License-Identifier: MIT
#include "codegen/code_sinks.h"

#include <algorithm>

void TextCodeSink::begin(qint64 sizeHint) {
    m_begun = true;
    m_text.clear();
    m_decoder.resetState();
    // Room for the whole output up front: growing a large text step by step copies it over and
    // over.
    m_text.reserve(qsizetype(std::min<qint64>(sizeHint, qint64(1) << 28)));
}

void TextCodeSink::write(QByteArrayView code) {
    const qsizetype at = m_text.size();
    if (m_text.capacity() < at + code.size())
        m_text.reserve(std::max(at + code.size(), 2 * m_text.capacity()));
    m_text.resize(at + code.size()); // UTF-8 never takes fewer bytes than UTF-16 takes units
    QChar* end = m_decoder.appendToBuffer(m_text.data() + at, code);
    m_text.truncate(end - m_text.constData());
}
