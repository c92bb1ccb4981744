#pragma once

#include <QString>

/** The program's version; set when the main window is created, shown in the About window. */
extern QString ProgramVersion;
