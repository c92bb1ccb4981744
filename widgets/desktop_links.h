// SPDX-License-Identifier: MIT
#pragma once

#include "widgets/links.h"

/**
 * Links on a Linux desktop: links open through the desktop's URL opener, the HTML association
 * comes from xdg-mime and the program's desktop entry, programs start with an argument list.
 */
class DesktopLinks : public Links {
public:
    int shellOpen(const QString& link) override;
    std::optional<QString> queryAssociation(const QString& key) override;
    int findExecutable(const QString& command, QString& program) override;
    int startProgram(const QString& program, const QString& argument) override;
};
