// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"

#include <QUuid>

/*
 * Values computed from a value: md5, sha1 and sha256 (the lower-case hex of the digest of the
 * value's UTF-8), uuid (a name-based UUID, version 5, of the value's UTF-8 in ValueUuidSpace, so
 * that a value gives the same UUID on every run) and uuid4 (a random UUID, version 4, that does
 * not depend on the value: the one value a run cannot give again).
 * filterRows() names the functions below.
 */

namespace valuefilters {

/** The namespace of the filter uuid; the README states it, so that others can make the same. */
inline const QUuid ValueUuidSpace{"e5e37def-1e62-4f3f-ae8d-2e7b55b59871"};

QStringView digestText(const ValueStep& step, QStringView value, QString& out);
qsizetype digestUnits(const ValueStep& step, QStringView value);
std::pair<qsizetype, qsizetype> digestGrowth(const ValueStep& step);
std::optional<QByteArrayView> digestUtf8(const ValueStep& step, QByteArrayView value,
                                         QByteArray& out);

} // namespace valuefilters
