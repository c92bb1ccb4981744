// SPDX-License-Identifier: MIT
#pragma once

#include "csv/line_source.h"

#include <QChar>
#include <QStringList>
#include <optional>

/** What the first lines of some records show about how they are written. */
struct CsvLook {
    /** The separator of the separator table that cuts the lines into the most even records. */
    std::optional<QChar> separator;
    /**
     * Whether a field in double quotes holds a doubled quote, the separator or a line break:
     * only standard CSV quoting reads such a field right.
     */
    bool quotedFields = false;
};

/**
 * Looks at `lines`, the first lines of some records (the last may be cut short). A separator is
 * seen when the header splits into two or more fields by it; the one whose records all have the
 * header's number of fields wins, then the one with the most fields, then the first in the table.
 */
CsvLook lookAtLines(const QStringList& lines);

/**
 * The first lines of `input` as text: at most `maxLines`, and about `maxChars`; none when it
 * has no lines (its records cut themselves).
 */
QStringList firstLines(RecordInput& input, int maxLines, qsizetype maxChars);

/** How many lines are enough to see how records are written. */
inline constexpr int LookLines = 50;
inline constexpr qsizetype LookChars = qsizetype(1) << 16;
