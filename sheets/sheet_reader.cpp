// SPDX-License-Identifier: MIT
#include "sheets/sheet_reader.h"

#include "core/file_error.h"
#include "sheets/cell_text.h"
#include "sheets/xml_scanner.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <cerrno>
#include <charconv>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>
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

QString quoted(const QString& name) {
    return u'"' + name + u'"';
}

// Letters come out last one first, in a base 26 without a zero, hence the n - 1. Column 27 starts
// as n = 28 and gives B, then n = 1 gives A, so with row 12 the name is "AB12".
QString cellName(qsizetype column, qint64 row) {
    QString letters;
    for (qsizetype n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(char16_t(u'A' + (n - 1) % 26)));
    return letters + QString::number(row);
}

/** One part of the zip, inflated as it is read; stops at the size and ratio caps. */
class CappedPart : public QIODevice {
public:
    CappedPart(QuaZip& zip, const QString& name) : m_file(&zip), m_name(name) {}

    bool openPart(QString& why) {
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
    bool isSequential() const override { return true; }
    qint64 inflated() const { return m_inflated; }
    qint64 size() const override { return m_size; }
    /** Why reading stopped early, or empty. */
    const QString& fault() const { return m_fault; }

protected:
    // Passes on inflated bytes and counts them. The first fault sticks: this read and later ones
    // return -1, the XML reader sees a stream that breaks off, and the code reporting its error
    // takes the reason from fault().
    qint64 readData(char* data, qint64 max) override {
        if (!m_fault.isEmpty())
            return -1;
        const qint64 n = m_file.read(data, max);
        if (n < 0) {
            m_fault = QStringLiteral("its part %1 is damaged").arg(m_name);
            return -1;
        }
        m_inflated += n;
        // The limits count bytes really inflated, not the size the zip states. The block that
        // crosses a limit is not passed on to the parser.
        const bool tooBig = m_inflated > SheetLimits::partBytes;
        // A small part may be dense, so the ratio counts only above ratioFrom. The 1 keeps the
        // division valid when the packed size is 0 or could not be read.
        const bool tooDense = m_inflated > SheetLimits::ratioFrom &&
                              m_inflated / std::max<qint64>(m_compressed, 1) > SheetLimits::ratio;
        if (tooBig || tooDense) {
            m_fault =
                QStringLiteral("its part %1 inflates to %2 (%3) and is not read: a zip "
                               "bomb or a damaged file")
                    .arg(m_name,
                         tooBig
                             ? QStringLiteral("more than %1 MB").arg(SheetLimits::partBytes >> 20)
                             : QStringLiteral("more than %1 bytes").arg(m_inflated),
                         tooBig ? QStringLiteral("the most a part may take")
                                : QStringLiteral("over %1 times its packed size")
                                      .arg(SheetLimits::ratio));
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QuaZipFile m_file;
    QString m_name;
    qint64 m_compressed = 0;
    qint64 m_size = -1;
    qint64 m_inflated = 0;
    QString m_fault;
};

/** The zip of a spreadsheet and the file's name for messages. */
class Package {
public:
    // Looks at the first bytes before the zip library does, so that an empty, protected or foreign
    // file gets its own message instead of a general one about a damaged archive. It throws on
    // failure, so a constructed Package has an open zip.
    explicit Package(const QString& path) : m_path(path), m_zip(path) {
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
            fail(QStringLiteral("not a spreadsheet (no zip archive as .xlsx and .ods files "
                                "are)"));
        if (!m_zip.open(QuaZip::mdUnzip))
            fail(QStringLiteral("a damaged zip archive: its directory cannot be read"));
        // Keyed by lower-case name with the true name as value: has() and open() ignore case,
        // while setCurrentFile() gets the spelling the archive uses.
        for (const QString& name : m_zip.getFileNameList())
            m_parts.insert(name.toLower(), name);
    }

    [[noreturn]] void fail(const QString& what) const {
        throw SheetError(m_path + QStringLiteral(": ") + what);
    }

    bool has(const QString& part) const { return m_parts.contains(part.toLower()); }

    /** Opens `part` (names are matched ignoring case, as office programs do). */
    std::unique_ptr<CappedPart> open(const QString& part) {
        const QString name = m_parts.value(part.toLower());
        if (name.isEmpty() || !m_zip.setCurrentFile(name))
            fail(QStringLiteral("its part %1 is missing").arg(part));
        // The device reads the part that is current in the zip, and the zip handles one at a time,
        // so a device must be done with before the next open().
        auto device = std::make_unique<CappedPart>(m_zip, name);
        QString why;
        if (!device->openPart(why))
            fail(why);
        QuaZipFileInfo64 info;
        if (m_zip.getCurrentFileInfo(&info) && info.isEncrypted())
            fail(QStringLiteral("its part %1 is encrypted").arg(part));
        return device;
    }

    /** Fails for a reader that stopped with an error, naming where. */
    void check(const QXmlStreamReader& xml, const CappedPart& part, const QString& partName,
               const QString& where = {}) const {
        if (!xml.hasError())
            return;
        // A fault of the part goes before the XML error: the reader saw only a stream that broke
        // off, and its own message would hide the cause.
        QString text = where.isEmpty() ? QString() : where + QStringLiteral(": ");
        if (!part.fault().isEmpty())
            text += part.fault();
        else
            text += QStringLiteral("its part %1 is no valid XML (line %2: %3)")
                        .arg(partName)
                        .arg(xml.lineNumber())
                        .arg(xml.errorString());
        fail(text);
    }

    const QString& path() const { return m_path; }

private:
    QString m_path;
    QuaZip m_zip;
    QHash<QString, QString> m_parts;
};

constexpr QLatin1StringView OfficeNs("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
constexpr QLatin1StringView TableNs("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
constexpr QLatin1StringView TextNs("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

/** Reads `part` through to the end, calling `onStart` for each element that begins. */
template <typename OnStart> void readPart(Package& package, const QString& part, OnStart onStart) {
    const std::unique_ptr<CappedPart> device = package.open(part);
    QXmlStreamReader xml(device.get());
    // atEnd() is also true after an error, so the check after the loop is what tells a broken part
    // from a finished one.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            onStart(xml);
    }
    package.check(xml, *device, part);
}

// Compares local names only, so "id" finds r:id whatever the prefix. A missing attribute gives an
// empty string, the same as one that is empty.
QString attribute(const QXmlStreamReader& xml, QStringView name) {
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == name)
            return a.value().toString();
    return {};
}

/** A target of a relationship, from the folder of the part that points there. */
QString resolvedTarget(const QString& folder, const QString& target) {
    // From folder "xl", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", "../a.xml" gives
    // "a.xml" and "/xl/b.xml" gives "xl/b.xml". A ".." with no folder left is ignored.
    if (target.startsWith(u'/'))
        return target.mid(1);
    QStringList parts = folder.isEmpty() ? QStringList() : folder.split(u'/');
    for (const QString& piece : target.split(u'/')) {
        if (piece == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (piece != u".") {
            parts.append(piece);
        }
    }
    return parts.join(u'/');
}

QString folderOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

/** Text of .xlsx that stands for characters XML cannot hold: _x000D_; _x005F_ is "_". */
void decodeEscapes(QByteArray& text) {
    if (!text.contains("_x"))
        return;
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            bool ok = false;
            const uint code = QByteArrayView(text).sliced(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QString(QChar(char16_t(code))).toUtf8());
                // With the loop's own step this passes all seven bytes, and decoded text is not
                // looked at again: "_x005F_x000D_" gives a literal "_x000D_".
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    text = out;
}

} // namespace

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
    // Inflated bytes of the sheet's part, to be set against its stated size in total(). An .xlsx
    // opened only for its sheet names has no part, hence the null check.
    qint64 done() const { return m_part ? m_part->inflated() : 0; }
    qint64 total() const { return m_part ? m_part->size() : -1; }
    QString name;

protected:
    explicit SheetRows(const QString& path) : m_package(path) {}

    [[noreturn]] void failAt(qsizetype column, qint64 row, const QString& what) const {
        m_package.fail(
            QStringLiteral("sheet %1, cell %2: %3").arg(quoted(name), cellName(column, row), what));
    }
    // To be called when a loop over m_xml has ended: the loops stop at an error just as they do at
    // the end, and without this a cut sheet would pass for a short one.
    void checkXml(qsizetype column, qint64 row) const {
        if (m_xml.hasError())
            m_package.check(m_xml, *m_part, m_partName,
                            QStringLiteral("sheet %1, near cell %2")
                                .arg(quoted(name), cellName(column, std::max<qint64>(row, 1))));
    }
    /** Sets cell `column` of `cells`, growing the row with empty cells up to it. */
    static QByteArray& cellAt(std::vector<QByteArray>& cells, qsizetype& count, qsizetype column) {
        // The vector is kept from row to row and only grows here, so the returned reference is
        // good only until the next call.
        if (qsizetype(cells.size()) <= column)
            cells.resize(size_t(column) + 1);
        // Slots from `count` on may still hold an earlier row's bytes. With count 1 and column 3,
        // slots 1 to 3 are emptied and count becomes 4.
        for (qsizetype c = count; c <= column; ++c)
            cells[size_t(c)].resize(0);
        count = std::max(count, column + 1);
        return cells[size_t(column)];
    }
    // Drops cells at the end that are there without a value, so `count` stops after the last
    // filled cell and is 0 for an empty row.
    static void trim(const std::vector<QByteArray>& cells, qsizetype& count) {
        while (count > 0 && cells[size_t(count - 1)].isEmpty())
            --count;
    }

    // The order matters on destruction: m_xml goes first, then the part it reads, then the package
    // whose zip that part uses.
    Package m_package;
    std::unique_ptr<CappedPart> m_part;
    QString m_partName;
    QXmlStreamReader m_xml;
};

namespace {

/** The list of sheets a choice picks from: its name, else its number from 1; empty: first. */
qsizetype chosenSheet(const QStringList& names, const QString& choice) {
    if (choice.isEmpty())
        return names.isEmpty() ? -1 : 0;
    // Names go before numbers: with sheets "2" and "B", the choice "2" is the first sheet, not the
    // second.
    if (const qsizetype at = names.indexOf(choice); at >= 0)
        return at;
    bool number = false;
    const qsizetype n = choice.toLongLong(&number);
    return number && n >= 1 && n <= names.size() ? n - 1 : -1;
}

[[noreturn]] void noSuchSheet(const Package& package, const QStringList& names,
                              const QString& choice) {
    QStringList listed;
    for (const QString& name : names)
        listed.append(quoted(name));
    if (choice.isEmpty())
        package.fail(QStringLiteral("the workbook has no sheet"));
    package.fail(QStringLiteral("no sheet %1; the sheets are %2")
                     .arg(quoted(choice), listed.join(QStringLiteral(", "))));
}

// Rows of a workbook that keeps its sheet, styles and shared strings in separate parts. The
// constructor loads the styles and shared strings completely; the sheet is then scanned row by
// row, and its cells point into those two tables by index.
class XlsxRows : public SheetRows {
public:
    XlsxRows(const QString& path, const QString& choice, QStringList* namesOnly) : SheetRows(path) {
        QString book = QStringLiteral("xl/workbook.xml");
        if (m_package.has(QStringLiteral("_rels/.rels")))
            readPart(m_package, QStringLiteral("_rels/.rels"), [&](QXmlStreamReader& xml) {
                if (xml.name() == u"Relationship" &&
                    attribute(xml, u"Type").endsWith(QLatin1String("/officeDocument")))
                    book = resolvedTarget(QString(), attribute(xml, u"Target"));
            });
        if (!m_package.has(book))
            m_package.fail(QStringLiteral("no workbook in it (its part %1 is missing)").arg(book));
        QStringList names, ids;
        readPart(m_package, book, [&](QXmlStreamReader& xml) {
            if (xml.name() == u"sheet") {
                names.append(attribute(xml, u"name"));
                ids.append(attribute(xml, u"id"));
            } else if (xml.name() == u"workbookPr") {
                const QString d = attribute(xml, u"date1904");
                m_date1904 = d == u"1" || d == u"true";
            }
        });
        // Only the names were asked for: m_part and m_scan stay null, so such an object must not
        // be asked for rows.
        if (namesOnly) {
            *namesOnly = names;
            return;
        }
        const qsizetype chosen = chosenSheet(names, choice);
        if (chosen < 0)
            noSuchSheet(m_package, names, choice);
        name = names[chosen];

        const QString folder = folderOf(book);
        // For "xl/workbook.xml" this is "xl/_rels/workbook.xml.rels".
        const QString rels = folder + QStringLiteral("/_rels/") + book.mid(folder.size() + 1) +
                             QStringLiteral(".rels");
        QHash<QString, QString> targets;
        QString strings, styles;
        if (m_package.has(rels))
            readPart(m_package, rels, [&](QXmlStreamReader& xml) {
                if (xml.name() != u"Relationship")
                    return;
                const QString type = attribute(xml, u"Type");
                const QString target = resolvedTarget(folder, attribute(xml, u"Target"));
                targets.insert(attribute(xml, u"Id"), target);
                if (type.endsWith(QLatin1String("/sharedStrings")))
                    strings = target;
                else if (type.endsWith(QLatin1String("/styles")))
                    styles = target;
            });
        m_partName = targets.value(ids[chosen]);
        if (m_partName.isEmpty())
            m_package.fail(
                QStringLiteral("sheet %1 has no part in the workbook").arg(quoted(name)));
        // Styles and shared strings may be missing: numbers then show plain, and only a cell that
        // refers to a shared string fails.
        if (!styles.isEmpty() && m_package.has(styles))
            readStyles(styles);
        if (!strings.isEmpty() && m_package.has(strings))
            readStrings(strings);
        // Opened last, since it stays open while the rows are read and the zip handles one part at
        // a time.
        m_part = m_package.open(m_partName);
        m_scan = std::make_unique<XmlScanner>(m_part.get());
    }

    bool readRow(std::vector<QByteArray>& cells, qsizetype& count, qint64& number,
                 qint64& repeat) override {
        if (m_ended)
            return false;
        // Declared outside the try and kept up to date by readCells(), so that a fault can name
        // the cell it came near.
        qsizetype column = 0;
        try {
            for (;;) {
                const XmlScanner::Token token = m_scan->next();
                if (token == XmlScanner::Done)
                    break;
                if (token == XmlScanner::Start && m_scan->named("row")) {
                    // A row may leave out its number and then follows the one before it: "r"
                    // missing, 0 or not a number all lead to m_row + 1.
                    const qint64 r = numberOf(m_scan->attribute("r"));
                    m_row = r > 0 ? r : m_row + 1;
                    if (m_row > SheetLimits::rows)
                        failAt(0, m_row, QStringLiteral("beyond the last row a sheet may have"));
                    count = 0;
                    readCells(cells, count, column);
                    trim(cells, count);
                    number = m_row;
                    repeat = 1;
                    return true;
                }
                // What follows the cells (merged ranges, page setup) is no part of the records.
                if (token == XmlScanner::End && m_scan->named("sheetData"))
                    break;
            }
        } catch (const XmlFault& fault) {
            failXml(fault, column, m_row);
        }
        m_ended = true;
        return false;
    }

private:
    qint64 attributeNumber(QLatin1StringView attr) {
        const QXmlStreamAttributes attrs = m_xml.attributes();
        const QStringView v = attrs.value(attr);
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        return ok ? n : -1;
    }

    void readStyles(const QString& part) {
        // Filled from the numFmt elements, which the format places before cellXfs; that order is
        // needed, because each xf is resolved the moment it is read.
        QHash<int, NumberLook> custom;
        bool inCellXfs = false;
        const std::unique_ptr<CappedPart> device = m_package.open(part);
        QXmlStreamReader xml(device.get());
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == u"numFmt")
                    custom.insert(attribute(xml, u"numFmtId").toInt(),
                                  formatCodeLook(attribute(xml, u"formatCode")));
                else if (xml.name() == u"cellXfs")
                    inCellXfs = true;
                else if (xml.name() == u"xf" && inCellXfs) {
                    // A cell's style index counts the xf elements of cellXfs only. Those of other
                    // lists are therefore passed over, and each one here adds an entry, even a
                    // plain one, to keep the later indexes right.
                    const int id = attribute(xml, u"numFmtId").toInt();
                    m_looks.push_back(custom.contains(id) ? custom.value(id)
                                                          : builtInFormatLook(id));
                    xml.skipCurrentElement();
                }
            } else if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
                inCellXfs = false;
            }
        }
        m_package.check(xml, *device, part);
    }

