// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"

/*
 * The filter url: each of a value's UTF-8 bytes percent-encoded but ASCII letters, digits and the
 * marks - _ . and ~.
 * filterRows() names the functions below.
 */

namespace valuefilters {

QStringView urlText(const ValueStep& step, QStringView value, QString& out);
qsizetype urlUnits(const ValueStep& step, QStringView value);

} // namespace valuefilters
