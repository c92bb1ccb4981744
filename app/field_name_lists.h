// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

/** Sorts names as "sort extracted field names" does: without regard to case. */
void sortFieldNames(QStringList& names);
/** The names of the fields by position: #1 to #`count`. */
QStringList positionNames(qsizetype count);