    void readStrings(const QString& part) {
        const std::unique_ptr<CappedPart> device = m_package.open(part);
        XmlScanner scan(device.get());
        try {
            for (;;) {
                const XmlScanner::Token token = scan.next();
                if (token == XmlScanner::Done)
                    break;
                if (token != XmlScanner::Start || !scan.named("si"))
                    continue;
                m_bytes.resize(0);
                readInline(scan, "si", m_bytes);
                decodeEscapes(m_bytes);
                // The strings lie end to end in m_strings with only their ends noted: "ab" and
                // "cde" give "abcde" with ends 2 and 5. An empty string still adds an end, so the
                // indexes of those after it hold.
                m_strings.append(m_bytes);
                m_stringEnds.push_back(m_strings.size());
                if (m_strings.size() > SheetLimits::sharedStringBytes)
                    m_package.fail(QStringLiteral("its shared strings take more than %1 MB")
                                       .arg(SheetLimits::sharedStringBytes >> 20));
            }
        } catch (const XmlFault& fault) {
            m_package.fail(!device->fault().isEmpty()
                               ? device->fault()
                               : QStringLiteral("its part %1 is no valid XML (byte %2: %3)")
                                     .arg(part)
                                     .arg(fault.offset)
                                     .arg(fault.what));
        }
    }

