// SPDX-License-Identifier: MIT
#include "app/editor_records.h"

#include <QTextDocument>

DocumentLines::DocumentLines(const QTextDocument* document)
    : m_block(document->firstBlock()), m_total(document->blockCount()) {
    // An empty last line after a final line break is no line (the only line is one, though).
    if (m_total > 1 && document->lastBlock().length() <= 1)
        --m_total;
}

bool DocumentLines::nextLine(QByteArrayView& line) {
    if (m_read >= m_total || !m_block.isValid())
        return false;
    line = utf8Into(editorLineText(m_block.text(), m_read == 0), m_utf8);
    m_block = m_block.next();
    ++m_read;
    return true;
}

QByteArrayView DocumentLines::lineEnd() {
    return m_read < m_total ? QByteArrayView("\r\n", 2) : QByteArrayView();
}
