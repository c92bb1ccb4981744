// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>
#include <QtGlobal>

/**
 * How much of the records a run reads: all of them, only the first few, or the first few for a
 * glance (the preview, the hints), each line cut after GlanceLineBytes with a mark.
 */
enum class InputReach { All, Start, Glance };
inline constexpr qsizetype GlanceLineBytes = qsizetype(1) << 16;

/** The window's lists as the last run or extraction left them. */
struct WindowLists {
    QStringList fieldNames;     // the header's field names
    QStringList templateFields; // the names the template used
};
