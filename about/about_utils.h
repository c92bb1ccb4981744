// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class QWidget;
class TForm;

/** 1-based position of the last occurrence of `sub` in `s`; 0 when there is none. */
qsizetype lastPos(const QString& sub, const QString& s);

/** The file name of `path` (after the last separator) without its last extension. */
QString fileNameWithoutExt(const QString& path);

/** The last change of the file, in local time, at two-second resolution. */
QDateTime getFileDate(const QString& path);

/** Fits every auto-sizing label of the window to its current text and font. */
void refitAutoSizeLabels(TForm* window);

/**
 * Where a window of `size` goes: centred on `active` (outer geometry), pulled back to its left
 * or top edge when it would start off the screen, or centred on the screen when there is no
 * active window or it would stick out.
 */
QPoint centeredPosition(const std::optional<QRect>& active, QSize size, QSize screen);

/** Centres the window on the application's active window (or on the screen). */
void centerOnActiveForm(QWidget* window);
/** Centres the window on the primary screen. */
void centerOnScreen(QWidget* window);
