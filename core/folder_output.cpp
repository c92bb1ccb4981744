// SPDX-License-Identifier: MIT
#include "core/folder_output.h"

#include "core/app_error.h"
#include "core/atomic_write.h"
#include "core/file_error.h"
#include "core/file_name.h"

#include <QDir>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char NewFolder[] = "new";
constexpr char OldFolder[] = "old";

/**
 * The name's parts without empty ones and ".", joined by "/", as the bytes the system gets; or
 * nothing when it has a fault.
 */
QByteArray relativeName(const QString& name, NameFault& fault) {
    fault = NameFault::None;
    if (name.isEmpty()) {
        fault = NameFault::Empty;
        return {};
    }
    if (name.startsWith(QLatin1Char('/'))) {
        fault = NameFault::Absolute;
        return {};
    }
    bool folders = false;
    for (const QChar c : name) {
        // The control characters (category Cc) are exactly U+0000-U+001F and U+007F-U+009F.
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f)) {
            fault = NameFault::Control;
            return {};
        }
        folders = folders || u == '/';
    }
    // Most names are one part: nothing to split.
    if (!folders) {
        if (name == QLatin1String("..")) {
            fault = NameFault::ParentPart;
            return {};
        }
        if (name == QLatin1String(".")) {
            fault = NameFault::Empty;
            return {};
        }
        return encodeFileName(name);
    }
    QStringList parts;
    const QStringList all = name.split(QLatin1Char('/'));
    for (const QString& part : all) {
        if (part == QLatin1String("..")) {
            fault = NameFault::ParentPart;
            return {};
        }
        if (!part.isEmpty() && part != QLatin1String("."))
            parts.append(part);
    }
    // "a/" and "a/." name a folder, not a file.
    if (parts.isEmpty() || all.last().isEmpty() || all.last() == QLatin1String(".")) {
        fault = NameFault::Empty;
        return {};
    }
    return encodeFileName(parts.join(QLatin1Char('/')));
}

