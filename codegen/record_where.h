// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/piece_condition.h"
#include "core/app_error.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

struct RunMessages;

/** A condition of the records to take that cannot be read. */
class WhereError : public AppError {
public:
    using AppError::AppError;
};

/**
 * The records a run takes: all of them, or those that meet a condition written as in a
 * conditional piece's opening mark after its "?" (COUNTRY in(DE,AT), AGE>=18, NAME|trim); a "!"
 * before it takes those that do not. Each thread tests with a copy of its own.
 */
class RecordWhere {
public:
    /** Every record. */
    RecordWhere() = default;
    /**
     * `condition` read against the header (`fieldNames` empty: fields by position only), its
     * expression compiled. Throws WhereError, worded with `messages` and naming the condition,
     * when it cannot be read.
     */
    RecordWhere(const QString& condition, const QStringList& fieldNames,
                const RunMessages& messages);

    /** Whether some records may be left out. */
    bool active() const { return m_test.has_value(); }
    /**
     * Whether the record of these values is taken. Throws ValueFilterError and
     * RecordTooLargeError from a filter, naming the field and `line`.
     */
    bool takes(const std::vector<QByteArrayView>& values, qint64 line);
    bool takes(const std::vector<QStringView>& values, qint64 line);
    /** A copy with an expression of its own, for another thread. */
    RecordWhere separateCopy() const;

private:
    template <class Value> bool takesValue(Value value, qint64 line);

    std::optional<PieceTest> m_test;
    qsizetype m_column = -1;
    bool m_negated = false;
    QString m_field; // as written, for a filter's error
    PieceTest::Scratch m_scratch;
};
