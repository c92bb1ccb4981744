// SPDX-License-Identifier: MIT
#include "sheets/sheet_package.h"

#include "core/file_error.h"
#include "core/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <quazipfileinfo.h>

namespace sheets {

// Gives the spreadsheet readers limited access to a zip archive and keeps the books of a row.
// Package checks the file's first bytes, lists the parts and opens one as a CappedPart, which
// counts the bytes it inflates and stops at the limits. SheetRows builds a row cell by cell, with
// m_rowBytes as the sum of the cell sizes, so that roomFor and putCellAnyhow can hold the row to
// the longest line allowed. Faults are reported through Package::fail, which puts the path in
// front and throws, so code after a call to it does not run.
qint64 countOf(QByteArrayView digits) {
    if (digits.isEmpty())
        return -1;
    qint64 n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        // Stops at Countless instead of overflowing, but goes through the remaining digits, so a
        // long count with a letter at its end is still refused with -1.
        n = n > Countless / 10 ? Countless : std::min(n * 10 + (c - '0'), Countless);
    }
    return n;
}

QString quoted(const QString& name) {
    return u'"' + name + u'"';
}

QString cellName(qsizetype column, qint64 row) {
    QString letters;
    // Letters count from 1 without a zero, hence the n - 1: column 27 starts with n = 28, gives B,
    // goes on with n = 1, gives A, and reads AB.
    for (qsizetype n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(char16_t(u'A' + (n - 1) % 26)));
    return letters + QString::number(row);
}

bool CappedPart::openPart(QString& why) {
    if (!m_file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("its part %1 cannot be read").arg(m_name);
        return false;
    }
    QuaZipFileInfo64 info;
    if (m_file.getFileInfo(&info)) {
        m_compressed = qint64(info.compressedSize);
        m_size = qint64(info.uncompressedSize);
    }
    return open(QIODevice::ReadOnly);
}

qint64 CappedPart::readData(char* data, qint64 max) {
    // A fault is final: each later read fails too, and partFault can still report the first cause.
    if (!m_fault.isEmpty())
        return -1;
    const qint64 n = m_file.read(data, max);
    if (n < 0) {
        m_fault = QStringLiteral("its part %1 is damaged").arg(m_name);
        return -1;
    }
    m_inflated += n;
    const bool tooBig = m_inflated > m_limits.partBytes;
    // Small parts may be packed tighter, as the ratio counts only past ratioFrom. With the default
    // limits a part packed into 20000 bytes is stopped once 20020000 bytes are out, where the
    // whole quotient reaches 1001; the lower bound of 1 avoids a division by zero.
    const bool tooDense = m_inflated > m_limits.ratioFrom &&
                          m_inflated / std::max<qint64>(m_compressed, 1) > m_limits.ratio;
    if (tooBig || tooDense) {
        m_fault =
            QStringLiteral("its part %1 inflates to %2 (%3) and is not read: a zip "
                           "bomb or a damaged file")
                .arg(m_name,
                     tooBig ? QStringLiteral("more than %1 MB").arg(m_limits.partBytes >> 20)
                            : QStringLiteral("more than %1 bytes").arg(m_inflated),
                     tooBig ? QStringLiteral("the most a part may take")
                            : QStringLiteral("over %1 times its packed size").arg(m_limits.ratio));
        return -1;
    }
    return n;
}

Package::Package(const QString& path, const SheetLimits& limits)
    : m_path(path), m_limits(limits), m_zip(path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(fileErrorMessage(QFileInfo::exists(path) ? EACCES : ENOENT, path));
    const QByteArray start = file.read(8);
    if (start.isEmpty())
        fail(QStringLiteral("the file is empty, no spreadsheet"));
    if (start.startsWith("\xD0\xCF\x11\xE0"))
        fail(QStringLiteral("a password-protected workbook or an old binary .xls file; "
                            "save it without a password as .xlsx or .ods"));
    if (!start.startsWith("PK"))
        fail(QStringLiteral("not a spreadsheet (no zip archive as .xlsx and .ods files are)"));
    if (!m_zip.open(QuaZip::mdUnzip))
        fail(QStringLiteral("a damaged zip archive: its directory cannot be read"));
    // Keyed in lower case with the archive's own spelling as value, so open finds a part whatever
    // its case and still asks the zip for the exact name.
    for (const QString& name : m_zip.getFileNameList())
        m_parts.insert(name.toLower(), name);
}

void Package::fail(const QString& what) const {
    throw SheetError(m_path + QStringLiteral(": ") + what);
}

std::unique_ptr<CappedPart> Package::open(const QString& part) {
    const QString name = m_parts.value(part.toLower());
    if (name.isEmpty() || !m_zip.setCurrentFile(name))
        fail(QStringLiteral("its part %1 is missing").arg(part));
    auto device = std::make_unique<CappedPart>(m_zip, name, m_limits);
    QString why;
    if (!device->openPart(why))
        fail(why);
    QuaZipFileInfo64 info;
    if (m_zip.getCurrentFileInfo(&info) && info.isEncrypted())
        fail(QStringLiteral("its part %1 is encrypted").arg(part));
    return device;
}

QString Package::partFault(const XmlFault& fault, const CappedPart& device,
                           const QString& part) const {
    // The device's fault comes first: a read it refuses may look like broken XML to the scanner,
    // which would hide the cause.
    if (!device.fault().isEmpty())
        return device.fault();
    if (fault.doctype)
        return QStringLiteral("its part %1 has a document type declaration (byte %2), which no "
                              "part of a spreadsheet has; it is not read")
            .arg(part, QString::number(fault.offset));
    return QStringLiteral("its part %1 is no valid XML (byte %2: %3)")
        .arg(part, QString::number(fault.offset), fault.what);
}

