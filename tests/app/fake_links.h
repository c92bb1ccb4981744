// SPDX-License-Identifier: MIT
#pragma once

#include "widgets/links.h"

#include <QMap>
#include <QStringList>

/** Answers the association questions from a map and records what would have been started. */
class FakeLinks : public Links {
public:
    QMap<QString, QString> associations;
    QString executable; // what findExecutable finds
    int findResult = 42;
    int openResult = 42; // for shellOpen and startProgram
    QStringList calls;

    int shellOpen(const QString& link) override {
        calls << QStringLiteral("open ") + link;
        return openResult;
    }
    std::optional<QString> queryAssociation(const QString& key) override {
        if (!associations.contains(key))
            return std::nullopt;
        return associations.value(key);
    }
    int findExecutable(const QString& command, QString& program) override {
        calls << QStringLiteral("find ") + command;
        program = executable;
        return findResult;
    }
    int startProgram(const QString& program, const QString& argument) override {
        calls << QStringLiteral("start ") + program + QStringLiteral(" | ") + argument;
        return openResult;
    }
};
