// SPDX-License-Identifier: MIT
#include "sheets/sheet_reader.h"

#include "core/text_file.h"
#include "sheets/sheet_package.h"

#include <QFileInfo>
#include <vector>

bool isSpreadsheetFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"xlsx" || suffix == u"xlsm" || suffix == u"ods";
}

namespace {

std::unique_ptr<sheets::SheetRows> openRows(const QString& path, const QString& choice,
                                            QStringList* namesOnly) {
    if (QFileInfo(path).suffix().toLower() == u"ods")
        return sheets::openOdsRows(path, choice, namesOnly);
    return sheets::openXlsxRows(path, choice, namesOnly);
}

} // namespace

QStringList sheetNames(const QString& path) {
    QStringList names;
    openRows(path, QString(), &names);
    return names;
}

SheetLines::SheetLines(const QString& path, const QString& sheet)
    : m_rows(openRows(path, sheet, nullptr)) {
    prime();
}

SheetLines::~SheetLines() = default;

QString SheetLines::sheetName() const {
    return m_rows->name;
}

qint64 SheetLines::done() const {
    return m_rows->done();
}

qint64 SheetLines::total() const {
    return m_rows->total();
}

void SheetLines::prime() {
    // The first row with a value is the first line: its number is known before any is read.
    if (!readFilled())
        return;
    m_next = m_rowNumber;
    m_firstNumber = m_rowNumber;
    m_width = m_count;
}

bool SheetLines::readFilled() {
    while (m_rows->readRow(m_cells, m_count, m_rowNumber, m_repeat)) {
        if (m_count > 0) {
            m_rowLine.resize(0);
            m_built = false;
            return true;
        }
    }
    m_repeat = 0;
    return false;
}

namespace {

/**
 * Cells that stand for no cell of the file (empty rows between rows with values, copies of a
 * repeated row) a sheet may make: a small file must not stand for an endless run.
 */
constexpr qint64 MadeUpCells = qint64(1) << 28;

/** Whether `value` must be quoted in a line: it holds a quote, a line break or the separator. */
bool needsQuotes(const QByteArray& value) {
    const char sep = SheetLines::SheetSeparator;
    for (const char c : value)
        if (c == '"' || c == '\n' || c == '\r' || c == sep)
            return true;
    return false;
}

void appendQuoted(QByteArray& line, const QByteArray& value) {
    line.append('"');
    for (const char c : value) {
        if (c == '"')
            line.append('"');
        line.append(c);
    }
    line.append('"');
}

} // namespace

void SheetLines::madeUp(qint64 row) {
    m_madeUp += std::max<qint64>(m_width, 1);
    if (m_madeUp > MadeUpCells)
        m_rows->failRow(row, QStringLiteral("the rows repeated or left empty up to here stand for "
                                            "more than %1 cells; the sheet is not read further")
                                 .arg(MadeUpCells));
}

bool SheetLines::nextLine(QByteArrayView& line) {
    if (m_repeat == 0 && !readFilled())
        return false;
    if (m_next < m_rowNumber) {
        // A row with no value between two with values.
        madeUp(m_next);
        if (m_emptyLine.isEmpty())
            m_emptyLine.fill(SheetSeparator, std::max<qsizetype>(qsizetype(m_width), 1) - 1);
        ++m_next;
        line = m_emptyLine;
        return true;
    }
    if (!m_built) {
        const qsizetype width = std::max<qsizetype>(qsizetype(m_width), m_count);
        // The same bound as a line of a CSV file, checked before the line is built.
        m_quoted.resize(size_t(m_count));
        qint64 bytes = width - 1;
        for (qsizetype c = 0; c < m_count; ++c) {
            const QByteArray& value = m_cells[size_t(c)];
            m_quoted[size_t(c)] = needsQuotes(value);
            bytes += value.size() + (m_quoted[size_t(c)] ? value.count('"') + 2 : 0);
        }
        if (bytes > TextFileReader::MaxLineBytes)
            m_rows->failRow(m_rowNumber,
                            QStringLiteral("the row is longer than %1 as a line (quotes doubled), "
                                           "the most a line may hold")
                                .arg(byteSizeText(TextFileReader::MaxLineBytes)));
        m_rowLine.reserve(qsizetype(bytes));
        for (qsizetype c = 0; c < width; ++c) {
            if (c > 0)
                m_rowLine.append(SheetSeparator);
            if (c >= m_count)
                continue;
            if (m_quoted[size_t(c)])
                appendQuoted(m_rowLine, m_cells[size_t(c)]);
            else
                m_rowLine.append(m_cells[size_t(c)]);
        }
        m_built = true;
    } else {
        madeUp(m_rowNumber);
    }
    --m_repeat;
    ++m_rowNumber;
    ++m_next;
    line = m_rowLine;
    return true;
}

qint64 SheetLines::firstLineNumber() const {
    return m_width < 0 ? 1 : m_firstNumber;
}
