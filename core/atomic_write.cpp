// SPDX-License-Identifier: MIT
#include "core/atomic_write.h"

#include "core/file_name.h"

#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/*
 * The registry of named temporaries, for the signal handler: a few fixed places, each with a
 * state and a name. A place is taken and given back by lock-free state changes only, so the
 * handler may look at it whatever the program was doing.
 *
 * Held: its owner is making, renaming or removing the file, with the handled signals blocked in
 * its thread, so the handler never runs there; a handler in another thread waits for the
 * place's next state. Live: the file is there under the name. Cleaning: a handler removed it.
 */
enum SlotState : int { Free, Held, Live, Cleaning };

struct Slot {
    std::atomic<int> state{Free};
    /** -1: `path` is a file's; else the open folder that holds the folder named `path`. */
    int folderFd = -1;
    char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

constexpr int SlotCount = 16;
Slot registry[SlotCount];
/** Set by the handler first: from then on no temporary is named. */
std::atomic<bool> ending{false};

constexpr int HandledSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGXFSZ};

sigset_t handledSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : HandledSignals)
        sigaddset(&set, sig);
    return set;
}

using SignalsBlocked = HandledSignalsHeld;

constexpr int NoSlot = -1;
constexpr int Ending = -2;

/**
 * A free place, now Held; NoSlot when all are taken (the file then goes unregistered), Ending
 * when a handler is at work (no file may be named any more).
 */
int holdFreeSlot() {
    for (int i = 0; i < SlotCount; ++i) {
        int expected = Free;
        if (!registry[i].state.compare_exchange_strong(expected, Held))
            continue;
        // After taking the place: a handler that set `ending` later sees it Held and waits.
        if (ending.load()) {
            registry[i].state.store(Free);
            return Ending;
        }
        return i;
    }
    return ending.load() ? Ending : NoSlot;
}

/** Takes a Live place back; false when a handler has removed its file (or is doing so). */
bool holdLiveSlot(int slot) {
    int expected = Live;
    return registry[slot].state.compare_exchange_strong(expected, Held);
}

/** Puts `name` into the Held place; false when it does not fit. */
bool nameSlot(int slot, const QByteArray& name, int folderFd = -1) {
    if (name.size() >= qsizetype(sizeof registry[slot].path))
        return false;
    std::memcpy(registry[slot].path, name.constData(), size_t(name.size()) + 1);
    registry[slot].folderFd = folderFd;
    return true;
}

extern "C" void removeTemporariesAndEnd(int sig) {
    // The signal raised below may wait until this handler returns: the code it interrupted then
    // finds errno as it was, whatever the removals set.
    const int savedErrno = errno;
    ending.store(true);
    for (Slot& slot : registry) {
        for (;;) {
            int state = slot.state.load();
            if (state == Held) { // for a system call or two in another thread
                sched_yield();
                continue;
            }
            if (state == Live) {
                if (!slot.state.compare_exchange_strong(state, Cleaning))
                    continue;
                if (slot.folderFd < 0)
                    ::unlink(slot.path);
                else
                    removeTreeAt(slot.folderFd, slot.path);
            }
            break;
        }
    }
    // The signal's own action: blocked while this handler runs, it ends the program on return.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
    ::raise(sig);
    errno = savedErrno;
}

/** The folder of `path` as the system takes it. */
QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

/** A fresh name beside `target`, as mkostemp makes them. */
QByteArray randomNameBeside(const QByteArray& target) {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = target + '.';
    for (int i = 0; i < 6; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return name;
}

/** Closes `fd`, keeping errno. */
void closeQuietly(int fd) {
    const int err = errno;
    ::close(fd);
    errno = err;
}

} // namespace

WriteTarget WriteTarget::of(const QString& path) {
    struct stat target {};
    if (::stat(encodeFileName(path).constData(), &target) != 0)
        return {};
    // Standard input is left out on purpose: a file read from it is replaced whole, never
    // overwritten while it is being read.
    for (int fd : {1, 2}) {
        struct stat stream {};
        if (::fstat(fd, &stream) == 0 && sameFile(stream, target))
            return {Stream, fd};
    }
    return {S_ISREG(target.st_mode) ? Replace : Direct, -1};
}

AtomicWrite::AtomicWrite(const QString& path, Temporary temporary)
    : m_target(encodeFileName(path)), m_temporary(temporary) {}

AtomicWrite::~AtomicWrite() {
    if (m_fd < 0)
        return;
    ::close(m_fd);
    if (!m_anonymous)
        dropNamed();
}

