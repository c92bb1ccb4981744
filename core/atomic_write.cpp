// SPDX-License-Identifier: MIT
#include "core/atomic_write.h"

#include "core/file_name.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

AtomicWrite::AtomicWrite(const QString& path) : m_target(encodeFileName(path)) {}

AtomicWrite::~AtomicWrite() {
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temp.constData());
    }
}

bool AtomicWrite::open() {
    // The file a link points to is the one replaced; the link stays.
    char resolved[PATH_MAX];
    if (::realpath(m_target.constData(), resolved))
        m_target = resolved;
    m_temp = m_target + ".XXXXXX";
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0)
        return false;
    struct stat old {};
    mode_t mode;
    if (::stat(m_target.constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(m_fd, mode) != 0) {
        const int err = errno;
        ::close(m_fd);
        ::unlink(m_temp.constData());
        m_fd = -1;
        errno = err;
        return false;
    }
    return true;
}

bool AtomicWrite::write(QByteArrayView bytes) {
    return m_fd >= 0 && writeAll(m_fd, bytes);
}

bool AtomicWrite::commit() {
    if (m_fd < 0)
        return false;
    const int fd = m_fd;
    m_fd = -1;
    bool ok = ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(m_temp.constData(), m_target.constData()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(m_temp.constData());
        errno = err;
    }
    return ok;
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
