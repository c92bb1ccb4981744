// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

/** `message` with a "." added when its last character sorts after "." by character code. */
QString withFinalDot(const QString& message);