/** Closes a descriptor when it goes out of scope. */
struct FdCloser {
    int fd = -1;
    ~FdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

/**
 * The folder `relative` is in, opened below `base` part by part without following a link;
 * -1 with errno set. With `created`, missing folders are made and their names appended.
 */
int openParent(int base, const QByteArray& relative, std::vector<QByteArray>* created) {
    const QList<QByteArray> parts = relative.split('/');
    int fd = ::dup(base);
    QByteArray sofar;
    for (qsizetype i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
        sofar += (sofar.isEmpty() ? "" : "/") + parts[i];
        int next =
            ::openat(fd, parts[i].constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && created) {
            if (::mkdirat(fd, parts[i].constData(), 0777) == 0)
                created->push_back(sofar);
            next =
                ::openat(fd, parts[i].constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        const int err = errno;
        ::close(fd);
        fd = next;
        errno = err;
    }
    return fd;
}

/**
 * The folder a name is in: `base` itself for a name without folders (most names, so no
 * descriptor is made for them), else one opened by openParent and closed with this.
 */
struct ParentFolder {
    ParentFolder(int base, const QByteArray& relative, std::vector<QByteArray>* created)
        : fd(relative.contains('/') ? openParent(base, relative, created) : base),
          owned(fd != base) {}
    ~ParentFolder() {
        if (owned && fd >= 0)
            ::close(fd);
    }
    ParentFolder(const ParentFolder&) = delete;
    ParentFolder& operator=(const ParentFolder&) = delete;
    int fd;
    bool owned;
};

QByteArray leafOf(const QByteArray& relative) {
    const qsizetype slash = relative.lastIndexOf('/');
    return slash < 0 ? relative : relative.sliced(slash + 1);
}

} // namespace

NameFault checkRelativeName(const QString& name) {
    NameFault fault;
    relativeName(name, fault);
    return fault;
}

struct FolderOutput::File {
    QString name;        // as the record gave it, for messages
    QByteArray relative; // its parts joined, the bytes the system gets
    int fd = -1;
    int part = 0;         // the part written now (1...), 0 without parts
    qint64 size = 0;      // bytes of the file (the part) so far
    qint64 unitStart = 0; // where the unit written now began
    bool created = false; // the file (the part) is there in the staging folder
    std::list<File*>::iterator lru;
};

FolderOutput::FolderOutput(const QString& folder, qint64 maxBytes, int maxOpen)
    : m_folder(folder), m_folderBytes(encodeFileName(folder)), m_maxBytes(maxBytes),
      m_maxOpen(std::max(1, maxOpen)) {
    m_folderFd = ::open(m_folderBytes.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0 && errno == ENOENT && startNewFolder())
        return;
    if (m_folderFd < 0) {
        failFolder(errno);
    }
    QByteArray pattern = m_folderBytes + "/.quelbrix-staging-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        failFolder(errno);
    }
    m_staging = leafOf(pattern);
    m_stagingPath = m_folder + QLatin1Char('/') + decodeFileName(m_staging);
    m_stagingFd = ::openat(m_folderFd, m_staging.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_stagingFd < 0 || ::mkdirat(m_stagingFd, NewFolder, 0777) != 0 ||
        ::mkdirat(m_stagingFd, OldFolder, 0777) != 0 ||
        (m_newFd = ::openat(m_stagingFd, NewFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
        failFolder(errno);
    }
}

bool FolderOutput::startNewFolder() {
    QByteArray path = m_folderBytes;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    m_folderLeaf = slash < 0 ? path : path.sliced(slash + 1);
    if (m_folderLeaf.isEmpty() || m_folderLeaf == "." || m_folderLeaf == "..") {
        errno = ENOENT;
        return false;
    }
    const QByteArray parent = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : path.first(slash);
    m_parentFd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_parentFd < 0)
        return false;
    // Named by hand rather than by mkdtemp, so that the folder gets the permissions mkdir gives
    // (the umask's), which it keeps when it becomes the output folder.
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = '.' + m_folderLeaf + ".quelbrix-staging-";
        for (int i = 0; i < 6; ++i)
            name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
        if (::mkdirat(m_parentFd, name.constData(), 0777) == 0) {
            m_staging = name;
            m_stagingPath = decodeFileName(parent + '/' + name);
            m_newFd = ::openat(m_parentFd, name.constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            m_newFolder = true;
            return m_newFd >= 0;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void FolderOutput::failFolder(int err) {
    discard();
    throw AppError(QStringLiteral("Cannot write into the folder \"%1\". %2")
                       .arg(m_folder, fileErrorExplanation(err, m_folder)));
}

void FolderOutput::closeOpenFiles() noexcept {
    for (File* file : m_open) {
        ::close(file->fd);
        file->fd = -1;
    }
    m_open.clear();
}

FolderOutput::~FolderOutput() {
    if (!m_done)
        discard();
}

void FolderOutput::fail(int err, const QByteArray& relative) const {
    const QString path = m_folder + QLatin1Char('/') + decodeFileName(relative);
    throw AppError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(path, fileErrorExplanation(err, path)));
}

void FolderOutput::checkInFolder(const QString& name, const QByteArray& relative,
                                 bool* exists) const {
    *exists = false;
    const ParentFolder parent(m_folderFd, relative, nullptr);
    if (parent.fd < 0) {
        if (errno == ENOENT)
            return; // a new folder: nothing below it is there
        // Opened without following links: a link or a file on the way.
        throw FolderNameError(errno == ELOOP || errno == ENOTDIR ? NameFault::LeavesFolder
                                                                 : NameFault::NotAFile,
                              name);
    }
    struct stat st {};
    if (::fstatat(parent.fd, leafOf(relative).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISLNK(st.st_mode))
        throw FolderNameError(NameFault::LeavesFolder, name);
    if (S_ISDIR(st.st_mode))
        throw FolderNameError(NameFault::NotAFile, name);
    *exists = true;
}

FolderOutput::File& FolderOutput::fileFor(const QString& name) {
    // Records of one group, or in a row, often go into one file.
    if (m_current && m_current->name == name)
        return *m_current;
    NameFault fault;
    const QByteArray relative = relativeName(name, fault);
    if (fault != NameFault::None)
        throw FolderNameError(fault, name);
    // "a//b" and "a/b" are one file.
    File*& known = m_byRelative[relative];
    if (known)
        return *known;
    auto file = std::make_unique<File>();
    file->name = name;
    file->relative = relative;
    file->part = m_maxBytes > 0 ? 1 : 0;
    // A folder that is made by this run holds nothing to check yet.
    if (!m_newFolder) {
        bool exists;
        checkInFolder(name, partName(*file, file->part), &exists);
    }
    known = file.get();
    m_files.push_back(std::move(file));
    return *known;
}

QByteArray FolderOutput::partName(const File& file, int part) const {
    if (part == 0)
        return file.relative;
    const QByteArray number = QByteArray::number(part).rightJustified(4, '0');
    const QByteArray leaf = leafOf(file.relative);
    const qsizetype dot = leaf.lastIndexOf('.');
    if (dot <= 0)
        return file.relative + '.' + number;
    const qsizetype at = file.relative.size() - leaf.size() + dot;
    return file.relative.first(at) + '.' + number + file.relative.sliced(at);
}

void FolderOutput::open(File& file) {
    if (file.fd >= 0) {
        touch(file);
        return;
    }
    if (qsizetype(m_open.size()) >= m_maxOpen) {
        File* oldest = m_open.back();
        m_open.pop_back();
        ::close(oldest->fd);
        oldest->fd = -1;
    }
    const QByteArray staged = partName(file, file.part); // in the staging folder's new/
    if (!file.created) {
        std::vector<QByteArray> made;
        const ParentFolder parent(m_newFd, staged, &made);
        if (parent.fd < 0)
            throw FolderNameError(NameFault::NotAFile, file.name); // a file where a folder goes
        file.fd = ::openat(parent.fd, leafOf(staged).constData(),
                           O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.fd < 0) {
            if (errno == EEXIST || errno == EISDIR)
                throw FolderNameError(NameFault::NotAFile, file.name);
            fail(errno, partName(file, file.part));
        }
        file.created = true;
    } else {
        file.fd = ::openat(m_newFd, staged.constData(), O_RDWR | O_APPEND | O_CLOEXEC);
        if (file.fd < 0)
            fail(errno, partName(file, file.part));
    }
    m_open.push_front(&file);
    file.lru = m_open.begin();
}

void FolderOutput::touch(File& file) {
    if (file.lru != m_open.begin())
        m_open.splice(m_open.begin(), m_open, file.lru);
}

void FolderOutput::startPart(File& file) {
    open(file);
    file.size = 0;
    if (!m_preamble.isEmpty()) {
        if (!writeAll(file.fd, m_preamble))
            fail(errno, partName(file, file.part));
        file.size = m_preamble.size();
    }
    file.unitStart = file.size;
}

void FolderOutput::beginUnit(const QString& name) {
    File& file = fileFor(name);
    if (!file.created)
        startPart(file);
    else
        open(file);
    file.unitStart = file.size;
    m_current = &file;
}

void FolderOutput::splitPart(File& file) {
    // The unit begun in this part moves on to a part of its own, whole.
    const int old = file.fd;
    m_open.erase(file.lru);
    file.fd = -1;
    const qint64 from = file.unitStart;
    const qint64 to = file.size;
    const QByteArray oldName = partName(file, file.part);
    ++file.part;
    file.created = false;
    FdCloser closer{old};
    startPart(file);
    QByteArray buffer(qsizetype(1) << 16, Qt::Uninitialized);
    for (qint64 at = from; at < to;) {
        const ssize_t n =
            ::pread(old, buffer.data(), size_t(std::min<qint64>(buffer.size(), to - at)), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errno : EIO, oldName);
        if (!writeAll(file.fd, QByteArrayView(buffer.constData(), n)))
            fail(errno, partName(file, file.part));
        at += n;
        file.size += n;
    }
    if (::ftruncate(old, from) != 0)
        fail(errno, oldName);
}

void FolderOutput::write(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return;
    if (!m_current)
        throw AppError(QStringLiteral("No file name for the code")); // a caller's fault
    File& file = *m_current;
    open(file);
    if (m_maxBytes > 0 && file.size + bytes.size() > m_maxBytes &&
        file.unitStart > qint64(m_preamble.size()))
        splitPart(file);
    if (!writeAll(file.fd, bytes))
        fail(errno, partName(file, file.part));
    file.size += bytes.size();
}

qsizetype FolderOutput::fileCount() const {
    qsizetype count = 0;
    for (const auto& file : m_files)
        count += std::max(1, file->part);
    return count;
}

qsizetype FolderOutput::prepareCommit() {
    closeOpenFiles();
    if (m_newFolder)
        return 0;
    qsizetype existing = 0;
    for (const auto& file : m_files) {
        for (int part = file->part == 0 ? 0 : 1; part <= file->part; ++part) {
            bool exists;
            checkInFolder(file->name, partName(*file, part), &exists);
            existing += exists ? 1 : 0;
        }
    }
    return existing;
}

void FolderOutput::commit() {
    closeOpenFiles();
    if (m_newFolder) {
        commitNewFolder();
        return;
    }
    // What was done, to be undone in reverse when a move fails.
    struct Step {
        enum Kind { Folder, Backup, Moved } kind;
        QByteArray relative;
        QByteArray backup; // of a Backup: its name in the staging folder
    };
    std::vector<Step> steps;
    qsizetype index = 0;
    try {
        for (const auto& file : m_files) {
            for (int part = file->part == 0 ? 0 : 1; part <= file->part; ++part, ++index) {
                if (beforeMove)
                    beforeMove(index);
                const QByteArray relative = partName(*file, part);
                std::vector<QByteArray> made;
                const ParentFolder parent(m_folderFd, relative, &made);
                for (const QByteArray& folder : made)
                    steps.push_back({Step::Folder, folder, {}});
                if (parent.fd < 0) {
                    if (errno == ELOOP || errno == ENOTDIR)
                        throw FolderNameError(NameFault::LeavesFolder, file->name);
                    fail(errno, relative);
                }
                const QByteArray leaf = leafOf(relative);
                // Most names are new in the folder: one move that never replaces anything says
                // so. What is there (a file to keep for undoing, a link, a folder) is looked at
                // only when it refuses.
                if (::renameat2(m_newFd, relative.constData(), parent.fd, leaf.constData(),
                                RENAME_NOREPLACE) == 0) {
                    steps.push_back({Step::Moved, relative, {}});
                    continue;
                }
                if (errno != EEXIST && errno != EINVAL && errno != ENOSYS)
                    fail(errno, relative);
                struct stat st {};
                if (::fstatat(parent.fd, leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                    if (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode))
                        throw FolderNameError(S_ISLNK(st.st_mode) ? NameFault::LeavesFolder
                                                                  : NameFault::NotAFile,
                                              file->name);
                    const QByteArray backup =
                        QByteArray(OldFolder) + '/' + QByteArray::number(index);
                    if (::renameat(parent.fd, leaf.constData(), m_stagingFd, backup.constData()) !=
                        0)
                        fail(errno, relative);
                    steps.push_back({Step::Backup, relative, backup});
                }
                if (::renameat(m_newFd, relative.constData(), parent.fd, leaf.constData()) != 0)
                    fail(errno, relative);
                steps.push_back({Step::Moved, relative, {}});
            }
        }
    } catch (...) {
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            switch (step->kind) {
            case Step::Folder:
                ::unlinkat(m_folderFd, step->relative.constData(), AT_REMOVEDIR);
                break;
            case Step::Backup:
                ::renameat(m_stagingFd, step->backup.constData(), m_folderFd,
                           step->relative.constData());
                break;
            case Step::Moved:
                ::renameat(m_folderFd, step->relative.constData(), m_newFd,
                           step->relative.constData());
                break;
            }
        }
        discard();
        throw;
    }
    discard(); // only the staging folder (with the replaced files) is left to remove
}

void FolderOutput::commitNewFolder() {
    try {
        if (beforeMove)
            beforeMove(0);
    } catch (...) {
        discard();
        throw;
    }
    // The staging folder becomes the output folder in one move, unless something took its
    // name during the run.
    int err = 0;
    if (::renameat2(m_parentFd, m_staging.constData(), m_parentFd, m_folderLeaf.constData(),
                    RENAME_NOREPLACE) != 0) {
        err = errno;
        if (err == EINVAL || err == ENOSYS) { // a file system without RENAME_NOREPLACE
            struct stat st {};
            if (::fstatat(m_parentFd, m_folderLeaf.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                err = EEXIST;
            else if (::renameat(m_parentFd, m_staging.constData(), m_parentFd,
                                m_folderLeaf.constData()) == 0)
                err = 0;
            else
                err = errno;
        }
    }
    if (err == EEXIST || err == ENOTEMPTY) {
        discard();
        throw AppError(QStringLiteral("Cannot write into the folder \"%1\". Another program made "
                                      "it while the code was written; nothing was written into "
                                      "it")
                           .arg(m_folder));
    }
    if (err != 0)
        failFolder(err);
    m_staging.clear(); // it is the output folder now
    discard();
}

void FolderOutput::discard() noexcept {
    m_done = true;
    closeOpenFiles();
    if (m_newFd >= 0)
        ::close(m_newFd);
    m_newFd = -1;
    if (m_stagingFd >= 0)
        ::close(m_stagingFd);
    m_stagingFd = -1;
    if (!m_staging.isEmpty())
        QDir(m_stagingPath).removeRecursively();
    m_staging.clear();
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_folderFd = -1;
    if (m_parentFd >= 0)
        ::close(m_parentFd);
    m_parentFd = -1;
}
