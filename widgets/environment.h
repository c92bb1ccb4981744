// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class Dialogs;
class Links;

/** What a window takes from its surroundings, so tests can point it elsewhere. */
struct Environment {
    /** Full path of the program file; the options, template and caption files lie beside it. */
    QString programFile;
    Dialogs* dialogs = nullptr;
    Links* links = nullptr;
};
