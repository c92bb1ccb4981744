// SPDX-License-Identifier: MIT
#include "core/text_file.h"

#include "core/app_error.h"
#include "core/byte_scan.h"
#include "core/file_error.h"
#include "core/file_name.h"

#include <QFile>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns the bytes of a file or an open descriptor into lines, and lines back into bytes. fill()
// appends chunks to m_buf, m_pos marks the first byte not yet handed out, and readRawLine() and
// peekRawLines() give views into that buffer, so a view ends with the next read. The first line
// end found fixes m_lineEnds for the rest of the text. After a CR the possible LF is only noted in
// m_skipLf and settled by the next call that needs to know, so a line from a pipe is handed out
// without waiting for another byte.
constexpr qsizetype ReadChunk = 256 * 1024;
constexpr char CtrlZ = '\x1a';

constexpr qsizetype KiB = 1024;

QByteArray encodedPath(const QString& path) {
    return encodeFileName(path);
}

} // namespace

QString byteSizeText(qint64 bytes) {
    // The largest unit comes first, so 1048576 reads "1 MiB" and not "1024 KiB"; 1536 is no exact
    // multiple and reads "1536 bytes".
    const struct {
        qint64 size;
        const char* unit;
    } units[] = {{KiB * KiB * KiB, "GiB"}, {KiB * KiB, "MiB"}, {KiB, "KiB"}};
    for (const auto& u : units)
        if (bytes >= u.size && bytes % u.size == 0)
            return QStringLiteral("%1 %2").arg(bytes / u.size).arg(QLatin1String(u.unit));
    return QStringLiteral("%1 bytes").arg(bytes);
}

TextFileReader::TextFileReader(const QString& path) : m_path(path) {
    if (path.isEmpty())
        throw FileError(FileErrorText::InvalidName);
    // A signal may interrupt the call before anything is opened; that is no error of the file, so
    // it is tried again.
    do {
        m_fd = ::open(encodedPath(path).constData(), O_RDONLY | O_CLOEXEC);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        throwFileError(errno, path);
    start();
}

TextFileReader::TextFileReader(int fd, const QString& name)
    : m_path(name), m_fd(fd), m_ownsFd(false) {
    start();
}

void TextFileReader::start() {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) {
        // errno is kept before close() can overwrite it. The explicit close() is needed because a
        // constructor that throws never runs the destructor.
        const int err = errno;
        close();
        throwFileError(err, m_path);
    }
    // Opening a folder for reading succeeds on Linux and only read() would fail, so it is refused
    // here.
    if (S_ISDIR(st.st_mode)) {
        close();
        throwFileError(EISDIR, m_path);
    }
    if (!S_ISREG(st.st_mode))
        return;
    // A descriptor handed over may stand anywhere in its file: the text starts there.
    off_t offset = ::lseek(m_fd, 0, SEEK_CUR);
    if (offset < 0)
        offset = 0;
    // The offset may lie beyond the end of the file; the size is then 0, as -1 is kept for sources
    // without a size.
    m_sourceSize = std::max<qint64>(0, qint64(st.st_size) - offset);
}

TextFileReader::~TextFileReader() {
    close();
}

void TextFileReader::close() {
    if (m_fd >= 0 && m_ownsFd)
        ::close(m_fd);
    // This is reset for a borrowed descriptor too: fill() then reads no more, and a second close()
    // does nothing.
    m_fd = -1;
}

