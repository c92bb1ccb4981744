/*
 * Accepts a caption file's name and leaves the captions as they are.
 */
#include "app/quelbrix_mw.h"

void TForm1::LoadCaptions(const QString& fileName) {
    Q_UNUSED(fileName);
}
