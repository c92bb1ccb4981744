// SPDX-License-Identifier: MIT
// The rows of a sheet of an .xlsx or .xlsm workbook.
#include "sheets/cell_text.h"
#include "sheets/sheet_package.h"

#include "core/text_file.h"

#include <charconv>

namespace sheets {

namespace {

QString attributeText(XmlScanner& scan, QByteArrayView name) {
    return QString::fromUtf8(scan.attribute(name));
}

/** A target of a relationship, from the folder of the part that points there. */
QString resolvedTarget(const QString& folder, const QString& target) {
    // A leading slash means the path starts at the root of the zip; only the slash goes, since
    // part names are kept without it.
    if (target.startsWith(u'/'))
        return target.mid(1);
    // From folder "xl", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml" and "../a.xml"
    // gives "a.xml".
    QStringList parts = folder.isEmpty() ? QStringList() : folder.split(u'/');
    for (const QString& piece : target.split(u'/')) {
        if (piece == u"..") {
            // A ".." at the root is dropped, so a target cannot climb out of the zip.
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (piece != u".") {
            parts.append(piece);
        }
    }
    return parts.join(u'/');
}

// "xl/workbook.xml" gives "xl"; a part at the root gives an empty folder, which resolvedTarget
// takes as no pieces at all.
QString folderOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

/** Text of .xlsx that stands for characters XML cannot hold: _x000D_; _x005F_ is "_". */
void decodeEscapes(QByteArray& text) {
    if (!text.contains("_x"))
        return;
    QByteArray out;
    // An escape of seven bytes becomes at most three, so the result is never longer than `text`: a
    // text read within its room still fits after decoding.
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            bool ok = false;
            const uint code = QByteArrayView(text).sliced(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QString(QChar(char16_t(code))).toUtf8());
                // Together with the loop's own step this passes all seven bytes, and what was
                // decoded is not looked at again: "_x005F_x000D_" becomes the literal "_x000D_",
                // not a carriage return.
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    text = out;
}

/** The text of the element just begun, all of it, within `room` bytes. */
void readText(XmlScanner& scan, QByteArray& text, qint64 room) {
    // The text may come in several pieces, so they are appended until the element ends. Child
    // elements are skipped whole; otherwise the end of a child would be taken for the end of the
    // text. Throws TextTooLong when a piece does not fit.
    for (;;) {
        const XmlScanner::Token token = scan.next();
        if (token == XmlScanner::Text)
            appendWithin(text, scan.text(), room);
        else if (token == XmlScanner::Start)
            scan.skipElement();
        else
            return;
    }
}

/**
 * The text of the element `end` just begun, plain or rich (its runs joined; phonetic hints
 * are no part of it), within `room` bytes.
 */
void readInline(XmlScanner& scan, QByteArrayView end, QByteArray& text, qint64 room) {
    // A run "r" is neither read nor skipped, so its "t" turns up in this same loop and is joined
    // to the text before it. Every other element is skipped with its content, which keeps a "t"
    // inside a phonetic hint out. `room` bounds the joined text, not each run.
    for (;;) {
        const XmlScanner::Token token = scan.next();
        if ((token == XmlScanner::End && scan.name() == end) || token == XmlScanner::Done)
            return;
        if (token != XmlScanner::Start)
            continue;
        if (scan.named("t"))
            readText(scan, text, room);
        else if (!scan.named("r"))
            scan.skipElement();
    }
}

/** The column of a reference such as "AB12" (from 0), at most `columns`; -1 for none. */
qsizetype columnOf(QByteArrayView ref, qint64 columns) {
    qsizetype column = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
        // Letters are digits from 1 to 26: "AB" is 1, then 1 * 26 + 2 = 28, so the column from 0
        // is 27.
        column = column * 26 + (ref[i] - 'A' + 1);
        // Stopping here keeps a long run of letters from overflowing. The result, `columns`, is
        // one past the last valid index, which readCells refuses.
        if (column > columns)
            return qsizetype(columns);
    }
    return i == 0 ? -1 : column - 1;
}

// The constructor finds the parts through the relationships and loads the styles and shared
// strings whole, because cells refer to them by index in any order. The sheet itself is then
// streamed: each readRow moves the one scanner on to the next row, so rows can be read once,
// forwards.
class XlsxRows : public SheetRows {
public:
    XlsxRows(const QString& path, const QString& choice, QStringList* namesOnly,
             const SheetLimits& limits)
        : SheetRows(path, limits) {
        // The usual place, kept unless the package's relationships name another workbook.
        QString book = QStringLiteral("xl/workbook.xml");
        if (m_package.has(QStringLiteral("_rels/.rels")))
            scanPart(m_package, QStringLiteral("_rels/.rels"), [&](XmlScanner& scan) {
                // Only the end of the type is compared, because the address before it differs
                // between the strict and the transitional form of the format.
                if (scan.named("Relationship") &&
                    scan.attribute("Type").endsWith(QByteArrayView("/officeDocument")))
                    book = resolvedTarget(QString(), attributeText(scan, "Target"));
            });
        if (!m_package.has(book))
            m_package.fail(QStringLiteral("no workbook in it (its part %1 is missing)").arg(book));
        QStringList names, ids;
        KeptEntries keptSheets(m_package, book);
        scanPart(m_package, book, [&](XmlScanner& scan) {
            if (scan.named("sheet")) {
                names.append(attributeText(scan, "name"));
                // This id, not the sheet's name or position, ties the sheet to its part: it is
                // looked up among the workbook's relationships below.
                ids.append(attributeText(scan, "id"));
                keptSheets.add(names.back().size() + ids.back().size());
            } else if (scan.named("workbookPr")) {
                const QByteArrayView d = scan.attribute("date1904");
                m_date1904 = d == "1" || d == "true";
            }
        });
        if (namesOnly) {
            *namesOnly = names;
            // With only the names wanted, m_part and m_scan stay null, so readRow must not be
            // called on this object.
            return;
        }
        const qsizetype chosen = chosenSheet(names, choice);
        if (chosen < 0)
            noSuchSheet(m_package, names, choice);
        // noSuchSheet does not return, so `chosen` is a valid index from here on, for `ids` as
        // well.
        name = names[chosen];

        const QString folder = folderOf(book);
        // For "xl/workbook.xml" this is "xl/_rels/workbook.xml.rels".
        const QString rels = folder + QStringLiteral("/_rels/") + book.mid(folder.size() + 1) +
                             QStringLiteral(".rels");
        QString sheetPart, strings, styles;
        if (m_package.has(rels)) {
            KeptEntries kept(m_package, rels);
            scanPart(m_package, rels, [&](XmlScanner& scan) {
                if (!scan.named("Relationship"))
                    return;
                // Each relationship is counted, even one that is passed over, with no bytes of
                // text.
                kept.add(0);
                const QByteArrayView type = scan.attribute("Type");
                const bool isStrings = type.endsWith(QByteArrayView("/sharedStrings"));
                const bool isStyles = type.endsWith(QByteArrayView("/styles"));
                const bool isSheet = scan.attribute("Id") == ids[chosen].toUtf8();
                if (!isStrings && !isStyles && !isSheet)
                    return;
                const QString target = resolvedTarget(folder, attributeText(scan, "Target"));
                (isSheet ? sheetPart : isStrings ? strings : styles) = target;
            });
        }
        m_partName = sheetPart;
        // Empty when the workbook has no relationships part or none of them carries the sheet's
        // id.
        if (m_partName.isEmpty())
            m_package.fail(
                QStringLiteral("sheet %1 has no part in the workbook").arg(quoted(name)));
        // Both parts may be absent: without styles every number is shown as a plain number, and
        // without strings a cell that refers to one is refused when it is read.
        if (!styles.isEmpty() && m_package.has(styles))
            readStyles(styles);
        if (!strings.isEmpty() && m_package.has(strings))
            readStrings(strings);
        m_part = m_package.open(m_partName);
        // The scanner reads through m_part, which must outlive it; m_part belongs to the base
        // class, so it is destroyed after m_scan.
        m_scan = std::make_unique<XmlScanner>(m_part.get());
    }

