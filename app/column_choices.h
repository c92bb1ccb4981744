// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/column_profile.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

/** What the user set for one column: the type to use (none: the inferred one) and the key. */
struct ColumnChoice {
    QString name;
    std::optional<ColumnType> type;
    bool key = false;
};
using ColumnChoices = std::vector<ColumnChoice>;

/** The columns as a statement is made of them: the profile with the types set, and the keys. */
struct TypedColumns {
    std::vector<ColumnProfile> columns;
    QStringList keys;
};

/** `profile` with the types of `choices` where they set one, and the columns chosen as keys. */
inline TypedColumns typedColumns(const std::vector<ColumnProfile>& profile,
                                 const ColumnChoices& choices) {
    TypedColumns typed{profile, {}};
    for (std::size_t i = 0; i < typed.columns.size() && i < choices.size(); ++i) {
        if (choices[i].type)
            typed.columns[i].type = *choices[i].type;
        if (choices[i].key)
            typed.keys << typed.columns[i].name;
    }
    return typed;
}
