// SPDX-License-Identifier: MIT
#include "app/editor_records.h"

#include <QTextDocument>

EditorRecordsSource::EditorRecordsSource(const QTextDocument* document) : m_document(document) {}

QString EditorRecordsSource::readHeader() {
    const QTextBlock header = m_document->firstBlock();
    m_block = header.next();
    return header.text();
}

bool EditorRecordsSource::next(Record& record) {
    if (!m_block.isValid())
        return false;
    const bool last = !m_block.next().isValid();
    if (last && m_block.length() <= 1) // empty: only the final line break ended before it
        return false;
    record.text = m_block.text();
    record.line = m_block.blockNumber() + 1;
    m_block = m_block.next();
    return true;
}
