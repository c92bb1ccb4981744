// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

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

/** Each CR LF of `text` as the LF alone, in place: how a run's code goes into an editor. */
void crLfToLf(QString& text);

/** The line ends of saved code: CR LF as the editor saves, or LF alone. */
enum class LineEnds { CrLf, Lf };

/** The line ends for a command-line name ("crlf", "lf"); nothing for another name. */
std::optional<LineEnds> lineEndsNamed(QStringView name);
/** The line ends for the window's item index (0 CR LF, 1 LF); nothing outside the list. */
std::optional<LineEnds> lineEndsAt(int index);

/**
 * Saved code (every line break CR LF, as textAsEditorSaves gives it) with `ends`: unchanged for
 * CrLf, each CR LF as LF for Lf. Every way of writing code goes through this one rule.
 */
QString withLineEnds(QStringView savedText, LineEnds ends);
