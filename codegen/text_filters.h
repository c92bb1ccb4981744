// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"

/*
 * The filters that trim, default, cut or fill a value: trim, default, left, right, pad and
 * zfill (left, right, pad and zfill count characters).
 * filterRows() names the functions below.
 */

namespace valuefilters {

QStringView trimText(const ValueStep& step, QStringView value, QString& out);
std::optional<QByteArrayView> trimUtf8(const ValueStep& step, QByteArrayView utf8, QByteArray& out);
QStringView defaultText(const ValueStep& step, QStringView value, QString& out);
qsizetype defaultUnits(const ValueStep& step, QStringView value);
std::pair<qsizetype, qsizetype> defaultGrowth(const ValueStep& step);
QStringView leftText(const ValueStep& step, QStringView value, QString& out);
QStringView rightText(const ValueStep& step, QStringView value, QString& out);
QStringView padText(const ValueStep& step, QStringView value, QString& out);
QStringView zfillText(const ValueStep& step, QStringView value, QString& out);
qsizetype filledUnits(const ValueStep& step, QStringView value);
std::pair<qsizetype, qsizetype> filledGrowth(const ValueStep& step);

} // namespace valuefilters
