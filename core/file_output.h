// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>

class AtomicWrite;

/** Where bytes go in pieces: a descriptor, a file written whole, a test's buffer. */
class ByteOutput {
public:
    virtual ~ByteOutput() = default;
    virtual void write(QByteArrayView bytes) = 0;
    /** Called once after the last piece, when everything went well. */
    virtual void finish() = 0;
};

/**
 * Writes all of `bytes` to the open descriptor `fd`, resuming after an interrupted call.
 * Throws FileError with the short message for `name`.
 */
void writeToDescriptor(int fd, QByteArrayView bytes, const QString& name);

/** How a failed save reads. */
enum class SaveMessage {
    Reason,        ///< the short reason alone ("Disk full"), as FileError
    CannotCreate,  ///< Cannot create file "<path>". <reason>
    UnableToWrite, ///< Unable to write to <path>
    /** Cannot create file "<path>". <what happened, in full (fileErrorExplanation)> */
    CommandLine,
};

/**
 * Writes a file whole or not at all: the bytes go to a file beside it that replaces it only when
 * finish() succeeds; dropped without finish() (e.g. after an error), the target stays as it was.
 * The file is created with the first piece (or by finish), so a write that fails before leaves
 * no trace. A device or pipe (e.g. /dev/null) cannot be replaced and is written directly, and
 * so is the file that standard output or error is open on (e.g. -o /dev/stdout with "> file"):
 * through that stream, where it stands. The name's bytes are used as they are (file_name.h).
 * Failures throw AppError worded by `message`.
 */
class WholeFileWriter : public ByteOutput {
public:
    explicit WholeFileWriter(QString path, SaveMessage message = SaveMessage::Reason);
    ~WholeFileWriter() override;
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    /**
     * Throws when the target evidently cannot be written: no name, a folder, read-only, or a
     * new file whose folder is missing.
     */
    void checkTarget() const;
    void write(QByteArrayView bytes) override;
    void finish() override;

private:
    void open();
    [[noreturn]] void fail(const QString& reason) const;
    [[noreturn]] void failWith(int err) const;
    /** Fails for `err`; the window's wording says `windowReason` instead. */
    [[noreturn]] void failWith(int err, const char* windowReason) const;

    QString m_path;
    SaveMessage m_message;
    bool m_opened = false;
    std::unique_ptr<AtomicWrite> m_atomic; // a file replaced whole
    int m_fd = -1;                         // or a target written directly
    bool m_ownsFd = true;
};

/** Writes `bytes` as the whole file `path` (see WholeFileWriter). */
void saveWholeFile(const QString& path, QByteArrayView bytes,
                   SaveMessage message = SaveMessage::Reason);
