/*
 * Defines the one shared version string, null until it is assigned.
 */
#include "app/program_version.h"

QString ProgramVersion;
