// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>

/**
 * Which file a name stands for, as the system sees it: its device and inode, links followed.
 * Two names that give the same identity are one file, whatever their spelling (a link, `./`, a
 * hard link), so an output can be checked against the inputs before anything is written.
 */
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;

    /** The identity of the file `name` (see encodeFileName) names, or none when it is not there. */
    static std::optional<FileIdentity> of(const QString& name);
    /** The identity of an open descriptor, or none. */
    static std::optional<FileIdentity> ofDescriptor(int fd);
};

/** Whether the names `a` and `b` are one existing file. */
bool isSameFile(const QString& a, const QString& b);

/**
 * The first of `inputs` that is the same existing file as `output`, or an empty string when none
 * is (a name that is not there is no file yet, so it is nobody's input).
 */
QString inputReplacedBy(const QString& output, const QStringList& inputs);
