// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

/*
 * The window holds the template and the generated code in plain-text editors, which keep text
 * as lines: whatever the editor takes for a line break is written back as CR LF. These functions
 * give the same text without an editor.
 */

/**
 * The lines a plain-text editor makes of `text`. It breaks lines at CR LF (one break), CR, LF,
 * U+2029 and Qt's frame marks U+FDD0 and U+FDD1; a text ending in a break ends in an empty line.
 */
QStringList splitEditorLines(QStringView text);

/** Whether `text` holds a character at which the editor breaks lines. */
bool hasEditorBreak(QStringView text);

/** Whether `text` has no line break other than CR LF, so the editor gives it back unchanged. */
bool hasOnlyCrLfBreaks(QStringView text);

/**
 * What "Save code..." writes of a run's `output`: the window hands the output to its editor with
 * every CR LF turned into LF, and saves the editor's lines joined by CR LF.
 */
QString textAsEditorSaves(QStringView output);
