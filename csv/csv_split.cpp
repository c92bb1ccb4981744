// SPDX-License-Identifier: MIT
#include "csv/csv_split.h"

#include "core/byte_scan.h"
#include "core/utf16_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

/*
 * The one plain cut, for text (UTF-16) and for UTF-8 bytes: each kind of text says how to find a
 * character and where its last character begins.
 */
qsizetype findIn(QStringView text, char16_t c, qsizetype from) {
    return utf16scan::find(text.utf16(), text.size(), c, from);
}

qsizetype findIn(QByteArrayView text, char c, qsizetype from) {
    return bytescan::find(text.data(), text.size(), c, from);
}

/** Where the last character of `field` begins, not before index 1 (the opening quote's end). */
qsizetype lastCharacter(QStringView field) {
    qsizetype last = field.size() - 1;
    if (last > 1 && field[last].isLowSurrogate() && field[last - 1].isHighSurrogate())
        --last; // a character beyond U+FFFF goes whole
    return last;
}

qsizetype lastCharacter(QByteArrayView field) {
    qsizetype last = field.size() - 1;
    while (last > 1 && (static_cast<unsigned char>(field[last]) & 0xC0) == 0x80)
        --last;
    return last;
}

/** The fields of `rest` from `pos` (the start of one) on, after those in `fields`. */
template <class View, class Char>
void splitFrom(View rest, std::vector<View>& fields, Char sep, qsizetype pos) {
    const qsizetype n = rest.size();
    for (;;) {
        const bool quoted = pos < n && rest[pos] == Char('"');
        qsizetype hit = -1;
        if (quoted) {
            // The opening quote takes part in the search: «";x» ends at once.
            for (qsizetype i = findIn(rest, Char('"'), pos); i >= 0 && i + 1 < n;
                 i = findIn(rest, Char('"'), i + 1)) {
                if (rest[i + 1] == sep) {
                    hit = i;
                    break;
                }
            }
        } else {
            hit = findIn(rest, sep, pos);
        }
        View field = hit >= 0 ? rest.sliced(pos, hit - pos) : rest.sliced(pos);
        if (quoted && hit >= 0) {
            field =
                field.sliced(std::min<qsizetype>(1, field.size())); // the closing quote is at hit
        } else if (quoted) {
            // No closing quote: the field loses its first and its last character.
            const qsizetype last = lastCharacter(field);
            field = last < 1 ? View() : field.sliced(1, last - 1);
        }
        fields.push_back(field);
        if (hit < 0)
            return;
        pos = hit + (quoted ? 2 : 1);
    }
}

} // namespace

void splitCsvLineViews(QStringView rest, std::vector<QStringView>& fields, QChar sep) {
    fields.clear();
    splitFrom(rest, fields, sep.unicode(), 0);
}

void splitCsvLine(const QString& line, QStringList& fields, QChar sep) {
    std::vector<QStringView> views;
    splitCsvLineViews(line, views, sep);
    fields.clear();
    fields.reserve(views.size());
    for (QStringView v : views)
        fields.append(v.toString());
}

void splitCsvLineBytes(QByteArrayView rest, std::vector<QByteArrayView>& fields, char sep) {
    fields.clear();
    // Plain fields, the usual case, are cut at the separators as the scan finds them; a field
    // that begins with a double quote is left to the general cut.
    const qsizetype n = rest.size();
    const char* text = rest.data();
    if (n > 0 && text[0] == '"')
        return splitFrom(rest, fields, sep, 0);
    qsizetype start = 0; // of the field being cut
    for (qsizetype i = 0; i < n; i += bytescan::BlockBytes) {
        for (unsigned hits = bytescan::equalBits(text, n, i, sep); hits; hits &= hits - 1) {
            const qsizetype at = i + std::countr_zero(hits);
            fields.push_back(rest.sliced(start, at - start));
            start = at + 1;
            if (start < n && text[start] == '"')
                return splitFrom(rest, fields, sep, start);
        }
    }
    fields.push_back(rest.sliced(start)); // plain: it begins with no quote
}
