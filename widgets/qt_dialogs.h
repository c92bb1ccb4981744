// SPDX-License-Identifier: MIT
#pragma once

#include "widgets/dialogs.h"

/** The real dialogs: message boxes and the standard file dialogs. */
class QtDialogs : public Dialogs {
public:
    void message(const QString& title, const QString& text) override;
    void errorBox(const QString& title, const QString& text) override;
    std::optional<QString> openFile(const QString& initial, const QStringList& filters) override;
    // Preselects the first filter whose patterns fit the file name in `initial`, else the first
    // one; cancelling gives nullopt.
    std::optional<QString> saveFile(const QString& initial, const QStringList& filters) override;
    std::optional<QString> openFolder(const QString& initial) override;
    // Returns an index into `buttons`; closing the box counts as the last, so 2 with three
    // buttons.
    int question(const QString& title, const QString& text, const QStringList& buttons) override;
    // Blocks until `dialog` closes; rejecting it gives false.
    bool ask(QDialog& dialog) override;
};
