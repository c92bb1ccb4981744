// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"

/*
 * The filters sql (a literal: NULL, a number as it is, else quoted) and ident (a name in the
 * quotes of its dialect).
 * filterRows() names the functions below.
 */

namespace valuefilters {

bool sqlAccepts(const ValueStep& step);
void sqlPrepare(ValueStep& step);
std::pair<qsizetype, qsizetype> sqlGrowth(const ValueStep& step);
QStringView sqlLiteralText(const ValueStep& step, QStringView value, QString& out);
qsizetype sqlUnits(const ValueStep& step, QStringView value);
std::optional<QByteArrayView> sqlUtf8(const ValueStep& step, QByteArrayView utf8, QByteArray& out);
bool identAccepts(const ValueStep& step);
QStringView identText(const ValueStep& step, QStringView value, QString& out);
qsizetype identUnits(const ValueStep& step, QStringView value);

} // namespace valuefilters
