// SPDX-License-Identifier: MIT
#include "sheets/sheet_reader.h"

#include "core/text_file.h"
#include "sheets/sheet_package.h"

#include <QFileInfo>
#include <vector>

// Reads one sheet of an .xlsx, .xlsm or .ods file and hands it out as separated text lines.
// Package opens the zip, CappedPart inflates one of its parts within limits, and XlsxRows or
// OdsRows turn the XML into cells behind the common readRow(). SheetLines pulls rows from them,
// puts empty lines in the gaps between filled rows and quotes values where needed. The sheet
// itself is read forward once: the constructors find it and leave the reader ahead of its rows,
// and readRow() goes on from there. Faults in the file end in Package::fail(), which throws a
// SheetError.
bool isSpreadsheetFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"xlsx" || suffix == u"xlsm" || suffix == u"ods";
}

namespace {

std::unique_ptr<sheets::SheetRows> openRows(const QString& path, const QString& choice,
                                            QStringList* namesOnly, const SheetLimits& limits) {
    if (QFileInfo(path).suffix().toLower() == u"ods")
        return sheets::openOdsRows(path, choice, namesOnly, limits);
    return sheets::openXlsxRows(path, choice, namesOnly, limits);
}

/**
 * Cells that stand for no cell of the file (empty rows between rows with values, copies of a
 * repeated row) a sheet may make: a small file must not stand for an endless run.
 */
constexpr qint64 MadeUpCells = qint64(1) << 28;

/** An empty value that is no null view, as the values cut from a line are. */
const QByteArrayView NoValue("", 0);

/** The records of a sheet: its rows' values as they are read. */
class SheetRecords final : public RecordSource {
public:
    explicit SheetRecords(SheetInput& input) : m_input(input) {}

    CsvHeader readHeader() override {
        CsvHeader header;
        if (!next()) {
            header.names = QStringList{QString()};
            return header;
        }
        for (const QByteArrayView value : values())
            header.names.append(textOfUtf8(value));
        return header;
    }
    bool next() override { return m_input.nextRow(); }
    qint64 line() const override { return m_input.row(); }
    const std::vector<QByteArrayView>& values() const override { return m_input.values(); }

private:
    SheetInput& m_input;
};

} // namespace

QStringList sheetNames(const QString& path, const SheetLimits& limits) {
    QStringList names;
    openRows(path, QString(), &names, limits);
    return names;
}

SheetInput::SheetInput(const QString& path, const QString& sheet, const SheetLimits& limits)
    : m_rows(openRows(path, sheet, nullptr, limits)) {
    prime();
}

SheetInput::~SheetInput() = default;

std::unique_ptr<RecordSource> SheetInput::records(QChar separator, bool standard) {
    Q_UNUSED(separator);
    Q_UNUSED(standard);
    return std::make_unique<SheetRecords>(*this);
}

QString SheetInput::sheetName() const {
    return m_rows->name;
}

qint64 SheetInput::done() const {
    return m_rows->done();
}

qint64 SheetInput::total() const {
    return m_rows->total();
}

void SheetInput::prime() {
    // The first row with a value is the first record: its number is known before any is read.
    if (!readFilled())
        return;
    m_next = m_rowNumber;
    m_width = m_count;
}

bool SheetInput::readFilled() {
    while (m_rows->readRow(m_cells, m_count, m_rowNumber, m_repeat)) {
        if (m_count > 0) {
            m_built = false;
            return true;
        }
    }
    m_repeat = 0;
    return false;
}

void SheetInput::madeUp(qint64 row) {
    m_madeUp += std::max<qint64>(m_width, 1);
    if (m_madeUp > MadeUpCells)
        m_rows->failRow(row, QStringLiteral("the rows repeated or left empty up to here stand for "
                                            "more than %1 cells; the sheet is not read further")
                                 .arg(MadeUpCells));
}

void SheetInput::takeRow() {
    const qsizetype width = std::max<qsizetype>(qsizetype(m_width), m_count);
    m_rowValues.assign(std::size_t(width), NoValue);
    m_converted.resize(0);
    for (qsizetype c = 0; c < m_count; ++c) {
        const QByteArray& cell = m_cells[size_t(c)];
        if (cell.isEmpty())
            continue;
        if (isValidUtf8(cell.constData(), cell.size())) {
            m_rowValues[size_t(c)] = cell;
            continue;
        }
        // A file that is not UTF-8 where it should be: the cell is read as the text files of
        // Windows are. (A converted text keeps its place when the vector grows.)
        m_converted.push_back(fromWindows1252(cell.constData(), cell.size()).toUtf8());
        m_rowValues[size_t(c)] = m_converted.back();
    }
    if (m_cutAfter < 0)
        return;
    // As a line of the values with one byte between two is cut, the value at the cut marked.
    qsizetype start = 0;
    for (std::size_t i = 0; i < m_rowValues.size(); ++i) {
        const QByteArrayView value = m_rowValues[i];
        if (m_cutAfter <= start + value.size()) {
            const bool last = i + 1 == m_rowValues.size();
            if (last && m_cutAfter >= start + value.size())
                return; // the row is not longer than the cut
            qsizetype keep = m_cutAfter - start;
            // Never half a character.
            while (keep > 0 && keep < value.size() && (uchar(value[keep]) & 0xC0) == 0x80)
                --keep;
            m_cut = value.first(keep).toByteArray() + "\xE2\x80\xA6";
            m_rowValues[i] = m_cut;
            m_rowValues.resize(i + 1);
            return;
        }
        start += value.size() + 1;
    }
}

bool SheetInput::nextRow() {
    if (m_repeat == 0 && !readFilled())
        return false;
    m_line = m_next++;
    if (m_line < m_rowNumber) {
        // A row with no value between two with values.
        madeUp(m_line);
        if (m_emptyValues.empty())
            m_emptyValues.assign(std::size_t(std::max<qint64>(m_width, 1)), NoValue);
        m_values = &m_emptyValues;
        return true;
    }
    if (!m_built) {
        takeRow();
        m_built = true;
    } else {
        madeUp(m_rowNumber);
    }
    --m_repeat;
    ++m_rowNumber;
    m_values = &m_rowValues;
    return true;
}