void AtomicWrite::dropNamed() {
    SignalsBlocked blocked;
    if (m_slot < 0) {
        ::unlink(m_temp.constData());
    } else if (holdLiveSlot(m_slot)) {
        ::unlink(m_temp.constData());
        registry[m_slot].state.store(Free);
    } // else a handler has removed it
    m_slot = NoSlot;
}

bool AtomicWrite::open() {
    // The file a link points to is the one replaced; the link stays.
    // A new file is named from its folder's full path, so that the temporary's name still
    // holds wherever the program goes meanwhile.
    char resolved[PATH_MAX];
    if (::realpath(m_target.constData(), resolved)) {
        m_target = resolved;
    } else if (::realpath(folderOf(m_target).constData(), resolved)) {
        const QByteArray folder = resolved;
        const QByteArray name = m_target.mid(m_target.lastIndexOf('/') + 1);
        m_target = folder + (folder.endsWith('/') ? "" : "/") + name;
    }
    struct stat old {};
    const bool exists = ::stat(m_target.constData(), &old) == 0;
    if (m_temporary == Temporary::Anonymous && openAnonymous(old.st_mode & 07777, exists))
        return true;
    mode_t mode = old.st_mode & 07777;
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    return openNamed(mode);
}

bool AtomicWrite::openAnonymous(mode_t mode, bool keepMode) {
#ifdef O_TMPFILE
    // Without /proc the file could only be given its name with a privilege.
    if (::access("/proc/self/fd", X_OK) != 0)
        return false;
    int fd;
    do {
        // A new file's mode is the one a new file gets (umask, a folder's default ACL).
        fd = ::open(folderOf(m_target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false; // not on this file system: a named one, which also says what is wrong
    if (keepMode && ::fchmod(fd, mode) != 0) {
        closeQuietly(fd);
        return false;
    }
    m_fd = fd;
    m_anonymous = true;
    return true;
#else
    Q_UNUSED(mode);
    Q_UNUSED(keepMode);
    return false;
#endif
}

bool AtomicWrite::openNamed(mode_t mode) {
    SignalsBlocked blocked;
    const int slot = holdFreeSlot();
    if (slot == Ending) {
        errno = EINTR;
        return false;
    }
    QByteArray temp = m_target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd >= 0 && ::fchmod(fd, mode) != 0) {
        closeQuietly(fd);
        const int err = errno;
        ::unlink(temp.constData());
        errno = err;
        if (slot >= 0)
            registry[slot].state.store(Free);
        return false;
    }
    if (fd < 0) {
        if (slot >= 0)
            registry[slot].state.store(Free);
        return false;
    }
    m_temp = temp;
    m_fd = fd;
    m_anonymous = false;
    m_slot = slot >= 0 && nameSlot(slot, temp) ? slot : NoSlot;
    if (m_slot >= 0)
        registry[slot].state.store(Live);
    else if (slot >= 0)
        registry[slot].state.store(Free);
    return true;
}

bool AtomicWrite::write(QByteArrayView bytes) {
    if (m_fd < 0 || !writeAll(m_fd, bytes))
        return false;
    m_written += bytes.size();
#ifdef SYNC_FILE_RANGE_WRITE
    // The disk gets the bytes while the rest is made, not all at once in commit()'s fsync,
    // which then has little left to wait for. Only starts the writing: never waits for it.
    constexpr qint64 Stride = qint64(8) << 20;
    if (m_written - m_startedTo >= Stride) {
        ::sync_file_range(m_fd, m_startedTo, m_written - m_startedTo, SYNC_FILE_RANGE_WRITE);
        m_startedTo = m_written;
    }
#endif
    return true;
}

/**
 * Gives the anonymous file a fresh name beside the target and renames that over the target,
 * the name registered all the while: a signal in between still removes it.
 */
bool AtomicWrite::linkAnonymous() {
    SignalsBlocked blocked;
    const int slot = holdFreeSlot();
    if (slot == Ending) {
        errno = EINTR;
        return false;
    }
    const auto release = [slot] {
        if (slot >= 0)
            registry[slot].state.store(Free);
    };
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    QByteArray temp;
    for (int attempt = 0;; ++attempt) {
        temp = randomNameBeside(m_target);
        if (slot >= 0 && !nameSlot(slot, temp)) {
            release();
            errno = ENAMETOOLONG;
            return false;
        }
        // Held, so a handler waits until the name is given back, renamed or removed.
        int linked =
            ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temp.constData(), AT_SYMLINK_FOLLOW);
#ifdef AT_EMPTY_PATH
        if (linked != 0 && errno == ENOENT && ::access("/proc/self/fd", X_OK) != 0)
            // /proc is gone: linked by the descriptor itself, where that is allowed.
            linked = ::linkat(m_fd, "", AT_FDCWD, temp.constData(), AT_EMPTY_PATH);
#endif
        if (linked == 0)
            break;
        if (errno != EEXIST || attempt == 100) {
            release();
            return false;
        }
    }
    // A handler at work meanwhile waits for this place: the target stays as it was.
    const bool renamed = !ending.load() && ::rename(temp.constData(), m_target.constData()) == 0;
    if (!renamed) {
        const int err = ending.load() ? EINTR : errno;
        ::unlink(temp.constData());
        errno = err;
    }
    release();
    return renamed;
}

bool AtomicWrite::commit() {
    if (m_fd < 0)
        return false;
    const int fd = m_fd;
    bool ok = ::fsync(fd) == 0;
    int err = errno;
    if (m_anonymous) {
        if (ok && !linkAnonymous()) {
            ok = false;
            err = errno;
        }
        m_fd = -1;
        ::close(fd); // the file is in place, or was never named
        errno = err;
        return ok;
    }
    m_fd = -1;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    SignalsBlocked blocked;
    const bool registered = m_slot >= 0;
    if (registered && !holdLiveSlot(m_slot)) {
        // A handler has removed the file: the program is ending.
        m_slot = NoSlot;
        errno = EINTR;
        return false;
    }
    if (ok && ending.load()) {
        ok = false;
        err = EINTR;
    }
    if (ok && ::rename(m_temp.constData(), m_target.constData()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok)
        ::unlink(m_temp.constData());
    if (registered)
        registry[m_slot].state.store(Free);
    m_slot = NoSlot;
    errno = err;
    return ok;
}

HandledSignalsHeld::HandledSignalsHeld() {
    const sigset_t set = handledSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &m_old);
}

HandledSignalsHeld::~HandledSignalsHeld() {
    pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
}

int registerFolderForSignals(int parentFd, const QByteArray& leaf) {
    SignalsBlocked blocked;
    const int slot = holdFreeSlot();
    if (slot == Ending)
        return RegisterEnding;
    if (slot < 0)
        return RegisterFull;
    if (!nameSlot(slot, leaf, parentFd)) {
        registry[slot].state.store(Free);
        return RegisterFull;
    }
    registry[slot].state.store(Live);
    return slot;
}

bool holdRegisteredFolder(int slot) {
    return slot < 0 || holdLiveSlot(slot);
}

void releaseRegisteredFolder(int slot) {
    if (slot >= 0)
        registry[slot].state.store(Free);
}

void removeTreeAt(int parentFd, const char* leaf) noexcept {
    const int fd = ::openat(parentFd, leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parentFd, leaf, 0);
        return;
    }
    removeTreeContents(fd);
    ::close(fd);
    ::unlinkat(parentFd, leaf, AT_REMOVEDIR);
}

