// SPDX-License-Identifier: MIT
#include "core/file_error.h"

#include "core/app_error.h"

#include "core/file_name.h"

#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

// Turns an errno value and a path into text for the user, in a short form and a full one. The
// short form gathers many errors under a few texts, while the full form tells more of them apart
// and looks along the path for the folder at fault. Failures of Qt files go through the short
// form, and Qt's own error code counts only when errno is 0. An empty path is answered before the
// error is looked at. Both forms may call stat, which can change errno, so they work from the
// value passed in.
QString fileErrorMessage(int err, const QString& path) {
    if (path.isEmpty())
        return FileErrorText::InvalidName;
    switch (err) {
    case ENOENT: {
        struct stat st {};
        const QString folder = QFileInfo(path).absolutePath();
        // ENOENT is reported both for a missing file and for a missing folder above it, so the
        // folder is looked up to tell the two apart.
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

namespace {

/**
 * Why `path` cannot be reached although its name is fine: the nearest folder on the way that is
 * missing, or a part of the way that is no folder. Empty when the folders are all there, or
 * when the way cannot be looked at.
 */
QString folderFault(const QString& path) {
    QString folder = QFileInfo(path).path(); // as given: "nodir" for "nodir/x.sql"
    QString missing;
    for (;;) {
        struct stat st {};
        if (::stat(encodeFileName(folder).constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return QStringLiteral("\"%1\" is not a folder").arg(folder);
            break;
        }
        // The walk goes upward and overwrites the earlier find, so the highest missing folder is
        // the one named. For "a/b/c.sql" without "a", it notes "a/b", then "a", and stops at ".",
        // which exists.
        if (errno == ENOENT)
            missing = folder;
        else if (errno != ENOTDIR) // a part above is no folder: said when it is reached
            break;
        const QString up = QFileInfo(folder).path();
        // "/" and "." are their own parents; without this test the loop would not end there.
        if (up == folder)
            break;
        folder = up;
    }
    return missing.isEmpty() ? QString()
                             : QStringLiteral("The folder \"%1\" does not exist").arg(missing);
}

} // namespace

QString fileErrorExplanation(int err, const QString& path) {
    if (path.isEmpty())
        return QStringLiteral("The file name is empty");
    switch (err) {
    case ENOENT:
    case ENOTDIR: {
        const QString fault = folderFault(path);
        // A fault in the folders explains the failure better than the error code, so it goes
        // first.
        if (!fault.isEmpty())
            return fault;
        return err == ENOENT ? QString::fromLatin1(FileErrorText::NotFound)
                             : QStringLiteral("A part of the name is not a folder");
    }
    case EISDIR:
        return QStringLiteral("It is a folder");
    case EPIPE:
        return QStringLiteral("The reader of the pipe has gone");
    case EACCES:
    case EPERM:
        return QStringLiteral("Permission denied");
    case EROFS:
        return QStringLiteral("The file system is read-only");
    case ETXTBSY:
        return QStringLiteral("It is a program that is running");
    case ENOSPC:
        return QString::fromLatin1(FileErrorText::DiskFull);
    case EDQUOT:
        return QStringLiteral("Disk quota exceeded");
    case EFBIG:
        return QStringLiteral("File too large");
    case ENAMETOOLONG:
        return QStringLiteral("The name is too long");
    case ELOOP:
        return QStringLiteral("Too many symbolic links");
    case EMFILE:
    case ENFILE:
        return QString::fromLatin1(FileErrorText::TooManyOpen);
    case EINVAL:
        return QString::fromLatin1(FileErrorText::InvalidName);
    default:
        return qt_error_string(err);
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
        // EIO has no case of its own in fileErrorMessage, so this gives the default text with its
        // number, "I/O error 5" on Linux.
        return fileErrorMessage(EIO, path);
    }
}

void throwFileError(int err, const QString& path) {
    throw FileError(fileErrorMessage(err, path), err);
}
