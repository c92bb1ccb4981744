// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"

/*
 * The filter replace: every find in one pass, however many there are and however long the
 * find.
 * filterRows() names the functions below.
 */

/**
 * `text` with every `find` in it (case and all, left to right, never overlapping) replaced by
 * `with`, as the filter replace does it: in one pass, however many there are.
 */
QString replaced(QStringView text, QStringView find, QStringView with);

namespace valuefilters {

QStringView replaceText(const ValueStep& step, QStringView value, QString& out);
qsizetype replaceUnits(const ValueStep& step, QStringView value);
std::pair<qsizetype, qsizetype> replaceGrowth(const ValueStep& step);

} // namespace valuefilters