void removeTreeContents(int folderFd) noexcept {
    // Async-signal-safe, and at any depth with two descriptors: the walk goes down into a
    // folder that is not empty and back up through "..", looking at each folder again.
    int fd = ::dup(folderFd);
    if (fd < 0)
        return;
    int depth = 0;
    long removed = 0;
    long descents = 0;
    alignas(8) char buffer[4096];
    for (;;) {
        bool descended = false;
        ::lseek(fd, 0, SEEK_SET);
        long n;
        while (!descended && (n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
            for (long at = 0; at < n;) {
                struct Entry {
                    ino64_t inode;
                    off64_t next;
                    unsigned short size;
                    unsigned char type;
                    char name[1];
                };
                const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
                at += entry->size;
                const char* name = entry->name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                if (entry->type != DT_DIR && ::unlinkat(fd, name, 0) == 0) {
                    ++removed;
                    continue;
                }
                if (::unlinkat(fd, name, AT_REMOVEDIR) == 0) {
                    ++removed;
                    continue;
                }
                // A folder that could not be emptied before is not tried for ever.
                if (descents > removed + 1024)
                    continue;
                const int child =
                    ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child < 0)
                    continue;
                ::close(fd);
                fd = child;
                ++depth;
                ++descents;
                descended = true;
                break;
            }
        }
        if (descended)
            continue;
        if (depth == 0)
            break;
        const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        if (up < 0)
            return;
        fd = up;
        --depth;
    }
    ::close(fd);
}

void removeTemporariesOnSignals() {
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndEnd;
    action.sa_mask = handledSignalSet();
    action.sa_flags = SA_RESTART;
    for (int sig : HandledSignals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0)
            continue;
        // Ignored (nohup, a shell's background job) or someone's own: it stays so.
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
            continue;
        ::sigaction(sig, &action, nullptr);
    }
}

bool writeAll(int fd, QByteArrayView bytes) {
    const char* data = bytes.data();
    qsizetype size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}