    // Takes digits only, no sign or space, and at most 15 of them, so the sum cannot overflow.
    // Anything else, an empty text included, gives -1, which the callers treat as missing or
    // invalid.
    static qint64 numberOf(QByteArrayView digits) {
        if (digits.isEmpty() || digits.size() > 15)
            return -1;
        qint64 n = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return -1;
            n = n * 10 + (c - '0');
        }
        return n;
    }

    /** The column of a reference such as "AB12" (from 0), or -1. */
    static qsizetype columnOf(QByteArrayView ref) {
        // For "AB12", A makes 1 and B makes 1 * 26 + 2 = 28; minus one that is column 27. The
        // digits are not looked at.
        qsizetype column = 0;
        qsizetype i = 0;
        for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
            column = column * 26 + (ref[i] - 'A' + 1);
            // Stops before a long run of letters can overflow; readCells() rejects the value
            // returned as beyond the last column.
            if (column > SheetLimits::columns)
                return SheetLimits::columns;
        }
        return i == 0 ? -1 : column - 1;
    }

    // The counterpart of checkXml() for XmlScanner, with a byte offset in place of a line. `row`
    // is raised to 1 because a fault can come before the first row, when m_row is still 0.
    [[noreturn]] void failXml(const XmlFault& fault, qsizetype column, qint64 row) const {
        QString text = QStringLiteral("sheet %1, near cell %2: ")
                           .arg(quoted(name), cellName(column, std::max<qint64>(row, 1)));
        if (!m_part->fault().isEmpty())
            text += m_part->fault();
        else
            text += QStringLiteral("its part %1 is no valid XML (byte %2: %3)")
                        .arg(m_partName)
                        .arg(fault.offset)
                        .arg(fault.what);
        m_package.fail(text);
    }

    enum class CellType { Number, Shared, Boolean, Text, Inline, Date };

    // A cell with no type is a number. A type not listed here is taken as text, so its value is
    // copied without number formatting.
    static CellType typeOf(QByteArrayView t) {
        if (t.isEmpty() || t == "n")
            return CellType::Number;
        if (t == "s")
            return CellType::Shared;
        if (t == "b")
            return CellType::Boolean;
        if (t == "inlineStr")
            return CellType::Inline;
        if (t == "d")
            return CellType::Date;
        return CellType::Text; // str (a formula's text), e (an error's text)
    }

    void readCells(std::vector<QByteArray>& cells, qsizetype& count, qsizetype& column) {
        // One before the first column, so that a first cell without a reference lands in column 0.
        column = -1;
        for (;;) {
            const XmlScanner::Token token = m_scan->next();
            if (token == XmlScanner::End && m_scan->named("row"))
                return;
            if (token != XmlScanner::Start)
                continue;
            if (!m_scan->named("c")) {
                m_scan->skipElement();
                continue;
            }
            const qsizetype at = columnOf(m_scan->attribute("r"));
            // A cell may leave out its reference and then follows the one before it. Where
            // references jump, cellAt() fills the gap: C1 straight after A1 leaves B1 empty.
            column = at >= 0 ? at : column + 1;
            if (column >= SheetLimits::columns)
                failAt(SheetLimits::columns - 1, m_row,
                       QStringLiteral("beyond the last column a sheet may have"));
            const CellType type = typeOf(m_scan->attribute("t"));
            const qint64 style = numberOf(m_scan->attribute("s"));
            readCell(type, style, cellAt(cells, count, column), column);
        }
    }

    /** The text of the element just begun, all of it. */
    static void readText(XmlScanner& scan, QByteArray& text) {
        // The first end tag met is the element's own, since nested elements are skipped whole.
        for (;;) {
            const XmlScanner::Token token = scan.next();
            if (token == XmlScanner::Text)
                text.append(scan.text());
            else if (token == XmlScanner::Start)
                scan.skipElement();
            else
                return;
        }
    }

    /**
     * The text of the element `end` just begun, plain or rich (its runs joined; phonetic hints
     * are no part of it).
     */
    static void readInline(XmlScanner& scan, QByteArrayView end, QByteArray& text) {
        // A run "r" is not skipped, so the loop simply goes on inside it and meets its "t" there;
        // other elements are skipped together with their content, which keeps phonetic text out.
        for (;;) {
            const XmlScanner::Token token = scan.next();
            if ((token == XmlScanner::End && scan.name() == end) || token == XmlScanner::Done)
                return;
            if (token != XmlScanner::Start)
                continue;
            if (scan.named("t"))
                readText(scan, text);
            else if (!scan.named("r"))
                scan.skipElement();
        }
    }

    void readCell(CellType type, qint64 style, QByteArray& out, qsizetype column) {
        // The raw value is collected first and interpreted once the whole cell has been read. A
        // cell without a value leaves `out` as it is, and trim() drops it if nothing filled
        // follows in the row.
        m_bytes.resize(0);
        bool inline_ = false;
        for (;;) {
            const XmlScanner::Token token = m_scan->next();
            if (token == XmlScanner::End && m_scan->named("c"))
                break;
            if (token != XmlScanner::Start)
                continue;
            if (m_scan->named("v")) {
                m_bytes.resize(0);
                readText(*m_scan, m_bytes);
            } else if (m_scan->named("is")) {
                readInline(*m_scan, "is", m_bytes);
                inline_ = true;
            } else {
                m_scan->skipElement(); // the formula itself, extensions
            }
        }
        if (m_bytes.isEmpty())
            return;
        if (inline_ || type == CellType::Text || type == CellType::Inline) {
            decodeEscapes(m_bytes);
            out.append(m_bytes);
            return;
        }
        switch (type) {
        case CellType::Shared: {
            const qint64 index = numberOf(m_bytes);
            if (index < 0 || index >= qint64(m_stringEnds.size()))
                failAt(column, m_row,
                       QStringLiteral("refers to shared string %1, which is not there")
                           .arg(QString::fromUtf8(m_bytes)));
            // A string starts where the one before it ends: with ends 2 and 5, string 1 starts at
            // 2 and is 3 bytes long.
            const qsizetype start = index == 0 ? 0 : m_stringEnds[size_t(index - 1)];
            out.append(m_strings.constData() + start, m_stringEnds[size_t(index)] - start);
            return;
        }
        case CellType::Boolean:
            out.append(m_bytes == "1" || m_bytes == "true" ? "TRUE" : "FALSE");
            return;
        default:
            break;
        }
        const NumberLook look = style >= 0 && style < qint64(m_looks.size())
                                    ? m_looks[size_t(style)]
                                    : NumberLook::Number;
        if (type == CellType::Date) {
            appendIsoDateTime(out, m_bytes, look);
        } else if (look != NumberLook::Number) {
            double serial = 0;
            const char* end = m_bytes.constData() + m_bytes.size();
            const auto result = std::from_chars(m_bytes.constData(), end, serial);
            if (result.ec == std::errc() && result.ptr == end)
                appendSerialDate(out, serial, look, m_date1904);
            else
                out.append(m_bytes);
        } else {
            appendNumber(out, m_bytes);
        }
    }

    bool m_date1904 = false;
    bool m_ended = false;
    qint64 m_row = 0;
    std::vector<NumberLook> m_looks;
    QByteArray m_strings;
    std::vector<qsizetype> m_stringEnds;
    QByteArray m_bytes;
    std::unique_ptr<XmlScanner> m_scan;
};

