// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

/**
 * The descriptor a file write should go to, found before anything is created:
 * - a standard stream (1 or 2) when `path` names the very file that stream is open on
 *   (/dev/stdout, /proc/self/fd/1, or the file's own name): the stream is written where it
 *   stands, so a shell's ">" keeps its file and ">>" appends;
 * - `Direct` for anything else that is not a regular file (a device, a FIFO): opened and
 *   written as it is, since it cannot be replaced;
 * - `Replace` for a regular file or a new one: written beside it and renamed over it.
 */
struct WriteTarget {
    enum Kind { Replace, Direct, Stream } kind = Replace;
    int stream = -1;
    static WriteTarget of(const QString& path);
};

/**
 * A file written whole or not at all, by the bytes of its name (see encodeFileName): the bytes
 * go to a new file in the same folder that is renamed over the target by commit(); dropped
 * before, it leaves no trace. A link is followed, so the file it points to is replaced; an
 * existing file's permissions carry over. Functions return false and leave errno set.
 */
class AtomicWrite {
public:
    explicit AtomicWrite(const QString& path);
    ~AtomicWrite();
    AtomicWrite(const AtomicWrite&) = delete;
    AtomicWrite& operator=(const AtomicWrite&) = delete;

    bool open();
    bool write(QByteArrayView bytes);
    bool commit();

private:
    QByteArray m_target;
    QByteArray m_temp;
    int m_fd = -1;
};

/** Writes all of `bytes` to `fd`, resuming after interruptions; false with errno on failure. */
bool writeAll(int fd, QByteArrayView bytes);
