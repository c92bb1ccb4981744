// SPDX-License-Identifier: MIT
#include "resources/pictures.h"

// The pictures live in a static library: make sure its resources are registered.
static void ensureResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)done;
}

QPixmap openFolderPicture() {
    ensureResources();
    return QPixmap(QStringLiteral(":/pictures/open_folder.xpm"));
}

QPixmap diskettePicture() {
    ensureResources();
    return QPixmap(QStringLiteral(":/pictures/diskette.xpm"));
}

QPixmap handCursorPicture() {
    ensureResources();
    return QPixmap(QStringLiteral(":/pictures/hand.xpm"));
}

QIcon programIcon() {
    ensureResources();
    return QIcon(QPixmap(QStringLiteral(":/pictures/quelbrix.xpm")));
}
