// SPDX-License-Identifier: MIT
#include "core/file_output.h"

#include "core/app_error.h"
#include "core/file_error.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <unistd.h>

void writeToDescriptor(int fd, QByteArrayView bytes, const QString& name) {
    const char* data = bytes.data();
    qsizetype size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwFileError(errno, name);
        }
        data += n;
        size -= n;
    }
}

WholeFileWriter::WholeFileWriter(QString path, SaveMessage message)
    : m_path(std::move(path)), m_message(message) {}

WholeFileWriter::~WholeFileWriter() {
    if (auto* save = qobject_cast<QSaveFile*>(m_file.get()))
        save->cancelWriting();
}

void WholeFileWriter::fail(const QString& reason) const {
    switch (m_message) {
    case SaveMessage::Reason:
        throw FileError(reason);
    case SaveMessage::CannotCreate:
        throw AppError(QStringLiteral("Cannot create file \"%1\". %2").arg(m_path, reason));
    case SaveMessage::UnableToWrite:
        break;
    }
    throw AppError(QStringLiteral("Unable to write to %1").arg(m_path));
}

void WholeFileWriter::failWith(int err) const {
    fail(fileDeviceErrorMessage(m_file ? m_file->error() : QFileDevice::OpenError, err, m_path));
}

void WholeFileWriter::checkTarget() const {
    if (m_path.isEmpty())
        fail(QLatin1String(FileErrorText::InvalidName));
    // Checked here because QSaveFile refuses these without a system error to tell why.
    const QFileInfo target(m_path);
    if (target.isDir() || (target.exists() && !target.isWritable()))
        fail(QLatin1String(FileErrorText::AccessDenied));
}

void WholeFileWriter::open() {
    checkTarget();
    const QFileInfo target(m_path);
    if (target.exists() && !target.isFile())
        m_file = std::make_unique<QFile>(m_path);
    else
        m_file = std::make_unique<QSaveFile>(m_path);
    errno = 0;
    const bool opened = m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    const int err = errno;
    if (!opened)
        failWith(err);
}

void WholeFileWriter::write(QByteArrayView bytes) {
    if (!m_file)
        open();
    errno = 0;
    const bool written = m_file->write(bytes.data(), bytes.size()) == bytes.size();
    const int err = errno;
    if (!written)
        failWith(err);
}

void WholeFileWriter::finish() {
    if (!m_file)
        open();
    errno = 0;
    bool done;
    if (auto* save = qobject_cast<QSaveFile*>(m_file.get())) {
        done = save->commit();
    } else {
        m_file->close();
        done = m_file->error() == QFileDevice::NoError;
    }
    const int err = errno;
    if (!done)
        failWith(err);
}

void saveWholeFile(const QString& path, QByteArrayView bytes, SaveMessage message) {
    WholeFileWriter file(path, message);
    file.write(bytes);
    file.finish();
}
