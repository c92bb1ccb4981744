// SPDX-License-Identifier: MIT
#include "csv/line_source.h"

#include "core/text_file.h"

#include <QStringEncoder>

// Hands out input line by line as bytes, either from a TextFileReader or from strings held in
// memory. The file side forwards to its reader and keeps no position of its own. The editor side
// walks an index and encodes each string just before giving it out, into one buffer, so the next
// call overwrites the line before. On both sides lineEnd tells of the line given last, so it is
// asked before nextLine moves on.
QByteArrayView utf8Into(QStringView text, QByteArray& buffer) {
    // Into the same room line after line: an editor's lines are many and short.
    thread_local QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    // Room for the worst case, so the encoder cannot run past the buffer; the view returned ends
    // at the last byte written.
    const qsizetype room = encoder.requiredSpace(text.size());
    if (buffer.size() < room)
        buffer.resize(std::max(room, qsizetype(256)));
    const char* end = encoder.appendToBuffer(buffer.data(), text);
    return QByteArrayView(buffer.constData(), end - buffer.constData());
}

QStringView editorLineText(QStringView line, bool first) {
    // The editor's text is the input: a byte-order mark is dropped at its very start, as a
    // file's is, and nowhere else.
    return first && line.startsWith(QChar(0xFEFF)) ? line.sliced(1) : line;
}

FileLines::FileLines(const QString& path) : m_reader(std::make_unique<TextFileReader>(path)) {}

FileLines::FileLines(int fd, const QString& name)
    : m_reader(std::make_unique<TextFileReader>(fd, name)) {}

FileLines::~FileLines() = default;

bool FileLines::nextLine(QByteArrayView& line) {
    if (m_reader->atEnd())
        return false;
    line = m_reader->readRawLine();
    return true;
}

QByteArrayView FileLines::lineEnd() {
    const QStringView end = m_reader->lastLineEnd();
    if (end == u"\r\n")
        return QByteArrayView("\r\n", 2);
    if (end == u"\r")
        return QByteArrayView("\r", 1);
    if (end == u"\n")
        return QByteArrayView("\n", 1);
    return {};
}

QByteArrayView FileLines::peekLines(qsizetype maxBytes, qint64 maxLines, qint64& count,
                                    char& lineEnd) {
    return m_reader->peekRawLines(maxBytes, maxLines, count, lineEnd);
}

void FileLines::takeLines(qsizetype bytes, qint64 count) {
    m_reader->skipRawLines(bytes, count);
}

void FileLines::releaseLine() {
    m_reader->releaseLine();
}

void FileLines::cutLinesAfter(qsizetype bytes) {
    m_reader->setCutLineBytes(bytes);
}

qint64 FileLines::done() const {
    return m_reader->bytesRead();
}

qint64 FileLines::total() const {
    return m_reader->sourceSize();
}

bool FileLines::atEnd() {
    return m_reader->atEnd();
}

EditorLines::EditorLines(QStringList lines) : m_lines(std::move(lines)) {
    if (m_lines.size() > 1 && m_lines.back().isEmpty())
        m_lines.removeLast();
}

bool EditorLines::nextLine(QByteArrayView& line) {
    if (m_next >= m_lines.size())
        return false;
    line = utf8Into(editorLineText(m_lines.at(m_next), m_next == 0), m_utf8);
    ++m_next;
    return true;
}

QByteArrayView EditorLines::lineEnd() {
    // m_next is already past the line given last: of two lines, the first is followed by CR LF,
    // the second by nothing.
    return m_next < m_lines.size() ? QByteArrayView("\r\n", 2) : QByteArrayView();
}

CutLines::CutLines(std::unique_ptr<LineSource> source, qsizetype maxBytes, bool standardQuoting)
    : m_source(std::move(source)), m_maxBytes(maxBytes), m_standardQuoting(standardQuoting) {
    // What is cut off here need not be kept by the source either.
    m_source->cutLinesAfter(maxBytes);
}

bool CutLines::nextLine(QByteArrayView& line) {
    if (!m_source->nextLine(line))
        return false;
    if (line.size() <= m_maxBytes)
        return true;
    const bool utf8 = isValidUtf8(line.data(), line.size());
    qsizetype keep = m_maxBytes;
    // Never half a character: a UTF-8 line stays UTF-8 and reads as it did.
    while (utf8 && keep > 0 && (uchar(line[keep]) & 0xC0) == 0x80)
        --keep;
    m_cut.resize(0);
    m_cut.append(line.data(), keep);
    m_cut.append(utf8 ? "\xE2\x80\xA6" : "\x85"); // the ellipsis in the line's own encoding
    if (m_standardQuoting && m_cut.count('"') % 2 != 0)
        m_cut.append('"');
    m_source->releaseLine();
    line = m_cut;
    return true;
}

std::unique_ptr<RecordInput> glanceInput(std::unique_ptr<RecordInput> input, qsizetype maxBytes,
                                         bool standardQuoting) {
    if (LineSource* lines = input->lines()) {
        std::unique_ptr<LineSource> owned(lines);
        (void)input.release(); // owned by `owned` now
        return std::make_unique<CutLines>(std::move(owned), maxBytes, standardQuoting);
    }
    input->cutRecordsAfter(maxBytes);
    return input;
}
