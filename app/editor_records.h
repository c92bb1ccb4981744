// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/generation_run.h"

#include <QTextBlock>

class QTextDocument;

/**
 * The records editor's lines as the run reads them (line 0 the header, an empty last line after
 * a final line break no record), taken one at a time from the editor's document: reading the
 * first records of a long text touches only their lines.
 */
class EditorRecordsSource : public RecordSource {
public:
    explicit EditorRecordsSource(const QTextDocument* document);
    QString readHeader() override;
    bool next(Record& record) override;

private:
    const QTextDocument* m_document;
    QTextBlock m_block;
};
