// SPDX-License-Identifier: MIT
#include "csv/csv_look.h"

#include "csv/record_cursor.h"
#include "csv/separators.h"

#include <QString>
#include <vector>

namespace {

struct Reading {
    qsizetype headerFields = 0;
    bool even = true; // every whole record has the header's number of fields
    bool quotedFields = false;
};

/** Reads the lines as standard CSV records cut by `sep`; a record cut off at the end is left. */
Reading readStandard(const QStringList& lines, QChar sep) {
    Reading reading;
    qsizetype fields = 1;
    bool inQuotes = false;
    bool fieldStart = true;
    bool special = false; // the open quoted field holds what needs standard quoting
    bool header = true;
    const auto endRecord = [&] {
        if (header)
            reading.headerFields = fields;
        else if (fields != reading.headerFields)
            reading.even = false;
        header = false;
        fields = 1;
        fieldStart = true;
    };
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const QString& line = lines[l];
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (inQuotes) {
                if (c != u'"') {
                    special = special || c == sep;
                } else if (i + 1 < line.size() && line[i + 1] == u'"') {
                    special = true;
                    ++i;
                } else {
                    inQuotes = false;
                    reading.quotedFields = reading.quotedFields || special;
                }
            } else if (c == sep) {
                ++fields;
                fieldStart = true;
                continue;
            } else if (c == u'"' && fieldStart) {
                inQuotes = true;
                special = false;
            }
            fieldStart = false;
        }
        if (inQuotes) {
            special = true; // a line break inside the quotes
            continue;
        }
        endRecord();
    }
    return reading;
}

} // namespace

CsvLook lookAtLines(const QStringList& lines) {
    CsvLook look;
    Reading best;
    for (const SeparatorEntry& entry : Separators) {
        const QChar sep(entry.character);
        const Reading reading = readStandard(lines, sep);
        if (reading.headerFields < 2)
            continue;
        const bool better = !look.separator || (reading.even && !best.even) ||
                            (reading.even == best.even && reading.headerFields > best.headerFields);
        if (better) {
            look.separator = sep;
            best = reading;
        }
    }
    look.quotedFields = look.separator && best.quotedFields;
    return look;
}

QStringList firstLines(RecordInput& input, int maxLines, qsizetype maxChars) {
    QStringList lines;
    LineSource* text = input.lines();
    if (!text)
        return lines;
    LineSource& source = *text;
    qsizetype chars = 0;
    QByteArrayView line;
    QByteArray converted;
    while (lines.size() < maxLines && chars < maxChars && source.nextLine(line)) {
        // A line too long to look at whole says enough by its start.
        lines << textOfUtf8(asUtf8(line.first(std::min(line.size(), maxChars)), converted));
        chars += lines.back().size();
    }
    return lines;
}
