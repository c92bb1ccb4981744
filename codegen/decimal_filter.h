// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"

/*
 * The filter decimal: a number as people write it, with a decimal point and no thousands marks.
 * filterRows() names the functions below.
 */

/** The number `value` as the filter decimal writes it, or nothing when it is none. */
std::optional<QString> decimalOf(QStringView value);

namespace valuefilters {

QStringView decimalText(const ValueStep& step, QStringView value, QString& out);

} // namespace valuefilters
