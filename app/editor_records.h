// SPDX-License-Identifier: MIT
#pragma once

#include "csv/line_source.h"

#include <QByteArray>
#include <QTextBlock>

class QTextDocument;

/**
 * The records editor's lines as a run reads them (an empty last line after a final line break is
 * no line), taken one at a time from the editor's document: reading the first records of a long
 * text touches only their lines. Progress counts lines.
 */
class DocumentLines : public LineSource {
public:
    explicit DocumentLines(const QTextDocument* document);
    bool nextLine(QByteArrayView& line) override;
    QByteArrayView lineEnd() override;
    qint64 done() const override { return m_read; }
    qint64 total() const override { return m_total; }
    qint64 lineCountHint() const override { return m_total - m_read; }

private:
    QTextBlock m_block;
    qint64 m_read = 0;
    qint64 m_total = 0;
    QByteArray m_utf8;
};
