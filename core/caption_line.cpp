// SPDX-License-Identifier: MIT
#include "core/caption_line.h"

#include "core/text_rules.h"

// Cuts a line at its first two TABs; without both, ok stays false and the fields empty.
CaptionLine splitCaptionLine(const QString& line) {
    CaptionLine result;
    const qsizetype first = line.indexOf(QLatin1Char('\t'));
    if (first < 0)
        return result;
    const qsizetype second = line.indexOf(QLatin1Char('\t'), first + 1);
    if (second < 0)
        return result;
    result.ok = true;
    result.name = line.left(first);
    // The middle field may be empty: TABs at 1 and 2 give length 0.
    result.className = line.mid(first + 1, second - first - 1);
    result.caption = line.mid(second + 1);
    return result;
}

bool sameComponentName(const QString& a, const QString& b) {
    return equalsIgnoringAsciiCase(a, b);
}
