// SPDX-License-Identifier: MIT
#include "core/final_dot.h"

// Text ending in "!" or "." stays unchanged; "done" becomes "done.".
QString withFinalDot(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}
