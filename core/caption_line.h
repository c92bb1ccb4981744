// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

/** The three fields of a caption file's form line or entry line. */
struct CaptionLine {
    bool ok = false;
    QString name;
    QString className;
    QString caption; // everything after the second TAB, further TABs included
};

/** Splits at the first two TABs; fails when the line has fewer than two. */
CaptionLine splitCaptionLine(const QString& line);

/** Window and component names match when equal after folding only a to z to A to Z. */
bool sameComponentName(const QString& a, const QString& b);
