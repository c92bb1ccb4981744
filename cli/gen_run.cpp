// SPDX-License-Identifier: MIT
#include "cli/gen_run.h"

#include "codegen/editor_lines.h"
#include "codegen/expansion.h"
#include "codegen/messages.h"
#include "codegen/placeholders.h"
#include "core/file_error.h"
#include "core/text_file.h"
#include "csv/csv_split.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

/** About a megabyte of code is expanded before it is encoded and written. */
constexpr qsizetype FlushChars = qsizetype(1) << 20;
/** Below this size a run is over before a progress display would help. */
constexpr qint64 ProgressMinBytes = qint64(8) << 20;
constexpr qint64 ProgressIntervalMs = 250;

void writeAll(int fd, const char* data, qsizetype size, const QString& name) {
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

/**
 * The run's output text, written out in pieces. AppendOutputLine looks only at whether the text
 * is empty or ends with a line break, so after each piece its last character stays behind as a
 * seed that is not written again.
 *
 * Line breaks other than CR LF come out as the window's editor makes them (EditorSavedText).
 * When the template, the prefix/suffix and the find-and-replace texts hold none, a record's
 * code can only get one from a value, so only pieces with a record line that holds one need a
 * look; the lines are much shorter than their code.
 */
class CodeBuffer {
public:
    CodeBuffer(CodeOutput& output, bool checkEveryPiece)
        : m_output(output), m_checkEveryPiece(checkEveryPiece) {
        m_text.reserve(FlushChars + FlushChars / 4);
    }
    QString& text() { return m_text; }
    bool full() const { return m_text.size() >= FlushChars; }
    void noteRecordLine(QStringView line) {
        m_pieceHasBreakLine = m_pieceHasBreakLine || HasEditorBreak(line);
    }

    /**
     * Writes what is new. Unless `all`, only when the text ends with a line break: the editor's
     * line breaks (a CR before an LF) are then judged within one piece.
     */
    void flush(bool all) {
        if (m_text.size() == m_seed || (!all && !m_text.endsWith(QLatin1Char('\n'))))
            return;
        QStringView piece = QStringView(m_text).mid(m_seed);
        QString saved;
        if ((m_checkEveryPiece || m_pieceHasBreakLine) && !HasOnlyCrLfBreaks(piece)) {
            saved = EditorSavedText(piece);
            piece = saved;
        }
        m_bytes.resize(m_encoder.requiredSpace(piece.size()));
        const char* end = m_encoder.appendToBuffer(m_bytes.data(), piece);
        m_output.write(QByteArrayView(m_bytes.constData(), end - m_bytes.constData()));
        // Kept in place (removing the front would only move the start of the text along its
        // buffer, and the room behind would run out).
        const QChar last = m_text.back();
        m_text.resize(1);
        m_text[0] = last;
        m_seed = 1;
        m_pieceHasBreakLine = false;
    }

private:
    CodeOutput& m_output;
    const bool m_checkEveryPiece;
    bool m_pieceHasBreakLine = false;
    QString m_text;
    qsizetype m_seed = 0;
    // Pieces end after a line break, so no character is ever split between two of them.
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    QByteArray m_bytes;
};

/**
 * Whether a record's code can get a line break other than CR LF without its line holding one:
 * when the template has one, or a text that replaces or is replaced does.
 */
bool settingsMayBreakLines(const GenJob& job) {
    const RunSettings& s = job.settings;
    bool breaks = !HasOnlyCrLfBreaks(job.templateText) || HasEditorBreak(s.prefixSuffix);
    for (const ReplaceRow& row : s.expansion.rows)
        breaks =
            breaks || (row.enabled && (HasEditorBreak(row.find) || HasEditorBreak(row.replace)));
    return breaks;
}

QString cannotCreate(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason);
}

} // namespace

void DescriptorOutput::write(QByteArrayView bytes) {
    writeAll(m_fd, bytes.data(), bytes.size(), m_name);
}

FileOutput::FileOutput(QString path) : m_path(std::move(path)) {
    // As "Save code..." does; checked before the run, so a wrong target costs no time.
    if (m_path.isEmpty())
        throw AppError(cannotCreate(m_path, QLatin1String(FileErrorText::InvalidName)));
    const QFileInfo target(m_path);
    if (target.isDir() || (target.exists() && !target.isWritable()))
        throw AppError(cannotCreate(m_path, QLatin1String(FileErrorText::AccessDenied)));
}

