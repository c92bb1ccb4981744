// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"

/*
 * The filter decimal: a number as people write it, with a decimal point and no thousands marks.
 * filterRows() names the functions below.
 */

namespace valuefilters {

QStringView decimalText(const ValueStep& step, QStringView value, QString& out);

} // namespace valuefilters
