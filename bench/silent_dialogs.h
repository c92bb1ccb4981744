// SPDX-License-Identifier: MIT
#pragma once

#include "widgets/dialogs.h"

#include <QString>
#include <cstdio>
#include <optional>

/**
 * Dialogs for the window benchmarks: messages go to standard error, no file is opened and the
 * file to save is `saveAnswer` (none unless set).
 */
class SilentDialogs : public Dialogs {
public:
    std::optional<QString> saveAnswer;
    std::optional<QString> folderAnswer;

    void message(const QString&, const QString& text) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void errorBox(const QString&, const QString& text) override {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    std::optional<QString> openFile(const QString&, const QStringList&) override {
        return std::nullopt;
    }
    std::optional<QString> saveFile(const QString&, const QStringList&) override {
        return saveAnswer;
    }
    std::optional<QString> openFolder(const QString&) override { return folderAnswer; }
    int question(const QString&, const QString&, const QStringList& buttons) override {
        return int(buttons.size()) - 1;
    }
    bool ask(QDialog&) override { return false; }
};
