// SPDX-License-Identifier: MIT
// The rows of a table of an OpenDocument spreadsheet (.ods), repeated rows and cells counted.
#include "sheets/cell_text.h"
#include "sheets/sheet_package.h"

namespace sheets {

namespace {

// Reads one table of content.xml as a forward stream. The OdsRows constructor either collects the
// table names or leaves the scanner just inside the chosen table, and each readRow goes on from
// there, so rows come once and in file order. A row goes through readCells and readCell, which
// build one value at a time in m_value and hand it to putCell. Repeat counts move the row and
// column positions on without trailing empty cells being stored. Attribute names come from Names,
// built at the first element of the document, so the prefixes may be whatever the file binds.
constexpr QByteArrayView OfficeNs("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
constexpr QByteArrayView TableNs("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
constexpr QByteArrayView TextNs("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

/** An attribute's name with the prefix its namespace has in the document. */
struct Names {
    QByteArray tableName, rowsRepeated, columnsRepeated;
    QByteArray valueType, value, dateValue, timeValue, booleanValue;
    QByteArray spaces;

    /** Prefixes as the root element binds them; the usual ones where it binds none. */
    explicit Names(XmlScanner& root) {
        const auto prefix = [&](QByteArrayView uri, const char* usual) {
            const QByteArrayView bound = root.prefixOf(uri);
            return (bound.isNull() ? QByteArray(usual) : bound.toByteArray()) + ':';
        };
        const QByteArray office = prefix(OfficeNs, "office");
        const QByteArray table = prefix(TableNs, "table");
        const QByteArray text = prefix(TextNs, "text");
        // Joined once here, as each cell needs them: with the table namespace bound to "t",
        // columnsRepeated is "t:number-columns-repeated".
        tableName = table + "name";
        rowsRepeated = table + "number-rows-repeated";
        columnsRepeated = table + "number-columns-repeated";
        valueType = office + "value-type";
        value = office + "value";
        dateValue = office + "date-value";
        timeValue = office + "time-value";
        booleanValue = office + "boolean-value";
        spaces = text + "c";
    }
};

class OdsRows : public SheetRows {
public:
    // With namesOnly set it runs through the whole document and fills the list; otherwise it stops
    // at the table asked for, or throws. An empty choice takes the first table.
    OdsRows(const QString& path, const QString& choice, QStringList* namesOnly,
            const SheetLimits& limits)
        : SheetRows(path, limits) {
        // Looked at before content.xml, so that a password is reported as such and not as a part
        // that cannot be read.
        if (m_package.has(QStringLiteral("META-INF/manifest.xml")))
            scanPart(m_package, QStringLiteral("META-INF/manifest.xml"), [&](XmlScanner& scan) {
                if (scan.named("encryption-data"))
                    m_package.fail(QStringLiteral("a password-protected spreadsheet; save it "
                                                  "without a password"));
            });
        m_partName = QStringLiteral("content.xml");
        m_part = m_package.open(m_partName);
        m_scan = std::make_unique<XmlScanner>(m_part.get());
        QStringList names;
        KeptEntries kept(m_package, m_partName);
        try {
            for (;;) {
                const XmlScanner::Token token = m_scan->next();
                if (token == XmlScanner::Done)
                    break;
                if (token != XmlScanner::Start)
                    continue;
                if (!m_names)
                    m_names = std::make_unique<Names>(*m_scan);
                if (!m_scan->named("table"))
                    continue;
                names.append(QString::fromUtf8(m_scan->qualifiedAttribute(m_names->tableName)));
                kept.add(names.back().size());
                // names already holds this table, so its size is the table's number counted from
                // 1. The return leaves the scanner behind the start tag, where readRow goes on.
                if (!namesOnly && (choice.isEmpty() || names.back() == choice ||
                                   choice == QString::number(names.size()))) {
                    name = names.back();
                    return;
                }
                m_scan->skipElement();
            }
        } catch (const XmlFault& fault) {
            m_package.fail(m_package.partFault(fault, *m_part, m_partName));
        }
        if (namesOnly) {
            *namesOnly = names;
            return;
        }
        noSuchSheet(m_package, names, choice);
    }

    bool readRow(std::vector<QByteArray>& cells, qsizetype& count, qint64& number,
                 qint64& repeat) override {
        // After the end the scanner stands behind the table, and reading on could run into the
        // next one.
        if (m_ended)
            return false;
        qint64 column = 0;
        qint64 at = m_row + 1; // the row a fault is near
        try {
            for (;;) {
                const XmlScanner::Token token = m_scan->next();
                if (token == XmlScanner::Done ||
                    (token == XmlScanner::End && m_scan->named("table")))
                    break;
                if (token != XmlScanner::Start)
                    continue;
                if (m_scan->named("table-row")) {
                    repeat = repeatOf(m_names->rowsRepeated);
                    number = m_row + 1;
                    at = number;
                    // The position stops at Countless. With a limit of 100 rows, row 99 repeated
                    // five times ends at 103, and if it holds values the fault names row 101, the
                    // first one beyond.
                    m_row = std::min(m_row + repeat, Countless);
                    beginRow(count);
                    readCells(cells, count, number, column);
                    // Empty rows, however often repeated, cost nothing: only values count.
                    if (count > 0 && m_row > limits().rows)
                        failRow(number > limits().rows && number < Countless ? number
                                                                             : limits().rows + 1,
                                QStringLiteral("beyond the last row a sheet may have"));
                    return true;
                }
                // Rows in groups and header rows are rows all the same.
                if (!m_scan->named("table-header-rows") && !m_scan->named("table-row-group") &&
                    !m_scan->named("table-rows"))
                    m_scan->skipElement();
            }
        } catch (const XmlFault& fault) {
            failXml(fault, qsizetype(std::min(column, limits().columns - 1)), at);
        }
        m_ended = true;
        return false;
    }

private:
    /** A repeat count, 1 when there is none. */
    qint64 repeatOf(const QByteArray& attribute) {
        // countOf gives -1 for a missing or malformed count, which becomes 1 here, as does 0.
        return std::max<qint64>(1, countOf(m_scan->qualifiedAttribute(attribute)));
    }

    void readCells(std::vector<QByteArray>& cells, qsizetype& count, qint64 row, qint64& column) {
        column = 0;
        for (;;) {
            const XmlScanner::Token token = m_scan->next();
            // readCell takes in each cell to its end tag, so rows of a table inside a cell do not
            // end this one.
            if ((token == XmlScanner::End && m_scan->named("table-row")) ||
                token == XmlScanner::Done)
                return;
            if (token != XmlScanner::Start)
                continue;
            if (!m_scan->named("table-cell") && !m_scan->named("covered-table-cell")) {
                m_scan->skipElement();
                continue;
            }
            // Read before readCell moves the scanner off the start tag. Cells covered by a merged
            // one go the same way, so those behind them keep their columns.
            const qint64 repeat = repeatOf(m_names->columnsRepeated);
            // Beyond the last column only empty cells may stand; the room counts up to there.
            const qsizetype at = qsizetype(std::min(column, limits().columns));
            m_value.resize(0);
            try {
                readCell(at, row, roomFor(cells, count, at));
            } catch (const TextTooLong&) {
                failLong(cells, count, at, row);
            }
            // Empty cells are only filled in when a value follows: trailing ones are no columns.
            if (!m_value.isEmpty()) {
                // Compared by subtraction, so that no sum is needed: with 16380 of 16384 columns
                // used, a repeat of 4 still fits while 5 fails.
                if (column >= limits().columns || repeat > limits().columns - column)
                    failAt(limits().columns - 1, row,
                           QStringLiteral("beyond the last column a sheet may have"));
                putCell(cells, count, at, m_value, repeat, row);
            }
            column = std::min(column + repeat, Countless);
        }
    }

    // Appends the cell's value to m_value and leaves the scanner behind the cell's end tag on
    // either way out; throws TextTooLong when the value passes room.
    void readCell(qsizetype column, qint64 row, qint64 room) {
        const QByteArrayView type = m_scan->qualifiedAttribute(m_names->valueType);
        // The view lasts until the next call, which overwrites m_ascii.
        const auto copied = [&](const QByteArray& attribute) {
            m_ascii.resize(0);
            m_ascii.append(m_scan->qualifiedAttribute(attribute));
            return QByteArrayView(m_ascii);
        };
        if (type == "float" || type == "percentage" || type == "currency") {
            appendNumber(m_value, copied(m_names->value));
        } else if (type == "date") {
            const QByteArrayView date = copied(m_names->dateValue);
            // The look follows the text and not the time, so 2024-03-01T00:00:00 keeps its
            // 00:00:00.
            appendIsoDateTime(m_value, date,
                              date.contains('T') ? NumberLook::DateTime : NumberLook::Date);
        } else if (type == "time") {
            const QByteArrayView time = copied(m_names->timeValue);
            if (!appendIsoDuration(m_value, time))
                failAt(
                    column, row,
                    QStringLiteral("the time \"%1\" is no time of a spreadsheet")
                        .arg(QString::fromUtf8(time.first(std::min<qsizetype>(time.size(), 40)))));
        } else if (type == "boolean") {
            const QByteArrayView v = m_scan->qualifiedAttribute(m_names->booleanValue);
            m_value.append(v == "true" || v == "1" ? "TRUE" : "FALSE");
        } else {
            // Strings and cells without a type. readParagraphs takes in the cell's end tag itself,
            // so the skipElement below must not follow it.
            readParagraphs(room);
            return;
        }
        if (m_value.size() > room)
            throw TextTooLong{};
        m_scan->skipElement();
    }

    /** The cell's paragraphs, one line each; notes and annotations are no part of it. */
    void readParagraphs(qint64 room) {
        int depth = 0;
        bool firstParagraph = true;
        for (;;) {
            const XmlScanner::Token token = m_scan->next();
            if (token == XmlScanner::Done)
                return;
            if (token == XmlScanner::Start) {
                ++depth;
                if (m_scan->named("p") && depth == 1) {
                    // The break goes before each paragraph but the first, so an empty paragraph
                    // between two others keeps its line and none is added at the end.
                    if (!firstParagraph)
                        appendWithin(m_value, "\n", room);
                    firstParagraph = false;
                } else if (m_scan->named("s")) {
                    // Checked before a byte is written: a count may be any number.
                    const qint64 n =
                        std::max<qint64>(1, countOf(m_scan->qualifiedAttribute(m_names->spaces)));
                    if (n > room - m_value.size())
                        throw TextTooLong{};
                    m_value.append(qsizetype(n), ' ');
                } else if (m_scan->named("tab")) {
                    appendWithin(m_value, "\t", room);
                } else if (m_scan->named("line-break")) {
                    appendWithin(m_value, "\n", room);
                } else if (m_scan->named("annotation") || m_scan->named("note") || depth == 1) {
                    // Children of the cell other than paragraphs, such as drawings, are dropped
                    // whole, while spans within a paragraph fall through and their text counts.
                    // skipElement takes in the end tag, so depth is put back here.
                    m_scan->skipElement();
                    --depth;
                }
            } else if (token == XmlScanner::End) {
                // An end tag at depth 0 is the cell's own.
                if (depth == 0)
                    return;
                --depth;
            } else if (depth > 0) {
                // Text directly in the cell, such as indentation between paragraphs, is left out.
                appendWithin(m_value, m_scan->text(), room);
            }
        }
    }

    bool m_ended = false;
    // The last row read so far, repeats counted; 0 before the first.
    qint64 m_row = 0;
    QByteArray m_value;
    QByteArray m_ascii;
    std::unique_ptr<XmlScanner> m_scan;
    std::unique_ptr<Names> m_names;
};

} // namespace

std::unique_ptr<SheetRows> openOdsRows(const QString& path, const QString& choice,
                                       QStringList* namesOnly, const SheetLimits& limits) {
    return std::make_unique<OdsRows>(path, choice, namesOnly, limits);
}

} // namespace sheets
