// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QtGlobal>

class Dialogs;
class Links;

/** What a window takes from its surroundings, so tests can point it elsewhere. */
struct Environment {
    /** Full path of the program file; the options, template and caption files are named after it.
     */
    QString programFile;
    Dialogs* dialogs = nullptr;
    Links* links = nullptr;
    /** Where the settings go when they cannot stay beside the program; empty: the user's. */
    QString configFolder;
    /**
     * The most code the output editor is given, in bytes of UTF-8: more would take more memory
     * and time than an editor is worth; such code goes to a file.
     */
    qint64 outputEditorBytes = qint64(256) << 20;
    /** The longest line of code the output editor is given: laying out a longer one takes long. */
    qint64 outputEditorLineBytes = qint64(1) << 20;
};
