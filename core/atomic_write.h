// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <csignal>
#include <sys/types.h>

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
 * go to a temporary file in the same folder that takes the target's place in commit(), after
 * fsync; dropped before, it leaves no trace. A link is followed, so the file it points to is
 * replaced; an existing file's permissions carry over. Functions return false and leave errno
 * set.
 *
 * Where the file system has them (Linux, O_TMPFILE), the temporary has no name until commit():
 * it then gets a name of its own beside the target (linkat) that is renamed over it at once,
 * since a link cannot replace a file. Such a file cannot outlive the program, however it ends.
 * Elsewhere the temporary is named beside the target from the start ("<target>.XXXXXX").
 * Either way the names in use are kept in a small registry that removeTemporariesOnSignals()
 * lets signal handlers clear.
 */
class AtomicWrite {
public:
    /** Where the bytes wait for commit(). */
    enum class Temporary {
        Anonymous, ///< a file without a name where the file system has it, else Named
        Named,     ///< a named file beside the target
    };

    explicit AtomicWrite(const QString& path, Temporary temporary = Temporary::Anonymous);
    ~AtomicWrite();
    AtomicWrite(const AtomicWrite&) = delete;
    AtomicWrite& operator=(const AtomicWrite&) = delete;

    bool open();
    bool write(QByteArrayView bytes);
    bool commit();

    /** After open(): whether the bytes go to a file without a name. */
    bool anonymous() const { return m_anonymous; }

private:
    bool openAnonymous(mode_t mode, bool keepMode);
    bool openNamed(mode_t mode);
    bool linkAnonymous();
    void dropNamed();

    QByteArray m_target;
    QByteArray m_temp; ///< the named temporary, while there is one
    Temporary m_temporary;
    int m_fd = -1;
    qint64 m_written = 0;   ///< bytes written so far
    qint64 m_startedTo = 0; ///< the disk has been asked to take the bytes up to here
    int m_slot = -1;        ///< the named temporary's place in the registry, or -1
    bool m_anonymous = false;
};

/**
 * Lets the catchable signals that end a program by default while it writes (SIGTERM, SIGINT,
 * SIGHUP, SIGPIPE, SIGXFSZ) first remove the named temporaries of unfinished AtomicWrites; the
 * program then ends by that very signal, as it would have. A signal that is ignored or has a
 * handler already is left as it is (nohup's SIGHUP, a shell's ignored SIGINT or SIGPIPE). For
 * programs without handlers of their own for these: call once, early in main.
 */
void removeTemporariesOnSignals();

/**
 * Holds (blocks) the signals that removeTemporariesOnSignals handles in this thread while it
 * lives: work that must be done whole, or undone whole, is not cut short; a signal sent
 * meanwhile ends the program when the work is through.
 */
class HandledSignalsHeld {
public:
    HandledSignalsHeld();
    ~HandledSignalsHeld();
    HandledSignalsHeld(const HandledSignalsHeld&) = delete;
    HandledSignalsHeld& operator=(const HandledSignalsHeld&) = delete;

private:
    sigset_t m_old;
};

/** registerFolderForSignals: no place was left (the folder goes unregistered). */
constexpr int RegisterFull = -1;
/** registerFolderForSignals: a handled signal is ending the program; make nothing more. */
constexpr int RegisterEnding = -2;

/**
 * Lets the handler of removeTemporariesOnSignals remove the folder `leaf` of the open folder
 * `parentFd` with all it holds. `parentFd` stays open until the folder is released. Returns the
 * folder's place for holdRegisteredFolder and releaseRegisteredFolder, or RegisterFull or
 * RegisterEnding.
 */
int registerFolderForSignals(int parentFd, const QByteArray& leaf);
/**
 * Takes the folder back from the handler, while HandledSignalsHeld is in force in this thread,
 * for work on it that the handler must not cut (moving out of it, removing it); false when a
 * handler has removed it (or is at it). A negative place is always held.
 */
bool holdRegisteredFolder(int slot);
/** Ends the registration; the handler leaves the folder alone from then on. */
void releaseRegisteredFolder(int slot);

/** Removes the folder `leaf` of `parentFd` and everything in it, links as links; async-signal-safe.
 */
void removeTreeAt(int parentFd, const char* leaf) noexcept;
/** Removes everything in the open folder `folderFd`, which stays; async-signal-safe. */
void removeTreeContents(int folderFd) noexcept;

/** Writes all of `bytes` to `fd`, resuming after interruptions; false with errno on failure. */
bool writeAll(int fd, QByteArrayView bytes);
