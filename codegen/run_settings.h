// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/expansion.h"
#include "codegen/record_groups.h"
#include "core/editor_lines.h"
#include "csv/separators.h"

#include <QChar>
#include <QString>

class OptionsFile;

/** The settings of a generation run that the window keeps in its options file. */
struct RunSettings {
    QChar separator{TabChar};
    QString prefixSuffix = QStringLiteral("@@");
    ExpansionOptions expansion;
    bool templateComment = true;
    bool standardCsv = false;
    RecordGroupSettings groups;
    LineEnds lineEnds = LineEnds::CrLf;
};

/**
 * The run settings as the window reads them back from its options file: an entry that is
 * missing, empty or (for a number) not a number keeps the window's default. The separator box
 * holds TAB, ";" and ","; any other index selects nothing, which means TAB. The escape and
 * line-end boxes likewise fall back to their first item.
 */
RunSettings readRunSettings(const OptionsFile& options);
