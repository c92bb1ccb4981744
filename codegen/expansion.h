// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/expansion_options.h"

#include <QString>

/**
 * Appends one line to an output text whose lines end with CR LF: after a line break (or into
 * an empty text) the line and CR LF; otherwise CR LF and the line.
 */
void appendOutputLine(QString& output, const QString& line);

/**
 * Appends the block that opens a run's output when the template comment is on: a C comment
 * whose first line reads "Template used:", then the template with each comment end in it
 * broken by a blank, the comment's end line and an empty line.
 */
void appendTemplateComment(QString& output, const QString& templateText);