// Rows of an .ods sheet. The sheets follow one another in content.xml, so the constructor reads
// forward to the chosen table and stops just inside it; readRow() goes on from that point with the
// same m_xml. No style or string tables are needed, as each cell carries its own type and value.
class OdsRows : public SheetRows {
public:
    OdsRows(const QString& path, const QString& choice, QStringList* namesOnly) : SheetRows(path) {
        if (m_package.has(QStringLiteral("META-INF/manifest.xml")))
            readPart(
                m_package, QStringLiteral("META-INF/manifest.xml"), [&](QXmlStreamReader& xml) {
                    if (xml.name() == u"encryption-data")
                        m_package.fail(QStringLiteral("a password-protected spreadsheet; save it "
                                                      "without a password"));
                });
        m_partName = QStringLiteral("content.xml");
        m_part = m_package.open(m_partName);
        m_xml.setDevice(m_part.get());
        QStringList names;
        while (!m_xml.atEnd()) {
            if (m_xml.readNext() != QXmlStreamReader::StartElement || m_xml.name() != u"table")
                continue;
            names.append(attribute(m_xml, u"name"));
            if (!namesOnly && (choice.isEmpty() || names.back() == choice ||
                               choice == QString::number(names.size()))) {
                name = names.back();
                return;
            }
            m_xml.skipCurrentElement();
        }
        // A break in the XML is reported before a sheet is called missing, as the list of names
        // may have been cut short by it.
        m_package.check(m_xml, *m_part, m_partName);
        if (namesOnly) {
            *namesOnly = names;
            return;
        }
        noSuchSheet(m_package, names, choice);
    }

