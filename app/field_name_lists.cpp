// SPDX-License-Identifier: MIT
#include "app/field_name_lists.h"

#include <QCollator>
#include <algorithm>

// Sorts field names in place by a collator's locale-aware order, or numbers them by position: a
// count of 3 gives #1, #2, #3.
void sortFieldNames(QStringList& names) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), collator);
}

QStringList positionNames(qsizetype count) {
    QStringList names;
    names.reserve(count);
    for (qsizetype n = 1; n <= count; ++n)
        names.append(QLatin1Char('#') + QString::number(n));
    return names;
}