    bool readRow(std::vector<QByteArray>& cells, qsizetype& count, qint64& number,
                 qint64& repeat) override {
        if (m_ended)
            return false;
        // Declared outside the try and set by readCells, so that a fault in the XML is reported
        // with the cell being read.
        qsizetype column = 0;
        try {
            for (;;) {
                const XmlScanner::Token token = m_scan->next();
                if (token == XmlScanner::Done)
                    break;
                if (token == XmlScanner::Start && m_scan->named("row")) {
                    // A missing, unreadable or zero number gives r <= 0, and the row then follows
                    // the one before: after row 5 it is row 6.
                    const qint64 r = countOf(m_scan->attribute("r"));
                    // Streaming, rows can only come in order: one out of order is refused.
                    if (r > 0 && r <= m_row)
                        failRow(r, r == m_row ? QStringLiteral("the row is given twice")
                                              : QStringLiteral("the row comes after row %1; "
                                                               "rows out of order are not read")
                                                    .arg(m_row));
                    m_row = r > 0 ? r : m_row + 1;
                    beginRow(count);
                    readCells(cells, count, column);
                    trim(cells, count);
                    // Checked after trim, so a row past the limit that holds only empty cells,
                    // formatted ones for instance, is not refused.
                    if (count > 0 && m_row > limits().rows)
                        failRow(m_row, QStringLiteral("beyond the last row a sheet may have"));
                    number = m_row;
                    // Each row element stands for one row; gaps in the numbering are left to the
                    // caller.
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
        // Later calls return false at once and do not touch the scanner again.
        m_ended = true;
        return false;
    }

private:
    // Fills m_looks with one entry per "xf" of "cellXfs", in file order, because a cell names its
    // style by that position.
    void readStyles(const QString& part) {
        QHash<int, NumberLook> custom;
        bool inCellXfs = false;
        KeptEntries kept(m_package, part);
        const std::unique_ptr<CappedPart> device = m_package.open(part);
        XmlScanner scan(device.get());
        try {
            for (;;) {
                const XmlScanner::Token token = scan.next();
                if (token == XmlScanner::Done)
                    break;
                if (token == XmlScanner::Start) {
                    if (scan.named("numFmt")) {
                        const int id = attributeText(scan, "numFmtId").toInt();
                        const QString code = attributeText(scan, "formatCode");
                        kept.add(code.size());
                        // Must be known before the "xf" that uses it, since the look is resolved
                        // as soon as the "xf" is met.
                        custom.insert(id, formatCodeLook(code));
                    } else if (scan.named("cellXfs")) {
                        // Other lists hold "xf" elements too; counting those would shift every
                        // style index.
                        inCellXfs = true;
                    } else if (scan.named("xf") && inCellXfs) {
                        const int id = attributeText(scan, "numFmtId").toInt();
                        kept.add(0);
                        // A format defined in the file wins over the built-in one of the same id.
                        m_looks.push_back(custom.contains(id) ? custom.value(id)
                                                              : builtInFormatLook(id));
                        scan.skipElement();
                    }
                } else if (token == XmlScanner::End && scan.named("cellXfs")) {
                    inCellXfs = false;
                }
            }
        } catch (const XmlFault& fault) {
            m_package.fail(m_package.partFault(fault, *device, part));
        }
    }

    // Joins all strings in one buffer and notes where each ends, which spares an allocation per
    // string. "ab", "" and "cde" give "abcde" with the ends 2, 2 and 5.
    void readStrings(const QString& part) {
        const std::unique_ptr<CappedPart> device = m_package.open(part);
        XmlScanner scan(device.get());
        // The strings' text and their index, counted as they are read.
        const auto held = [&] {
            return m_strings.size() + qint64(m_stringEnds.size() * sizeof(qsizetype));
        };
        try {
            for (;;) {
                const XmlScanner::Token token = scan.next();
                if (token == XmlScanner::Done)
                    break;
                if (token != XmlScanner::Start || !scan.named("si"))
                    continue;
                m_bytes.resize(0);
                // The index entry about to be added is taken off first, so even endless empty
                // strings reach the limit. With a limit of 100 bytes, 60 held and 8 for the entry,
                // 32 are left for the text.
                const qint64 room = std::min<qint64>(limits().sharedStringBytes - held() -
                                                         qint64(sizeof(qsizetype)),
                                                     TextFileReader::MaxLineBytes);
                if (room < 0)
                    throw TextTooLong{};
                readInline(scan, "si", m_bytes, room);
                decodeEscapes(m_bytes);
                m_strings.append(m_bytes);
                // Added for an empty string as well, or the indexes of all later strings would be
                // off by one.
                m_stringEnds.push_back(m_strings.size());
            }
        } catch (const TextTooLong&) {
            m_package.fail(QStringLiteral("its shared strings take more than %1 MB")
                               .arg(limits().sharedStringBytes >> 20));
        } catch (const XmlFault& fault) {
            m_package.fail(m_package.partFault(fault, *device, part));
        }
        // Frees the room grown for the longest string; readCell uses the same buffer afterwards.
        m_bytes = QByteArray();
    }

    static qint64 numberOf(QByteArrayView digits) {
        // Gives -1 for text that is empty, too long or not all digits, so callers need a single
        // test for a bad index.
        return digits.size() > 15 ? -1 : countOf(digits);
    }

    enum class CellType { Number, Shared, Boolean, Text, Inline, Date };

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
            if ((token == XmlScanner::End && m_scan->named("row")) || token == XmlScanner::Done)
                return;
            if (token != XmlScanner::Start)
                continue;
            if (!m_scan->named("c")) {
                m_scan->skipElement();
                continue;
            }
            const qsizetype at = columnOf(m_scan->attribute("r"), limits().columns);
            // A cell without a reference follows the one before: after "B2" (1) comes column 2.
            column = at >= 0 ? at : column + 1;
            // The message names the last allowed column, because columnOf does not tell how far
            // beyond it the reference was.
            if (column >= limits().columns)
                failAt(limits().columns - 1, m_row,
                       QStringLiteral("beyond the last column a sheet may have"));
            // Type and style are attributes of the cell's start tag, so they are taken before
            // readCell moves the scanner on.
            const CellType type = typeOf(m_scan->attribute("t"));
            const qint64 style = numberOf(m_scan->attribute("s"));
            try {
                readCell(type, style, roomFor(cells, count, column), column);
            } catch (const TextTooLong&) {
                failLong(cells, count, column, m_row);
            }
            // A cell given twice keeps its last value, as spreadsheet programs read it.
            putCell(cells, count, column, m_value, 1, m_row);
        }
    }

    /** The value of the cell just begun into m_value, its text within `room` bytes. */
    void readCell(CellType type, qint64 style, qint64 room, qsizetype column) {
        m_bytes.resize(0);
        // putCell swaps buffers, so m_value may still hold the former text of another cell.
        m_value.resize(0);
        bool inline_ = false;
        for (;;) {
            const XmlScanner::Token token = m_scan->next();
            if ((token == XmlScanner::End && m_scan->named("c")) || token == XmlScanner::Done)
                break;
            if (token != XmlScanner::Start)
                continue;
            if (m_scan->named("v")) {
                m_bytes.resize(0);
                readText(*m_scan, m_bytes, room);
            } else if (m_scan->named("is")) {
                readInline(*m_scan, "is", m_bytes, room);
                inline_ = true;
            } else {
                m_scan->skipElement(); // the formula itself, extensions
            }
        }
        // A cell with no text, such as one that is only formatted, stays empty whatever its type,
        // even a shared string without an index.
        if (m_bytes.isEmpty())
            return;
        // Text given in an "is" element is taken as text even when the cell's type says otherwise.
        if (inline_ || type == CellType::Text || type == CellType::Inline) {
            decodeEscapes(m_bytes);
            m_value.swap(m_bytes);
            return;
        }
        switch (type) {
        case CellType::Shared: {
            const qint64 index = numberOf(m_bytes);
            if (index < 0 || index >= qint64(m_stringEnds.size()))
                failAt(column, m_row,
                       QStringLiteral("refers to shared string %1, which is not there")
                           .arg(QString::fromUtf8(m_bytes.left(20))));
            // A string starts where the one before it ends: with the ends 2, 2 and 5, index 2
            // starts at 2 and is 3 bytes long.
            const qsizetype start = index == 0 ? 0 : m_stringEnds[size_t(index - 1)];
            const qsizetype size = m_stringEnds[size_t(index)] - start;
            // readText measured only the digits of the index, while a short index may stand for a
            // long text. The strings were decoded when loaded and must not be decoded twice.
            if (size > room)
                throw TextTooLong{};
            m_value.append(m_strings.constData() + start, size);
            return;
        }
        case CellType::Boolean:
            m_value.append(m_bytes == "1" || m_bytes == "true" ? "TRUE" : "FALSE");
            return;
        default:
            break;
        }
        // A missing or unknown style (-1 or past the list) falls back to a plain number.
        const NumberLook look = style >= 0 && style < qint64(m_looks.size())
                                    ? m_looks[size_t(style)]
                                    : NumberLook::Number;
        if (type == CellType::Date) {
            appendIsoDateTime(m_value, m_bytes, look);
        } else if (look != NumberLook::Number) {
            double serial = 0;
            const char* end = m_bytes.constData() + m_bytes.size();
            const auto result = std::from_chars(m_bytes.constData(), end, serial);
            // The whole text must be a number in range: "45000.5" becomes a date, while "45000x"
            // is kept as it stands.
            if (result.ec == std::errc() && result.ptr == end)
                appendSerialDate(m_value, serial, look, m_date1904);
            else
                m_value.append(m_bytes);
        } else {
            appendNumber(m_value, m_bytes);
        }
    }

    // Which of the two day counts the workbook's serial dates use; set from the workbook part
    // before any cell is read.
    bool m_date1904 = false;
    bool m_ended = false;
    // The number of the row read last; 0 before the first, so an unnumbered first row becomes row
    // 1.
    qint64 m_row = 0;
    std::vector<NumberLook> m_looks;
    QByteArray m_strings;
    std::vector<qsizetype> m_stringEnds;
    // The raw text of the string or cell being read; m_value is what readCell makes of it. Both
    // are members so that their memory is reused from cell to cell.
    QByteArray m_bytes;
    QByteArray m_value;
    std::unique_ptr<XmlScanner> m_scan;
};

} // namespace

std::unique_ptr<SheetRows> openXlsxRows(const QString& path, const QString& choice,
                                        QStringList* namesOnly, const SheetLimits& limits) {
    return std::make_unique<XlsxRows>(path, choice, namesOnly, limits);
}

} // namespace sheets
