// SPDX-License-Identifier: MIT
#pragma once

#include "core/file_identity.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <list>
#include <memory>
#include <vector>

struct stat;

/** Why a file name made from a record cannot be used in the output folder. */
enum class NameFault {
    None,
    Empty,        ///< empty, or only folders ("a/")
    Absolute,     ///< begins with "/"
    ParentPart,   ///< ".." as one of its parts
    Control,      ///< a NUL or another control character
    LeavesFolder, ///< a part of it in the folder is a symbolic link (or the file itself is one)
    NotAFile,     ///< it is a folder in the output folder, or a part of it is a file there
    TooLong,      ///< a part longer than 255 bytes, or the whole, folder and all, past PATH_MAX
    DotFromValue, ///< a part begins with a dot because a value was empty or made of dots
    IsInput,      ///< the file there is one of the run's inputs (FolderNameError::input)
};

/** The fault of a relative name on its own, without looking at any folder. */
NameFault checkRelativeName(const QString& name);

/** A name that cannot be used; the run words the message with the record's line. */
class FolderNameError : public std::exception {
public:
    FolderNameError(NameFault fault, QString name, QString input = {})
        : fault(fault), name(std::move(name)), input(std::move(input)) {}
    const char* what() const noexcept override { return "unsafe file name"; }
    NameFault fault;
    QString name;
    /** With IsInput: the input's name as it was given. */
    QString input;
};

/**
 * Many files written into one folder whole or not at all. Every file is written into a staging
 * folder inside the output folder and moved into place by commit(); without commit() (a failure,
 * a stop) the staging folder goes and the output folder is as it was. An output folder that is
 * not there yet is made the way a file is written whole: its staging folder is made beside it
 * (".NAME.quelbrix-staging-XXXXXX") and takes its name in one move, so a run that does not get
 * through leaves no output folder, and no file is moved twice. Files of the same name
 * are replaced whole; no other file of the folder is touched. At most maxOpen files are open at
 * once: the least recently used one is closed and opened again to append when its turn comes.
 *
 * With maxBytes, each file is written in parts NAME.0001.EXT, NAME.0002.EXT, ... each ending
 * where a unit (beginUnit) ends: a unit that would take a part past maxBytes begins the next
 * one, and a unit bigger than maxBytes has a part of its own. commit() also removes the parts of
 * an older run that this one did not write (same NAME and EXT, a higher number), so that the
 * parts there are this run's and no others.
 *
 * A signal that removeTemporariesOnSignals handles removes the staging folder; the moves of
 * commit() and their undoing hold those signals, so that a signal leaves the folder as it was or
 * with every file in place. The staging folder is locked (flock) while its run lives: a staging
 * folder of exactly this naming that nobody holds is what a killed run left, and the next run
 * into the folder removes it, and the program says so (removedLeftovers()).
 *
 * Failures throw FolderNameError for names, AppError (worded in full) for the system's errors.
 */
class FolderOutput {
public:
    /** Creates the staging folder in `folder`, or beside it when only the folder is missing. */
    FolderOutput(const QString& folder, qint64 maxBytes = 0, int maxOpen = 64);
    ~FolderOutput();
    FolderOutput(const FolderOutput&) = delete;
    FolderOutput& operator=(const FolderOutput&) = delete;

    /**
     * Bytes each file (each part) begins with, before its first unit; they do not count as a
     * unit of a part.
     */
    void setPreamble(QByteArray bytes) { m_preamble = std::move(bytes); }
    /**
     * Files that no file of the run may be (the same file, links and all): a name that would
     * replace one is refused with FolderNameError (IsInput). Names that are not there are left out.
     */
    void setInputs(const QStringList& names);
    /** The next bytes are a new unit of the file `name` (relative to the folder). */
    void beginUnit(const QString& name);
    /** Throws FolderNameError (TooLong) for a part whose name would be too long, AppError. */
    void write(QByteArrayView bytes);
    /** The staging folders of killed runs that were removed; the user should hear of them. */
    const QStringList& removedLeftovers() const { return m_removedLeftovers; }

    /** The files written so far (parts counted one by one). */
    qsizetype fileCount() const;
    /**
     * Checks every file's place in the folder again and closes the files; returns how many of
     * them replace files that are there. Throws FolderNameError as beginUnit.
     */
    qsizetype prepareCommit();
    /**
     * Moves every file into place, then removes the staging folder. Each file's place is
     * checked again at its move, as beginUnit does. When a move fails, the ones before are
     * moved back and the files they replaced put back, then the error is thrown.
     */
    void commit();
    /** Drops everything written; the folder is as it was. Never throws. */
    void discard() noexcept;

    /**
     * Calls `hook` before each move into place with the move's index; a throw fails that move
     * (how tests make a move fail halfway).
     */
    void setBeforeMove(std::function<void(qsizetype)> hook) { m_beforeMove = std::move(hook); }

private:
    std::function<void(qsizetype)> m_beforeMove;
    struct File;
    File& fileFor(const QString& name);
    void open(File& file);
    void touch(File& file);
    void startPart(File& file);
    void splitPart(File& file);
    QByteArray partName(const File& file, int part) const;
    bool startNewFolder();
    int stagingParentFd() const { return m_newFolder ? m_parentFd : m_folderFd; }
    void commitNewFolder();
    void checkInFolder(const QString& name, const QByteArray& relative, bool* exists) const;
    void checkLength(const QString& name, const QByteArray& relative) const;
    void checkNotInput(const QString& name, const struct stat& st) const;
    void createStaging();
    void removeLeftovers(int folderFd, const QByteArray& prefix, const QString& shownFolder,
                         bool own);
    struct Step;
    void removeStaleParts(std::vector<Step>& steps);
    [[noreturn]] void fail(int err, const QByteArray& relative) const;
    /** Drops everything and throws the output folder's error for `err`. */
    [[noreturn]] void failFolder(int err);
    void closeOpenFiles() noexcept;

    QString m_folder;
    QByteArray m_folderBytes;
    int m_folderFd = -1;
    bool m_newFolder = false; // the output folder is made by commit()
    int m_parentFd = -1;      // with m_newFolder: the folder it is made in
    QByteArray m_folderLeaf;  // with m_newFolder: its name there
    QByteArray m_staging;     // its name in the output folder (in the parent with m_newFolder)
    int m_slot = -1;          // its place among the folders a signal removes
    bool m_held = false;      // taken back from the signal handler for the moves
    qint64 m_pathRoom = 0;    // bytes a name may have: PATH_MAX less the folder's path
    std::vector<std::pair<FileIdentity, QString>> m_inputs;
    QStringList m_removedLeftovers;
    int m_stagingFd = -1;
    int m_newFd = -1; // where the files are written: the staging folder's new/ (or itself)
    qint64 m_maxBytes;
    int m_maxOpen;
    QByteArray m_preamble;
    std::vector<std::unique_ptr<File>> m_files; // in the order of their first unit
    QHash<QByteArray, File*> m_byRelative;
    std::list<File*> m_open; // most recently used first
    File* m_current = nullptr;
    bool m_done = false;
};