    bool readRow(std::vector<QByteArray>& cells, qsizetype& count, qint64& number,
                 qint64& repeat) override {
        if (m_ended)
            return false;
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const QStringView element = m_xml.name();
                if (element == u"table-row") {
                    repeat =
                        std::max<qint64>(1, repeatOf(QLatin1StringView("number-rows-repeated")));
                    // One element may stand for many rows: with m_row at 4 and a repeat of 3, the
                    // row is number 5 and m_row moves on to 7.
                    number = m_row + 1;
                    m_row += repeat;
                    if (m_row > SheetLimits::rows)
                        failAt(0, SheetLimits::rows,
                               QStringLiteral("beyond the last row a sheet may have"));
                    count = 0;
                    readCells(cells, count, number);
                    return true;
                }
                // Rows in groups and header rows are rows all the same.
                if (element != u"table-header-rows" && element != u"table-row-group" &&
                    element != u"table-rows")
                    m_xml.skipCurrentElement();
            } else if (token == QXmlStreamReader::EndElement && m_xml.name() == u"table") {
                break;
            }
        }
        checkXml(0, m_row + 1);
        m_ended = true;
        return false;
    }

private:
    qint64 repeatOf(QLatin1StringView attr) {
        // Kept in a local, since the view below points into it.
        const QXmlStreamAttributes attrs = m_xml.attributes();
        const QStringView v = attrs.value(TableNs, attr);
        return v.isEmpty() ? 1 : v.toLongLong();
    }

    void readCells(std::vector<QByteArray>& cells, qsizetype& count, qint64 row) {
        qsizetype column = 0;
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::EndElement && m_xml.name() == u"table-row")
                return;
            if (token != QXmlStreamReader::StartElement)
                continue;
            // Cells covered by a merged one are read as well, so that the columns after them keep
            // their places.
            if (m_xml.name() != u"table-cell" && m_xml.name() != u"covered-table-cell") {
                m_xml.skipCurrentElement();
                continue;
            }
            const qint64 repeat =
                std::max<qint64>(1, repeatOf(QLatin1StringView("number-columns-repeated")));
            // readCell() puts the text in m_value and not in the row, so it can be tested for
            // emptiness first and then copied for each repeat.
            m_value.resize(0);
            readCell(column, row);
            // Empty cells are only filled in when a value follows: trailing ones are no columns.
            if (!m_value.isEmpty()) {
                if (column + repeat > SheetLimits::columns)
                    failAt(SheetLimits::columns - 1, row,
                           QStringLiteral("beyond the last column a sheet may have"));
                for (qint64 r = 0; r < repeat; ++r)
                    cellAt(cells, count, column + r) = m_value;
            }
            // An empty run longer than the sheet is wide counts as one sheet's width. That already
            // puts a later value beyond the last column, and `column` stays small however large
            // the stated repeat is.
            column += std::min<qint64>(repeat, SheetLimits::columns);
        }
        checkXml(column, row);
    }

    // Both ways out have read the cell's end tag, through skipCurrentElement() or
    // readParagraphs(), so readCells() goes on with the next cell. For numbers, dates, times and
    // booleans the attribute counts, not the paragraphs, which hold the value as formatted for
    // display.
    void readCell(qsizetype column, qint64 row) {
        const QXmlStreamAttributes attrs = m_xml.attributes();
        const QStringView type = attrs.value(OfficeNs, QLatin1StringView("value-type"));
        m_ascii.resize(0);
        if (type == u"float" || type == u"percentage" || type == u"currency") {
            m_ascii.append(attrs.value(OfficeNs, QLatin1StringView("value")).toLatin1());
            appendNumber(m_value, m_ascii);
        } else if (type == u"date") {
            m_ascii.append(attrs.value(OfficeNs, QLatin1StringView("date-value")).toLatin1());
            appendIsoDateTime(m_value, m_ascii,
                              m_ascii.contains('T') ? NumberLook::DateTime : NumberLook::Date);
        } else if (type == u"time") {
            m_ascii.append(attrs.value(OfficeNs, QLatin1StringView("time-value")).toLatin1());
            // appendIsoDuration() adds nothing when it fails, so the raw text can take its place.
            if (!appendIsoDuration(m_value, m_ascii))
                m_value.append(m_ascii);
        } else if (type == u"boolean") {
            const QStringView v = attrs.value(OfficeNs, QLatin1StringView("boolean-value"));
            m_value.append(v == u"true" || v == u"1" ? "TRUE" : "FALSE");
        } else {
            readParagraphs();
            return;
        }
        m_xml.skipCurrentElement();
        checkXml(column, row);
    }

    /** The cell's paragraphs, one line each; notes and annotations are no part of it. */
    void readParagraphs() {
        m_text.resize(0);
        // Counts the open elements inside the cell: 1 is a direct child, 0 the cell itself.
        int depth = 0;
        bool firstParagraph = true;
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                ++depth;
                const QStringView element = m_xml.name();
                if (element == u"p" && depth == 1) {
                    if (!firstParagraph)
                        m_text += u'\n';
                    firstParagraph = false;
                } else if (element == u"s") {
                    const QXmlStreamAttributes attrs = m_xml.attributes();
                    const QStringView c = attrs.value(TextNs, QLatin1StringView("c"));
                    // One element stands for a run of spaces. The clamp bounds what a single count
                    // can add and raises an unreadable one to 1.
                    m_text += QString(c.isEmpty() ? 1 : std::clamp(c.toInt(), 1, 1 << 16), u' ');
                } else if (element == u"tab") {
                    m_text += u'\t';
                } else if (element == u"line-break") {
                    m_text += u'\n';
                } else if (element == u"annotation" || element == u"note" || depth == 1) {
                    // skipCurrentElement() also reads the end tag, so the level has to be taken
                    // back by hand.
                    m_xml.skipCurrentElement();
                    --depth;
                }
            } else if (token == QXmlStreamReader::EndElement) {
                // This is the end of the cell itself; reading on would take in the cells after it.
                if (depth == 0)
                    break;
                --depth;
            } else if (token == QXmlStreamReader::Characters && depth > 0) {
                // Text at depth 0 is left out, so white space between paragraphs does not get in.
                // Spans need no case of their own: they are entered like a paragraph and their
                // text is added.
                m_text += m_xml.text();
            }
        }
        m_value.append(m_text.toUtf8());
    }

    bool m_ended = false;
    qint64 m_row = 0;
    QByteArray m_value;
    QByteArray m_ascii;
    QString m_text;
};

