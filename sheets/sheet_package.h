// SPDX-License-Identifier: MIT
#pragma once

// What the readers of .xlsx and .ods share: the zip and its capped parts, the XML of the small
// parts, and the rows with their bounds.

#include "core/text_file.h"
#include "sheets/sheet_limits.h"
#include "sheets/xml_scanner.h"

#include <QHash>
#include <QIODevice>
#include <memory>
#include <quazip.h>
#include <quazipfile.h>
#include <vector>

namespace sheets {

/** Counts read from a file stop here: far beyond every cap, and two of them add up safely. */
constexpr qint64 Countless = qint64(1) << 61;

/** Digits as a count, Countless when longer; -1 when `digits` is empty or holds a non-digit. */
qint64 countOf(QByteArrayView digits);

QString quoted(const QString& name);
QString cellName(qsizetype column, qint64 row);

/** One part of the zip, inflated as it is read; stops at the size and ratio caps. */
class CappedPart : public QIODevice {
public:
    CappedPart(QuaZip& zip, const QString& name, const SheetLimits& limits)
        : m_file(&zip), m_name(name), m_limits(limits) {}

    bool openPart(QString& why);
    bool isSequential() const override { return true; }
    qint64 inflated() const { return m_inflated; }
    qint64 size() const override { return m_size; }
    /** Why reading stopped early, or empty. */
    const QString& fault() const { return m_fault; }

protected:
    qint64 readData(char* data, qint64 max) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QuaZipFile m_file;
    QString m_name;
    SheetLimits m_limits;
    qint64 m_compressed = 0;
    qint64 m_size = -1;
    qint64 m_inflated = 0;
    QString m_fault;
};

/** The zip of a spreadsheet and the file's name for messages. */
class Package {
public:
    Package(const QString& path, const SheetLimits& limits);

    [[noreturn]] void fail(const QString& what) const;
    bool has(const QString& part) const { return m_parts.contains(part.toLower()); }
    /** Opens `part` (names are matched ignoring case, as office programs do). */
    std::unique_ptr<CappedPart> open(const QString& part);
    /** What is wrong with `part`, read through `device`, when its scanner stopped with `fault`. */
    QString partFault(const XmlFault& fault, const CappedPart& device, const QString& part) const;
    const QString& path() const { return m_path; }
    const SheetLimits& limits() const { return m_limits; }

private:
    QString m_path;
    SheetLimits m_limits;
    QuaZip m_zip;
    QHash<QString, QString> m_parts;
};

/**
 * Counts what a reader keeps of a small part (sheet names, relationships, formats), so that a
 * part made of millions of entries is refused rather than held.
 */
class KeptEntries {
public:
    KeptEntries(const Package& package, const QString& part) : m_package(package), m_part(part) {}
    void add(qsizetype bytes);

private:
    const Package& m_package;
    QString m_part;
    qint64 m_kept = 0;
};

/** Reads `part` through to the end, calling `onStart(scan)` for each element that begins. */
template <typename OnStart> void scanPart(Package& package, const QString& part, OnStart onStart) {
    const std::unique_ptr<CappedPart> device = package.open(part);
    XmlScanner scan(device.get());
    try {
        for (;;) {
            const XmlScanner::Token token = scan.next();
            if (token == XmlScanner::Done)
                return;
            if (token == XmlScanner::Start)
                onStart(scan);
        }
    } catch (const XmlFault& fault) {
        package.fail(package.partFault(fault, *device, part));
    }
}

/** Thrown when a text would grow past the room it has. */
struct TextTooLong {};

/** Appends `piece` to `text` unless `text` would then hold more than `room` bytes. */
inline void appendWithin(QByteArray& text, QByteArrayView piece, qint64 room) {
    if (piece.size() > room - text.size())
        throw TextTooLong{};
    text.append(piece);
}

/** Rows of a sheet as its file holds them. */
class SheetRows {
public:
    virtual ~SheetRows() = default;
    /**
     * The next row: its cells (the first `count` of `cells`, the last not empty; 0: an empty
     * row), its number from 1 and how many times it stands there. False at the end.
     */
    virtual bool readRow(std::vector<QByteArray>& cells, qsizetype& count, qint64& number,
                         qint64& repeat) = 0;
    qint64 done() const { return m_part ? m_part->inflated() : 0; }
    qint64 total() const { return m_part ? m_part->size() : -1; }
    [[noreturn]] void failRow(qint64 row, const QString& what) const;
    QString name;

protected:
    SheetRows(const QString& path, const SheetLimits& limits) : m_package(path, limits) {}
    const SheetLimits& limits() const { return m_package.limits(); }

    [[noreturn]] void failAt(qsizetype column, qint64 row, const QString& what) const;
    [[noreturn]] void failXml(const XmlFault& fault, qsizetype column, qint64 row) const;
    /** A cell (`alone`: by itself) or its row grew past the longest line. */
    [[noreturn]] void failLong(qsizetype column, qint64 row, bool alone) const;
    /** The same for a text that outgrew the room roomFor gave cell `column`. */
    [[noreturn]] void failLong(const std::vector<QByteArray>& cells, qsizetype count,
                               qsizetype column, qint64 row) const;

    /** A row begins: no cells, no bytes. */
    void beginRow(qsizetype& count) {
        count = 0;
        m_rowBytes = 0;
    }
    /** The bytes cell `column` may hold: what the row leaves of the longest line. */
    qint64 roomFor(const std::vector<QByteArray>& cells, qsizetype count, qsizetype column) const;
    /**
     * Sets cell `column` (and the `repeat` - 1 after it, all beyond the row's end then) to
     * `value`, the row growing with empty cells up to it; refuses a row past the longest line.
     * `value` is left with any text: the caller empties it before it fills it again.
     */
    void putCell(std::vector<QByteArray>& cells, qsizetype& count, qsizetype column,
                 QByteArray& value, qint64 repeat, qint64 row) {
        // Most cells come one by one, in order, and fit: that path stays short.
        if (repeat == 1 && column <= count && column < qsizetype(cells.size())) {
            const qint64 old = column < count ? cells[size_t(column)].size() : 0;
            if (m_rowBytes - old + value.size() + std::max(count, column + 1) - 1 <=
                TextFileReader::MaxLineBytes) {
                cells[size_t(column)].swap(value);
                count = std::max(count, column + 1);
                m_rowBytes += cells[size_t(column)].size() - old;
                return;
            }
        }
        putCellAnyhow(cells, count, column, value, repeat, row);
    }
    void putCellAnyhow(std::vector<QByteArray>& cells, qsizetype& count, qsizetype column,
                       QByteArray& value, qint64 repeat, qint64 row);
    static void trim(const std::vector<QByteArray>& cells, qsizetype& count);

    Package m_package;
    std::unique_ptr<CappedPart> m_part;
    QString m_partName;
    /** The bytes of the cells of the row being read. */
    qint64 m_rowBytes = 0;
};

/** The list of sheets a choice picks from: its name, else its number from 1; empty: first. */
qsizetype chosenSheet(const QStringList& names, const QString& choice);
[[noreturn]] void noSuchSheet(const Package& package, const QStringList& names,
                              const QString& choice);

std::unique_ptr<SheetRows> openXlsxRows(const QString& path, const QString& choice,
                                        QStringList* namesOnly, const SheetLimits& limits);
std::unique_ptr<SheetRows> openOdsRows(const QString& path, const QString& choice,
                                       QStringList* namesOnly, const SheetLimits& limits);

} // namespace sheets
