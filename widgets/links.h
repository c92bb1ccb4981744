// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <optional>

/**
 * The desktop services behind link labels. Results follow one rule: a value greater than 32
 * means success.
 */
class Links {
public:
    virtual ~Links() = default;
    /** Opens a link with whatever the desktop has registered for it. */
    virtual int shellOpen(const QString& link) = 0;
    /**
     * The default value of an association key: for an extension such as ".htm" the name of the
     * program entry that opens such files; for "ENTRY\shell\Open\command" that entry's command.
     */
    virtual std::optional<QString> queryAssociation(const QString& key) = 0;
    /** The program that `command` names; its full path goes to `program`. */
    virtual int findExecutable(const QString& command, QString& program) = 0;
    /** Starts `program` with `argument` as its one argument, without a shell. */
    virtual int startProgram(const QString& program, const QString& argument) = 0;
};
