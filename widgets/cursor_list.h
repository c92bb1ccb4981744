// SPDX-License-Identifier: MIT
#pragma once

#include <QCursor>

/** The program's own cursors by index, as windows store them. */
namespace CursorList {
/** The cursor stored at `index`, or the default pointer when none is. */
QCursor cursor(int index);
void setCursor(int index, const QCursor& cursor);
} // namespace CursorList

/** Index of the pointing-hand cursor of link labels. */
inline constexpr int HandCursorIndex = 11;
