// SPDX-License-Identifier: MIT
#pragma once

class QString;

/** Writes the captions of every window's components, window by window, to `fileName`. */
void saveCaptionFile(const QString& fileName);
/** Gives the windows' components the captions of the file `fileName`. */
void loadCaptionFile(const QString& fileName);
