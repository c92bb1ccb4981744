// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QPixmap>

/** The 18 x 18 open-folder picture of the file buttons. */
QPixmap openFolderPicture();
/** The 16 x 16 diskette picture of the save button. */
QPixmap diskettePicture();
/** The 32 x 32 two-colour pointing hand of link labels. */
QPixmap handCursorPicture();
/** The About window's 130 x 145 picture: a bronze charioteer holding the reins. */
QPixmap charioteerPicture();
/** The program's icon. */
QIcon programIcon();