FileOutput::~FileOutput() {
    // A QSaveFile that was not committed drops what it wrote, and the target stays as it was.
    if (auto* save = qobject_cast<QSaveFile*>(m_file.get()))
        save->cancelWriting();
}

void FileOutput::fail(int err) const {
    throw AppError(cannotCreate(m_path, fileErrorMessage(err ? err : EIO, m_path)));
}

void FileOutput::open() {
    const QFileInfo target(m_path);
    // A device or pipe cannot be replaced by a new file (and must not be, e.g. /dev/null).
    if (target.exists() && !target.isFile())
        m_file = std::make_unique<QFile>(m_path);
    else
        m_file = std::make_unique<QSaveFile>(m_path);
    errno = 0;
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(errno);
}

void FileOutput::write(QByteArrayView bytes) {
    if (!m_file)
        open();
    errno = 0;
    if (m_file->write(bytes.data(), bytes.size()) != bytes.size())
        fail(errno);
}

void FileOutput::finish() {
    if (!m_file)
        open();
    errno = 0;
    if (auto* save = qobject_cast<QSaveFile*>(m_file.get())) {
        if (!save->commit())
            fail(errno);
    } else {
        m_file->close();
        if (m_file->error() != QFileDevice::NoError)
            fail(errno);
    }
}

ProgressLine::ProgressLine(int fd, const TextFileReader& input) : m_fd(fd), m_input(input) {
    m_clock.start();
    show(0);
    m_nextAt = ProgressIntervalMs;
}

ProgressLine::~ProgressLine() {
    erase();
}

bool ProgressLine::wanted(int fd, const TextFileReader& input) {
    return input.sourceSize() >= ProgressMinBytes && ::isatty(fd) == 1;
}

void ProgressLine::update(qint64 records) {
    const qint64 now = m_clock.elapsed();
    if (now < m_nextAt)
        return;
    show(records);
    m_nextAt = now + ProgressIntervalMs;
}

void ProgressLine::show(qint64 records) {
    const qint64 total = m_input.sourceSize();
    const qint64 done = std::min(m_input.bytesRead(), total);
    const int percent = total > 0 ? int(done * 100 / total) : 100;
    const double seconds = double(m_clock.nsecsElapsed()) / 1e9;
    const double rate = seconds > 0 ? double(done) / 1e6 / seconds : 0.0;
    QString line = QStringLiteral("quelbrix-gen: %1%  %2 records  %3 MB/s")
                       .arg(percent, 3)
                       .arg(records)
                       .arg(rate, 0, 'f', 1);
    const qsizetype width = line.size();
    if (width < m_shownWidth)
        line += QString(m_shownWidth - width, QLatin1Char(' '));
    const QByteArray bytes = '\r' + line.toUtf8();
    m_shownWidth = std::max(m_shownWidth, width);
    try {
        writeAll(m_fd, bytes.constData(), bytes.size(), QString());
    } catch (const FileError&) {
        // Only a display: the run goes on without it.
    }
}

void ProgressLine::erase() {
    if (m_shownWidth == 0)
        return;
    const QByteArray bytes = '\r' + QByteArray(m_shownWidth, ' ') + '\r';
    m_shownWidth = 0;
    try {
        writeAll(m_fd, bytes.constData(), bytes.size(), QString());
    } catch (const FileError&) {
    }
}

qint64 RunGeneration(const GenJob& job, TextFileReader& input, CodeOutput& output,
                     ProgressLine* progress) {
    const RunSettings& s = job.settings;
    QStringList fieldNames;
    SplitCsvLine(input.readLine(), fieldNames, s.separator);
    QStringList templateFields;
    try {
        AnalyzeTemplate(job.templateText, s.prefixSuffix, fieldNames, templateFields);
    } catch (const TemplateError& error) {
        throw AppError(TemplateErrorMessage(error));
    }
    RecordExpander expander(s.separator, s.prefixSuffix, job.templateText, fieldNames,
                            templateFields, s.expansion);

    CodeBuffer buffer(output, settingsMayBreakLines(job));
    if (s.templateComment)
        AppendTemplateComment(buffer.text(), job.templateText);
    qint64 records = 0;
    while (!input.atEnd()) {
        const QString line = input.readLine();
        buffer.noteRecordLine(line);
        expander.ExpandRecord(line, buffer.text());
        ++records;
        if (buffer.full())
            buffer.flush(false);
        if (progress && records % 256 == 0)
            progress->update(records);
    }
    buffer.flush(true);
    return records;
}