bool TextFileReader::fill() {
    if (m_sourceDone || m_fd < 0)
        return false;
    // Handed-out bytes are dropped before reading, which moves the rest to the front. Views and
    // pointers into m_buf are void after this, while offsets counted from m_pos still hold.
    if (m_pos > 0) {
        m_buf.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype old = m_buf.size();
    // Grow by half at a time: a long line costs its size and a little, not twice its size.
    if (m_buf.capacity() < old + ReadChunk)
        m_buf.reserve(old + std::max(ReadChunk, old / 2));
    m_buf.resize(old + ReadChunk);
    ssize_t n;
    do {
        n = ::read(m_fd, m_buf.data() + old, ReadChunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        const int err = errno;
        // The room added for the read holds no text, so it is taken off again before the error
        // leaves.
        m_buf.resize(old);
        throwFileError(err, m_path);
    }
    m_buf.resize(old + n);
    m_bytesRead += n;
    if (n == 0) {
        m_sourceDone = true;
        return false;
    }
    if (!m_bomChecked) {
        m_bomChecked = true;
        if (m_buf.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
    }
    return true;
}

// Settles the LF that may follow a CR line end. It must run before anything looks at the next
// byte, or the LF of a CR LF would begin the next line; it also corrects m_lastEnd from Cr to
// CrLf.
void TextFileReader::applyPendingLfSkip() {
    if (!m_skipLf)
        return;
    if (m_pos < m_buf.size() || fill()) {
        if (m_buf.at(m_pos) == '\n') {
            ++m_pos;
            m_lastEnd = LineEnd::CrLf;
        }
        m_skipLf = false;
    } else {
        m_skipLf = false;
    }
}

// Looks at the next byte without taking it, so it may read, and on a pipe wait. A Ctrl-Z right
// after a line end ends the text without one more empty line.
bool TextFileReader::atEnd() {
    applyPendingLfSkip();
    while (!m_textEnded) {
        if (m_pos < m_buf.size()) {
            if (m_buf.at(m_pos) == CtrlZ)
                m_textEnded = true;
            return m_textEnded;
        }
        if (!fill())
            return true;
    }
    return true;
}

void TextFileReader::throwLineTooLong() const {
    throw FileError(QStringLiteral("Line %1 is longer than %2")
                        .arg(m_lineNumber + 1)
                        .arg(byteSizeText(m_maxLineBytes)));
}

// `size` is the line without its line end, `next` the buffer offset just past that line end.
// Shrinking is only noted here, because the view returned still points into the buffer; it is due
// when the capacity is over 4 MiB and less than 1 MiB is left unread.
QByteArrayView TextFileReader::takeLine(qsizetype size, qsizetype next) {
    if (size > m_maxLineBytes)
        throwLineTooLong();
    const QByteArrayView line(m_buf.constData() + m_pos, size);
    m_pos = next;
    ++m_lineNumber;
    // The line stays valid until the next read, which shrinks the buffer when it grew big.
    m_compact = m_buf.capacity() > 16 * ReadChunk && m_buf.size() - m_pos < 4 * ReadChunk;
    return line;
}

QStringView TextFileReader::lastLineEnd() {
    applyPendingLfSkip();
    switch (m_lastEnd) {
    case LineEnd::Cr:
        return u"\r";
    case LineEnd::Lf:
        return u"\n";
    case LineEnd::CrLf:
        return u"\r\n";
    case LineEnd::None:
        break;
    }
    return {};
}

QString TextFileReader::readLine() {
    const QByteArrayView line = readRawLine();
    // The decoded text is a copy, so unlike the raw view it outlives the next read.
    return decodeLine(line.data(), line.size());
}

void TextFileReader::releaseLine() {
    if (!m_compact)
        return;
    m_buf = m_buf.sliced(m_pos);
    m_pos = 0;
    m_compact = false;
}

QByteArrayView TextFileReader::readRawLine() {
    if (m_compact) {
        m_buf = m_buf.sliced(m_pos); // a fresh, small buffer for what follows
        m_pos = 0;
        m_compact = false;
    }
    m_lastTerminated = false;
    applyPendingLfSkip();
    m_lastEnd = LineEnd::None;
    if (m_textEnded)
        return {};
    qsizetype scanned = 0; // bytes after m_pos known to hold no line end
    qint64 dropped = 0;    // bytes of a cut line read over
    for (;;) {
        const char* data = m_buf.constData();
        const qsizetype end = m_buf.size();
        const char* from = data + m_pos + scanned;
        const qsizetype avail = end - m_pos - scanned;
        const char* hit = nullptr;
        const char* z = nullptr; // a Ctrl+Z before the line end ends the text there
        if (m_lineEnds == LineEnds::Undecided) {
            for (qsizetype i = 0; i < avail; ++i) {
                if (from[i] == '\r' || from[i] == '\n') {
                    m_lineEnds = from[i] == '\r' ? LineEnds::Cr : LineEnds::Lf;
                    hit = from + i;
                    break;
                }
            }
            z = static_cast<const char*>(std::memchr(from, CtrlZ, hit ? hit - from : avail));
        } else {
            // One look for both, as most lines are short: a call of its own for each would
            // cost more than the look.
            const qsizetype at = m_lineEnds == LineEnds::Cr
                                     ? bytescan::findAnyOf<'\r', CtrlZ>(from, avail, 0)
                                     : bytescan::findAnyOf<'\n', CtrlZ>(from, avail, 0);
            if (at >= 0)
                (from[at] == CtrlZ ? z : hit) = from + at;
        }
        if (z) {
            const qsizetype lineLen = z - (data + m_pos);
            m_textEnded = true;
            return takeLine(lineLen, m_pos + lineLen);
        }
        if (hit) {
            const qsizetype hitAt = hit - data;
            qsizetype lineEnd = hitAt;
            m_lastEnd = m_lineEnds == LineEnds::Cr ? LineEnd::Cr : LineEnd::Lf;
            if (m_lineEnds == LineEnds::Lf && lineEnd > m_pos && data[lineEnd - 1] == '\r') {
                --lineEnd;
                m_lastEnd = LineEnd::CrLf;
            }
            m_skipLf = m_lineEnds == LineEnds::Cr;
            m_lastTerminated = true;
            return takeLine(lineEnd - m_pos, hitAt + 1);
        }
        scanned += avail;
        // Endless input without a line end (a device, a runaway file) stops here.
        if (end - m_pos + dropped > m_maxLineBytes + 1)
            throwLineTooLong();
        if (m_cutLineBytes >= 0 && scanned > m_cutLineBytes + 1) {
            // A CR at the end may begin the line end: it stays, so CR LF still reads as one.
            const bool cr = m_buf.back() == '\r';
            const qsizetype keep = m_cutLineBytes + (cr ? 1 : 0);
            dropped += scanned - keep;
            if (cr)
                m_buf[m_pos + m_cutLineBytes] = '\r';
            m_buf.truncate(m_pos + keep);
            scanned = keep;
        }
        if (!fill())
            return takeLine(m_buf.size() - m_pos, m_buf.size());
    }
}

QByteArrayView TextFileReader::peekRawLines(qsizetype maxBytes, qint64 maxLines, qint64& lines,
                                            char& lineEnd) {
    lines = 0;
    // While a shrink is due, readRawLine has to run first, or releaseLine.
    if (m_lineEnds == LineEnds::Undecided || m_textEnded || m_compact)
        return {};
    const bool cr = m_lineEnds == LineEnds::Cr;
    lineEnd = cr ? '\r' : '\n';
    applyPendingLfSkip();
    while (m_buf.size() - m_pos < maxBytes && fill()) {
    }
    // Taken only after the loop, as fill() may move the buffer.
    const char* from = m_buf.constData() + m_pos;
    const qsizetype held = m_buf.size() - m_pos;
    qsizetype size = std::min(held, maxBytes);
    // The text ends at a Ctrl-Z: the lines up to it are read one by one.
    if (std::memchr(from, CtrlZ, std::size_t(size)))
        return {};
    // An LF right after a CR belongs to its line end, so the byte after the last CR must be
    // there to look at and within the room, unless the text ends with the CR.
    const qsizetype scanned = cr && (size < held || !m_sourceDone) ? size - 1 : size;
    size = bytescan::afterNth(from, scanned, lineEnd, maxLines, lines);
    if (lines == 0)
        return {};
    // Takes in the LF of the last CR. For "a\r\nb\r\n" with room for 4 bytes, 3 are scanned, the
    // CR ends at 2, and the LF there makes the result 3 bytes, one line.
    if (cr && size < held && from[size] == '\n')
        ++size;
    return QByteArrayView(from, size);
}

// Nothing is checked here: `bytes` must be at least 1 and end on a whole line of the last peek,
// with no read in between. m_skipLf stays unset because the peeked bytes already include the LF
// after a CR.
void TextFileReader::skipRawLines(qsizetype bytes, qint64 lines) {
    const char* from = m_buf.constData() + m_pos;
    if (m_lineEnds == LineEnds::Cr)
        m_lastEnd = from[bytes - 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
    else
        m_lastEnd = bytes >= 2 && from[bytes - 2] == '\r' ? LineEnd::CrLf : LineEnd::Lf;
    m_pos += bytes;
    m_lineNumber += lines;
    m_lastTerminated = true;
}

QString TextFileReader::readWholeText(const QString& path) {
    TextFileReader reader(path);
    QStringList lines;
    // Asking atEnd() first keeps an empty file from giving one empty line. "a\r\nb" becomes
    // "a\nb", and "a\r\n" becomes "a\n".
    while (!reader.atEnd())
        lines << reader.readLine();
    QString text = lines.join(QLatin1Char('\n'));
    if (reader.lastLineTerminated())
        text += QLatin1Char('\n');
    return text;
}

QByteArray textFileBytes(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        // The line end follows each line instead of standing between them: "a" and "b" give
        // "a\r\nb\r\n", and an empty list gives no bytes.
        bytes += "\r\n";
    }
    return bytes;
}
