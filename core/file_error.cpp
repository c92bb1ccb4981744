// SPDX-License-Identifier: MIT
#include "core/file_error.h"

#include "core/app_error.h"

#include "core/file_name.h"

#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

QString fileErrorMessage(int err, const QString& path) {
    if (path.isEmpty())
        return FileErrorText::InvalidName;
    switch (err) {
    case ENOENT: {
        struct stat st {};
        const QString folder = QFileInfo(path).absolutePath();
        return ::stat(encodeFileName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode)
                   ? FileErrorText::NotFound
                   : FileErrorText::InvalidName;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
        return FileErrorText::InvalidName;
    case EMFILE:
    case ENFILE:
        return FileErrorText::TooManyOpen;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
        return FileErrorText::AccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return FileErrorText::DiskFull;
    default:
        return QStringLiteral("I/O error %1").arg(err);
    }
}

QString fileDeviceErrorMessage(QFileDevice::FileError error, int err, const QString& path) {
    if (err != 0)
        return fileErrorMessage(err, path);
    switch (error) {
    case QFileDevice::PermissionsError:
        return FileErrorText::AccessDenied;
    case QFileDevice::ResourceError:
        return FileErrorText::DiskFull;
    default:
        return fileErrorMessage(EIO, path);
    }
}

void throwFileError(int err, const QString& path) {
    throw FileError(fileErrorMessage(err, path), err);
}
