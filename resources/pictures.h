#pragma once

#include <QIcon>
#include <QPixmap>

/** The 18 x 18 open-folder picture of the file buttons. */
QPixmap openFolderPicture();
/** The 16 x 16 diskette picture of the save button. */
QPixmap diskettePicture();
/** The program's icon. */
QIcon programIcon();
