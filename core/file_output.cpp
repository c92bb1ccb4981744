// SPDX-License-Identifier: MIT
#include "core/file_output.h"

#include "core/app_error.h"
#include "core/file_error.h"

#include "core/atomic_write.h"
#include "core/file_name.h"

#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Writes bytes to an open descriptor or to a whole file, and turns failures into exceptions.
// WholeFileWriter opens its target late: the first write, or finish when nothing was written,
// checks the path and then picks a standard stream, a direct open or an atomic replacement. Later
// pieces follow that choice, held in m_fd or m_atomic. finish has to come last, since it commits
// the replacement or reports a failed close.
void writeToDescriptor(int fd, QByteArrayView bytes, const QString& name) {
    if (!writeAll(fd, bytes))
        throwFileError(errno, name);
}

WholeFileWriter::WholeFileWriter(QString path, SaveMessage message)
    : m_path(std::move(path)), m_message(message) {}

WholeFileWriter::~WholeFileWriter() {
    // A descriptor is still held here when finish did not close it. A borrowed stream is left open
    // for its other users.
    if (m_fd >= 0 && m_ownsFd)
        ::close(m_fd);
}

void WholeFileWriter::fail(const QString& reason) const {
    switch (m_message) {
    case SaveMessage::Reason:
        throw FileError(reason);
    case SaveMessage::CannotCreate:
    case SaveMessage::CommandLine:
        throw AppError(QStringLiteral("Cannot create file \"%1\". %2").arg(m_path, reason));
    case SaveMessage::UnableToWrite:
        break;
    }
    throw AppError(QStringLiteral("Unable to write to %1").arg(m_path));
}

void WholeFileWriter::failWith(int err) const {
    // Error 0 would read as "I/O error 0", so a failure that left no errno is reported as EIO.
    if (err == 0)
        err = EIO;
    fail(m_message == SaveMessage::CommandLine ? fileErrorExplanation(err, m_path)
                                               : fileErrorMessage(err, m_path));
}

void WholeFileWriter::failWith(int err, const char* windowReason) const {
    if (m_message == SaveMessage::CommandLine)
        failWith(err);
    fail(QLatin1String(windowReason));
}

void WholeFileWriter::checkTarget() const {
    if (m_path.isEmpty())
        failWith(EINVAL, FileErrorText::InvalidName);
    struct stat st {};
    const QByteArray name = encodeFileName(m_path);
    if (::stat(name.constData(), &st) != 0) {
        // A new file: whether it can be made shows when it is; a missing folder shows now.
        const int err = errno;
        struct stat folder {};
        if ((err == ENOENT || err == ENOTDIR) &&
            (::stat(encodeFileName(QFileInfo(m_path).path()).constData(), &folder) != 0 ||
             !S_ISDIR(folder.st_mode)))
            failWith(err);
        return;
    }
    if (S_ISDIR(st.st_mode))
        failWith(EISDIR, FileErrorText::AccessDenied);
    // Three causes keep their own code so that the command line can name them; the rest read as
    // permission denied.
    if (::access(name.constData(), W_OK) != 0)
        failWith(errno == EROFS || errno == ETXTBSY || errno == EPERM ? errno : EACCES,
                 FileErrorText::AccessDenied);
}

void WholeFileWriter::open() {
    checkTarget();
    const WriteTarget target = WriteTarget::of(m_path);
    m_opened = true;
    if (target.kind == WriteTarget::Stream) {
        m_fd = target.stream; // written where the stream stands; it stays open
        m_ownsFd = false;
        return;
    }
    if (target.kind == WriteTarget::Direct) {
        do {
            // There is no O_CREAT, so this opens only what already exists, and no O_TRUNC. An open
            // interrupted by a signal is tried again.
            m_fd = ::open(encodeFileName(m_path).constData(), O_WRONLY | O_CLOEXEC);
        } while (m_fd < 0 && errno == EINTR);
        if (m_fd < 0)
            failWith(errno);
        return;
    }
    m_atomic = std::make_unique<AtomicWrite>(m_path);
    if (!m_atomic->open())
        failWith(errno);
}

void WholeFileWriter::write(QByteArrayView bytes) {
    if (!m_opened)
        open();
    const bool written = m_atomic ? m_atomic->write(bytes) : writeAll(m_fd, bytes);
    if (!written)
        failWith(errno);
}

void WholeFileWriter::finish() {
    if (!m_opened)
        open();
    if (m_atomic) {
        if (!m_atomic->commit())
            failWith(errno);
        m_atomic.reset();
        return;
    }
    if (m_ownsFd) {
        const int fd = m_fd;
        // The member is cleared before the close, because failWith throws and the destructor would
        // otherwise close the same number again.
        m_fd = -1;
        if (::close(fd) != 0)
            failWith(errno);
    }
}

void saveWholeFile(const QString& path, QByteArrayView bytes, SaveMessage message) {
    WholeFileWriter file(path, message);
    file.write(bytes);
    file.finish();
}