// The constructors do the finding and throw when it fails. With `namesOnly` they fill that list,
// and the object returned is not meant for reading rows. A suffix other than ods is read as .xlsx.
std::unique_ptr<SheetRows> openRows(const QString& path, const QString& choice,
                                    QStringList* namesOnly) {
    if (QFileInfo(path).suffix().toLower() == u"ods")
        return std::make_unique<OdsRows>(path, choice, namesOnly);
    return std::make_unique<XlsxRows>(path, choice, namesOnly);
}

} // namespace

QStringList sheetNames(const QString& path) {
    QStringList names;
    openRows(path, QString(), &names);
    return names;
}

SheetLines::SheetLines(const QString& path, const QString& sheet)
    : m_rows(openRows(path, sheet, nullptr)) {
    // Reads up to the first row with a value, so firstLineNumber() is right from the start and a
    // broken sheet may already fail here.
    prime();
}

// Defaulted here, where SheetRows is a complete type, as the unique_ptr needs to delete it.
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
    // Starting m_next at this row leaves out the empty rows above it. The row's cell count becomes
    // the width that shorter rows are padded to.
    m_next = m_rowNumber;
    m_firstNumber = m_rowNumber;
    m_width = m_count;
}

// Moves to the next row with a value. Empty rows are passed over, however often they repeat;
// nextLine() makes up for them from the gap in the row numbers, so empty rows at the end of the
// sheet give no lines.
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

