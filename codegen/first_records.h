// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/generation_run.h"

/** Hands out the header and at most the first `count` records of another source. */
class FirstRecordsSource : public RecordSource {
public:
    FirstRecordsSource(RecordSource& source, qint64 count) : m_source(source), m_left(count) {}
    QString readHeader() override { return m_source.readHeader(); }
    bool next(Record& record) override {
        // Nothing past the last record wanted is read.
        if (m_left <= 0 || !m_source.next(record))
            return false;
        --m_left;
        return true;
    }

private:
    RecordSource& m_source;
    qint64 m_left;
};
