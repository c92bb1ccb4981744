// SPDX-License-Identifier: MIT
#include "widgets/cursor_list.h"

#include <QHash>

namespace {
// Keeps the cursors in one map, created at first use; storing at a taken index replaces the old
// cursor.
QHash<int, QCursor>& cursors() {
    static QHash<int, QCursor> list;
    return list;
}
} // namespace

QCursor CursorList::cursor(int index) {
    return cursors().value(index, QCursor(Qt::ArrowCursor));
}

void CursorList::setCursor(int index, const QCursor& cursor) {
    cursors().insert(index, cursor);
}
