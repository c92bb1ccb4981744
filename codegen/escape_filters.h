// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"

/*
 * The filters html, xml, json and c: a value escaped as the run's escaping for HTML, JSON or C
 * does it (xml as for HTML, with &apos; for a single quote).
 * filterRows() names the functions below.
 */

namespace valuefilters {

QStringView htmlText(const ValueStep& step, QStringView value, QString& out);
qsizetype htmlUnits(const ValueStep& step, QStringView value);
QStringView xmlText(const ValueStep& step, QStringView value, QString& out);
qsizetype xmlUnits(const ValueStep& step, QStringView value);
QStringView jsonText(const ValueStep& step, QStringView value, QString& out);
qsizetype jsonUnits(const ValueStep& step, QStringView value);
QStringView cText(const ValueStep& step, QStringView value, QString& out);
qsizetype cUnits(const ValueStep& step, QStringView value);

} // namespace valuefilters
