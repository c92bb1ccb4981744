// SPDX-License-Identifier: MIT
#include "core/folder_output.h"

#include "core/app_error.h"
#include "core/atomic_write.h"
#include "core/file_error.h"
#include "core/file_name.h"

#include <QRandomGenerator>

#include <map>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

constexpr char StagingMark[] = ".quelbrix-staging-";
constexpr qsizetype StagingLetters = 6;

/** The bytes of `path` as its folder (the one it is in) and its last name; false for none. */
bool splitFolderPath(const QByteArray& path, QByteArray& parent, QByteArray& leaf) {
    QByteArray trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    leaf = slash < 0 ? trimmed : trimmed.sliced(slash + 1);
    parent = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : trimmed.first(slash);
    return !leaf.isEmpty() && leaf != "." && leaf != "..";
}

/** Whether `name` is `prefix` and six letters or digits: the staging folders this program makes. */
bool isStagingName(const QByteArray& name, const QByteArray& prefix) {
    if (name.size() != prefix.size() + StagingLetters || !name.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

/** The names in the open folder `fd`, but "." and ".."; empty when it cannot be read. */
std::vector<QByteArray> namesIn(int fd) {
    std::vector<QByteArray> names;
    const int copy = ::dup(fd);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    ::rewinddir(dir); // a copy of `fd` shares its place, where an earlier read left it
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

/**
 * Takes the lock of the folder just made as `leaf` in `parentFd` and open as `fd`; false when
 * another run holds it or has removed the folder meanwhile (a leftover's cleaner).
 */
bool lockFresh(int parentFd, const QByteArray& leaf, int fd) {
    struct stat open {};
    struct stat named {};
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &open) == 0 && open.st_nlink > 0 &&
           ::fstatat(parentFd, leaf.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

/** The path the system sees for `path`, links resolved where it is there. */
QByteArray absolutePath(const QByteArray& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.constData(), resolved))
        return resolved;
    QByteArray parent, leaf;
    if (splitFolderPath(path, parent, leaf) && ::realpath(parent.constData(), resolved)) {
        const QByteArray folder(resolved);
        return folder + (folder.endsWith('/') ? "" : "/") + leaf;
    }
    return path;
}

/** `relative` as part `part` (1...) of its file: NAME.0001.EXT; itself for 0. */
QByteArray partNameOf(const QByteArray& relative, int part) {
    if (part == 0)
        return relative;
    const QByteArray number = QByteArray::number(part).rightJustified(4, '0');
    const QByteArray leaf = leafOf(relative);
    const qsizetype dot = leaf.lastIndexOf('.');
    if (dot <= 0)
        return relative + '.' + number;
    const qsizetype at = relative.size() - leaf.size() + dot;
    return relative.first(at) + '.' + number + relative.sliced(at);
}

/** The part number `digits` as partNameOf writes it, or 0. */
int partNumberOf(QByteArrayView digits) {
    if (digits.size() < 4 || digits.size() > 9)
        return 0;
    for (const char c : digits)
        if (c < '0' || c > '9')
            return 0;
    const int number = QByteArray(digits.data(), digits.size()).toInt();
    return number > 0 && QByteArray::number(number).rightJustified(4, '0') == digits ? number : 0;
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

struct FolderOutput::Step {
    enum Kind { Folder, Backup, Moved } kind;
    QByteArray relative;
    QByteArray backup; // of a Backup: its name in the staging folder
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
    m_pathRoom = PATH_MAX - 2 - absolutePath(m_folderBytes).size();
    removeLeftovers(m_folderFd, StagingMark, m_folder, true);
    // One made beside the folder by a run that found no folder yet.
    QByteArray parent, leaf;
    if (splitFolderPath(m_folderBytes, parent, leaf)) {
        const int parentFd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (parentFd >= 0) {
            removeLeftovers(parentFd, '.' + leaf + StagingMark, decodeFileName(parent), false);
            ::close(parentFd);
        }
    }
    createStaging();
}

void FolderOutput::createStaging() {
    for (int attempt = 0;; ++attempt) {
        // Made and registered as one: a signal in between would leave it behind.
        HandledSignalsHeld held;
        QByteArray pattern = m_folderBytes + '/' + StagingMark + "XXXXXX";
        if (!::mkdtemp(pattern.data()))
            failFolder(errno);
        const QByteArray leaf = leafOf(pattern);
        const int fd =
            ::openat(m_folderFd, leaf.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Taken for a leftover by another run before it was locked: that run removes it.
        const bool taken = fd < 0 ? errno == ENOENT : !lockFresh(m_folderFd, leaf, fd);
        if (taken && attempt < 100) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        m_staging = leaf;
        if (fd < 0)
            failFolder(errno);
        m_stagingFd = fd;
        m_slot = registerFolderForSignals(m_folderFd, m_staging);
        if (m_slot == RegisterEnding)
            failFolder(EINTR);
        break;
    }
    if (::mkdirat(m_stagingFd, NewFolder, 0777) != 0 ||
        ::mkdirat(m_stagingFd, OldFolder, 0777) != 0 ||
        (m_newFd = ::openat(m_stagingFd, NewFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
        failFolder(errno);
    }
}

void FolderOutput::removeLeftovers(int folderFd, const QByteArray& prefix,
                                   const QString& shownFolder, bool own) {
    for (const QByteArray& name : namesIn(folderFd)) {
        if (!isStagingName(name, prefix))
            continue;
        const int fd =
            ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        FdCloser closer{fd};
        // Held: a live run is writing into it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        if (own) {
            // One inside the folder holds new/ and old/ and nothing else.
            bool ours = true;
            for (const QByteArray& entry : namesIn(fd))
                ours = ours && (entry == NewFolder || entry == OldFolder);
            if (!ours)
                continue;
        }
        removeTreeContents(fd);
        if (::unlinkat(folderFd, name.constData(), AT_REMOVEDIR) == 0)
            m_removedLeftovers << shownFolder + QLatin1Char('/') + decodeFileName(name);
    }
}

bool FolderOutput::startNewFolder() {
    QByteArray parent;
    if (!splitFolderPath(m_folderBytes, parent, m_folderLeaf)) {
        errno = ENOENT;
        return false;
    }
    m_parentFd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_parentFd < 0)
        return false;
    m_pathRoom = PATH_MAX - 2 - absolutePath(m_folderBytes).size();
    const QByteArray prefix = '.' + m_folderLeaf + StagingMark;
    removeLeftovers(m_parentFd, prefix, decodeFileName(parent), false);
    // Named by hand rather than by mkdtemp, so that the folder gets the permissions mkdir gives
    // (the umask's), which it keeps when it becomes the output folder.
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = prefix;
        for (int i = 0; i < StagingLetters; ++i)
            name += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
        HandledSignalsHeld held;
        if (::mkdirat(m_parentFd, name.constData(), 0777) != 0) {
            if (errno != EEXIST)
                return false;
            continue;
        }
        const int fd =
            ::openat(m_parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 ? errno == ENOENT : !lockFresh(m_parentFd, name, fd)) {
            if (fd >= 0)
                ::close(fd);
            continue; // as in createStaging
        }
        m_staging = name;
        m_newFolder = true;
        m_newFd = fd;
        if (fd < 0)
            failFolder(errno);
        m_slot = registerFolderForSignals(m_parentFd, m_staging);
        if (m_slot == RegisterEnding)
            failFolder(EINTR);
        return true;
    }
    return false;
}

void FolderOutput::setInputs(const QStringList& names) {
    m_inputs.clear();
    for (const QString& name : names)
        if (const auto identity = FileIdentity::of(name))
            m_inputs.emplace_back(*identity, name);
}

/** `name`: the file in the folder (the part), as the message shows it. */
void FolderOutput::checkNotInput(const QString& name, const struct stat& st) const {
    const FileIdentity identity{st.st_dev, st.st_ino};
    for (const auto& [input, inputName] : m_inputs)
        if (input == identity)
            throw FolderNameError(NameFault::IsInput, m_folder + QLatin1Char('/') + name,
                                  inputName);
}

void FolderOutput::checkLength(const QString& name, const QByteArray& relative) const {
    if (relative.size() > m_pathRoom)
        throw FolderNameError(NameFault::TooLong, name);
    for (qsizetype from = 0; from < relative.size();) {
        qsizetype slash = relative.indexOf('/', from);
        if (slash < 0)
            slash = relative.size();
        if (slash - from > NAME_MAX)
            throw FolderNameError(NameFault::TooLong, name);
        from = slash + 1;
    }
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
    checkNotInput(decodeFileName(relative), st);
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
    if (File* known = m_byRelative.value(relative))
        return *known;
    auto file = std::make_unique<File>();
    file->name = name;
    file->relative = relative;
    file->part = m_maxBytes > 0 ? 1 : 0;
    checkLength(name, partName(*file, file->part));
    // A folder that is made by this run holds nothing to check yet.
    if (!m_newFolder) {
        bool exists;
        checkInFolder(name, partName(*file, file->part), &exists);
    }
    File* known = file.get();
    m_byRelative.insert(relative, known);
    m_files.push_back(std::move(file));
    return *known;
}

QByteArray FolderOutput::partName(const File& file, int part) const {
    return partNameOf(file.relative, part);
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
    // From part 10000 on the name is a digit longer than part 1's, whose length was checked.
    checkLength(file.name, partName(file, file.part + 1));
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
    // From here to the end the moves (or their undoing) are done whole: a signal ends the
    // program after them, with the folder as it was or with every file in place.
    HandledSignalsHeld held;
    if (!holdRegisteredFolder(m_slot)) {
        // A signal's handler has removed the staging folder; the program is ending.
        m_slot = -1;
        m_staging.clear();
        failFolder(EINTR);
    }
    m_held = true;
    if (m_newFolder) {
        commitNewFolder();
        return;
    }
    // What was done, to be undone in reverse when a move fails.
    std::vector<Step> steps;
    qsizetype index = 0;
    try {
        for (const auto& file : m_files) {
            for (int part = file->part == 0 ? 0 : 1; part <= file->part; ++part, ++index) {
                if (m_beforeMove)
                    m_beforeMove(index);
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
                    checkNotInput(decodeFileName(relative), st);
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
        if (m_maxBytes > 0)
            removeStaleParts(steps);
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

void FolderOutput::removeStaleParts(std::vector<Step>& steps) {
    // Per folder, the files written in parts: NAME and EXT as partNameOf splits the name, with
    // the number of parts this run wrote.
    struct Parted {
        QByteArray stem, ext;
        int parts;
        const File* file;
    };
    std::map<QByteArray, std::vector<Parted>> byFolder;
    for (const auto& file : m_files) {
        const QByteArray leaf = leafOf(file->relative);
        const QByteArray folder = file->relative.first(file->relative.size() - leaf.size());
        const qsizetype dot = leaf.lastIndexOf('.');
        byFolder[folder].push_back({dot <= 0 ? leaf : leaf.first(dot),
                                    dot <= 0 ? QByteArray() : leaf.sliced(dot), file->part,
                                    file.get()});
    }
    qsizetype index = 0;
    for (const auto& [folder, files] : byFolder) {
        // The folder of a (any) name in it, opened as the files' folders are.
        const ParentFolder parent(m_folderFd, folder + "x", nullptr);
        if (parent.fd < 0)
            continue; // made by this run: nothing older in it
        QHash<QByteArray, const Parted*> byKey;
        for (const Parted& parted : files)
            byKey.insert(parted.stem + '\0' + parted.ext, &parted);
        for (const QByteArray& name : namesIn(parent.fd)) {
            // NAME.0003.EXT, or NAME.0003 for a name without EXT.
            const Parted* parted = nullptr;
            int number = 0;
            const qsizetype last = name.lastIndexOf('.');
            const auto match = [&](const QByteArray& key, QByteArrayView digits) {
                const Parted* candidate = byKey.value(key);
                const int n = candidate ? partNumberOf(digits) : 0;
                if (n > 0) {
                    parted = candidate;
                    number = n;
                }
            };
            if (last > 0) {
                match(name.first(last) + '\0', QByteArrayView(name).sliced(last + 1));
                const qsizetype before = name.lastIndexOf('.', last - 1);
                if (!parted && before > 0)
                    match(name.first(before) + '\0' + name.sliced(last),
                          QByteArrayView(name).sliced(before + 1, last - before - 1));
            }
            if (!parted || number <= parted->parts)
                continue;
            struct stat st {};
            if (::fstatat(parent.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(st.st_mode))
                continue; // only files are parts
            checkNotInput(decodeFileName(folder + name), st);
            const QByteArray backup =
                QByteArray(OldFolder) + "/stale-" + QByteArray::number(index++);
            if (::renameat(parent.fd, name.constData(), m_stagingFd, backup.constData()) != 0)
                fail(errno, folder + name);
            steps.push_back({Step::Backup, folder + name, backup});
        }
    }
}

void FolderOutput::commitNewFolder() {
    try {
        if (m_beforeMove)
            m_beforeMove(0);
    } catch (...) {
        discard();
        throw;
    }
    // The staging folder becomes the output folder in one move (the signals held by commit()),
    // unless something took its name during the run.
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
    {
        // Removed here or by a signal's handler, never by both at once.
        HandledSignalsHeld held;
        const bool ours = m_held || holdRegisteredFolder(m_slot);
        if (ours && !m_staging.isEmpty())
            removeTreeAt(stagingParentFd(), m_staging.constData());
        if (ours)
            releaseRegisteredFolder(m_slot);
        m_slot = -1;
        m_held = false;
    }
    if (m_newFd >= 0)
        ::close(m_newFd);
    m_newFd = -1;
    if (m_stagingFd >= 0)
        ::close(m_stagingFd);
    m_stagingFd = -1;
    m_staging.clear();
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_folderFd = -1;
    if (m_parentFd >= 0)
        ::close(m_parentFd);
    m_parentFd = -1;
}
