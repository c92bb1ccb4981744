// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"

/*
 * The filters upper and lower: Latin-1 letters by a rule of their own, the others by Qt's, in
 * pieces; on UTF-8 only where each letter and its case are Latin-1.
 * filterRows() names the functions below.
 */

namespace valuefilters {

QStringView casedText(const ValueStep& step, QStringView value, QString& out);
qsizetype casedUnits(const ValueStep& step, QStringView value);
std::optional<QByteArrayView> caseUtf8(const ValueStep& step, QByteArrayView utf8, QByteArray& out);

} // namespace valuefilters