void KeptEntries::add(qsizetype bytes) {
    // An entry costs its text and a little bookkeeping; real parts keep a few kilobytes.
    constexpr qint64 Most = qint64(64) << 20;
    m_kept += bytes + 64;
    if (m_kept > Most)
        m_package.fail(QStringLiteral("its part %1 holds more than %2 MB of sheets, "
                                      "relationships or formats; it is not read")
                           .arg(m_part, QString::number(Most >> 20)));
}

void SheetRows::failRow(qint64 row, const QString& what) const {
    m_package.fail(
        QStringLiteral("sheet %1, row %2: %3").arg(quoted(name), QString::number(row), what));
}

void SheetRows::failAt(qsizetype column, qint64 row, const QString& what) const {
    m_package.fail(
        QStringLiteral("sheet %1, cell %2: %3").arg(quoted(name), cellName(column, row), what));
}

void SheetRows::failXml(const XmlFault& fault, qsizetype column, qint64 row) const {
    m_package.fail(QStringLiteral("sheet %1, near cell %2: ")
                       .arg(quoted(name), cellName(column, std::max<qint64>(row, 1))) +
                   m_package.partFault(fault, *m_part, m_partName));
}

void SheetRows::failLong(qsizetype column, qint64 row, bool alone) const {
    const QString most = byteSizeText(TextFileReader::MaxLineBytes);
    if (alone)
        failAt(column, row,
               QStringLiteral("the cell holds more than %1, the most a line may hold").arg(most));
    failRow(row, QStringLiteral("the row holds more than %1, the most a line may hold").arg(most));
}

void SheetRows::failLong(const std::vector<QByteArray>& cells, qsizetype count, qsizetype column,
                         qint64 row) const {
    const qint64 old = column < count ? cells[size_t(column)].size() : 0;
    // When the row's bytes are all this cell's own, no other cell adds to the length.
    failLong(column, row, m_rowBytes == old);
}

// What is left for this cell after the text of the others and one separator between each two
// cells. A cell written again gets its old size back. With "ab" and "cde" in place, column 2 has
// the maximum less 5 and less 2.
qint64 SheetRows::roomFor(const std::vector<QByteArray>& cells, qsizetype count,
                          qsizetype column) const {
    const qint64 old = column < count ? cells[size_t(column)].size() : 0;
    const qint64 separators = std::max(count, column + 1) - 1;
    return TextFileReader::MaxLineBytes - (m_rowBytes - old) - separators;
}

void SheetRows::putCellAnyhow(std::vector<QByteArray>& cells, qsizetype& count, qsizetype column,
                              QByteArray& value, qint64 repeat, qint64 row) {
    // Repeats come from .ods, whose cells only go forward: each copy is a new cell. The caller
    // keeps column + repeat within the columns a sheet may have, so the product stays small.
    const qint64 old = column < count ? cells[size_t(column)].size() : 0;
    const qint64 separators = std::max<qint64>(count, column + repeat) - 1;
    if (m_rowBytes - old + value.size() * repeat + separators > TextFileReader::MaxLineBytes)
        failLong(column, row, value.size() > TextFileReader::MaxLineBytes);
    const qsizetype end = column + qsizetype(repeat);
    if (qsizetype(cells.size()) < end)
        cells.resize(size_t(end));
    // cells is only grown here, so places past count may hold text of an earlier row. With count 1
    // and column 3, cells 1 and 2 are emptied before they become part of this row.
    for (qsizetype c = count; c < column; ++c)
        cells[size_t(c)].resize(0);
    if (repeat == 1) {
        // The value moves in; the cell's old buffer goes back to the caller to be filled anew.
        cells[size_t(column)].swap(value);
    } else {
        for (qsizetype c = column; c < end; ++c)
            cells[size_t(c)] = value; // shared: a long value repeated costs no copies
    }
    count = std::max(count, end);
    // Read from cells and not from value, which after the swap holds the old buffer. m_rowBytes
    // must stay the sum of the cell sizes, or roomFor would go wrong.
    m_rowBytes += cells[size_t(column)].size() * repeat - old;
}

// Only lowers count; the buffers stay for later rows, and m_rowBytes still holds, as empty cells
// add nothing.
void SheetRows::trim(const std::vector<QByteArray>& cells, qsizetype& count) {
    while (count > 0 && cells[size_t(count - 1)].isEmpty())
        --count;
}

// The position from 0, or -1. A name wins over a number, so "2" means a sheet called 2 if there is
// one and else the second sheet.
qsizetype chosenSheet(const QStringList& names, const QString& choice) {
    if (choice.isEmpty())
        return names.isEmpty() ? -1 : 0;
    if (const qsizetype at = names.indexOf(choice); at >= 0)
        return at;
    bool number = false;
    const qsizetype n = choice.toLongLong(&number);
    return number && n >= 1 && n <= names.size() ? n - 1 : -1;
}

void noSuchSheet(const Package& package, const QStringList& names, const QString& choice) {
    QStringList listed;
    for (const QString& name : names)
        listed.append(quoted(name));
    if (choice.isEmpty())
        package.fail(QStringLiteral("the workbook has no sheet"));
    package.fail(QStringLiteral("no sheet %1; the sheets are %2")
                     .arg(quoted(choice), listed.join(QStringLiteral(", "))));
}

} // namespace sheets