// A value with a quote, a line break or a separator in it is put in quotes and its own quotes are
// doubled: a"b becomes "a""b". Other values are copied as they are.
void appendCsvValue(QByteArray& line, const QByteArray& value) {
    const char sep = SheetLines::SheetSeparator;
    bool quote = false;
    for (const char c : value)
        if (c == '"' || c == '\n' || c == '\r' || c == sep) {
            quote = true;
            break;
        }
    if (!quote) {
        line.append(value);
        return;
    }
    line.append('"');
    for (const char c : value) {
        if (c == '"')
            line.append('"');
        line.append(c);
    }
    line.append('"');
}

} // namespace

// Gives the line for row number m_next. With values in row 3, repeated twice, and in row 6, the
// calls give rows 3 and 4, an empty line for 5, then 6. The view points into a member buffer that
// later calls reuse, so it must be used or copied before the next call.
bool SheetLines::nextLine(QByteArrayView& line) {
    if (m_repeat == 0 && !readFilled())
        return false;
    if (m_next < m_rowNumber) {
        // A row with no value between two with values.
        m_emptyLine.resize(0);
        // One separator fewer than there are columns: width 3 gives two, width 1 an empty line.
        for (qint64 c = 1; c < std::max<qint64>(m_width, 1); ++c)
            m_emptyLine.append(SheetSeparator);
        ++m_next;
        line = m_emptyLine;
        return true;
    }
    if (!m_built) {
        // Shorter rows are padded to the width of the first one and longer rows keep their extra
        // cells. With width 3, a row with one value ends in two separators.
        const qsizetype width = std::max<qsizetype>(qsizetype(m_width), m_count);
        for (qsizetype c = 0; c < width; ++c) {
            if (c > 0)
                m_rowLine.append(SheetSeparator);
            if (c < m_count)
                appendCsvValue(m_rowLine, m_cells[size_t(c)]);
        }
        m_built = true;
    }
    // The row held moves on by one number with each repeat, so m_next and m_rowNumber stay level
    // and no empty line slips in between.
    --m_repeat;
    ++m_rowNumber;
    ++m_next;
    line = m_rowLine;
    return true;
}

qint64 SheetLines::firstLineNumber() const {
    // prime() sets m_width to 1 or more once it finds a row, so a negative width means the sheet
    // has no values.
    return m_width < 0 ? 1 : m_firstNumber;
}
