// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QDialog;

/** The questions and notices the program shows; faked in tests so nothing blocks. */
class Dialogs {
public:
    virtual ~Dialogs() = default;
    /** A plain notice: the title, the text, one OK button, no icon, centred on the screen. */
    virtual void message(const QString& title, const QString& text) = 0;
    /** The error box: the title, an error icon, the text, one OK button. */
    virtual void errorBox(const QString& title, const QString& text) = 0;
    /**
     * Asks for a file to open, starting at `initial` (a folder or a file); nothing when the user
     * cancels. `filters` are the file types offered ("CSV files (*.csv *.txt)"), the first one
     * chosen.
     */
    virtual std::optional<QString> openFile(const QString& initial, const QStringList& filters) = 0;
    /**
     * Asks for a file to save to (confirming a replacement); nothing when cancelled. The first
     * of `filters` that fits the name `initial` is chosen.
     */
    virtual std::optional<QString> saveFile(const QString& initial, const QStringList& filters) = 0;
    /** Asks for a folder, starting at `initial`; nothing when the user cancels. */
    virtual std::optional<QString> openFolder(const QString& initial) = 0;
    /**
     * A question with the title, a question icon, the text and one button per caption of
     * `buttons` ("&" marks a mnemonic), the first one the default. Gives the index of the button
     * chosen; the last button also stands for Escape and for closing the box.
     */
    virtual int question(const QString& title, const QString& text, const QStringList& buttons) = 0;
    /**
     * Shows `dialog`, a form the window put together, modally; true when it was accepted. The
     * caller reads the answers from its fields afterwards.
     */
    virtual bool ask(QDialog& dialog) = 0;
};
