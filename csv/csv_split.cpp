// SPDX-License-Identifier: MIT
#include "csv/csv_split.h"

#include "core/simd.h"
#include "core/utf16_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

void SplitCsvLineViews(QStringView rest, std::vector<QStringView>& fields, QChar sep) {
    fields.clear();
    const qsizetype n = rest.size();
    const char16_t* text = rest.utf16();
    qsizetype pos = 0; // start of the rest
    for (;;) {
        const bool quoted = pos < n && rest[pos] == QLatin1Char('"');
        qsizetype hit = -1;
        if (quoted) {
            // The opening quote takes part in the search: «";x» ends at once.
            for (qsizetype i = utf16scan::find(text, n, u'"', pos); i >= 0 && i + 1 < n;
                 i = utf16scan::find(text, n, u'"', i + 1)) {
                if (rest[i + 1] == sep) {
                    hit = i;
                    break;
                }
            }
        } else {
            hit = utf16scan::find(text, n, sep.unicode(), pos);
        }
        QStringView field = hit >= 0 ? rest.mid(pos, hit + (quoted ? 1 : 0) - pos) : rest.mid(pos);
        if (quoted) {
            // Without its closing quote the field loses its last character; a character beyond
            // U+FFFF goes whole, or the value would end in half of it.
            qsizetype last = field.size() - 1;
            if (hit < 0 && last > 1 && field[last].isLowSurrogate() &&
                field[last - 1].isHighSurrogate())
                --last;
            field = last < 1 ? QStringView() : field.mid(1, last - 1);
        }
        fields.push_back(field);
        if (hit < 0)
            return;
        pos = hit + (quoted ? 2 : 1);
    }
}

void SplitCsvLine(const QString& line, QStringList& fields, QChar sep) {
    std::vector<QStringView> views;
    SplitCsvLineViews(line, views, sep);
    fields.clear();
    fields.reserve(views.size());
    for (QStringView v : views)
        fields.append(v.toString());
}

namespace {

/** The fields of `rest` from `pos` (the start of one) on, after those in `fields`. */
void splitBytesFrom(QByteArrayView rest, std::vector<QByteArrayView>& fields, char sep,
                    qsizetype pos) {
    const qsizetype n = rest.size();
    const char* text = rest.data();
    const auto find = [&](char c, qsizetype from) -> qsizetype {
        const void* hit = from < n ? std::memchr(text + from, c, std::size_t(n - from)) : nullptr;
        return hit ? static_cast<const char*>(hit) - text : -1;
    };
    for (;;) {
        const bool quoted = pos < n && text[pos] == '"';
        qsizetype hit = -1;
        if (quoted) {
            // The opening quote takes part in the search: «";x» ends at once.
            for (qsizetype i = find('"', pos); i >= 0 && i + 1 < n; i = find('"', i + 1)) {
                if (text[i + 1] == sep) {
                    hit = i;
                    break;
                }
            }
        } else {
            hit = find(sep, pos);
        }
        QByteArrayView field = hit >= 0 ? rest.sliced(pos, hit - pos) : rest.sliced(pos);
        if (quoted && hit >= 0) {
            field =
                field.sliced(std::min<qsizetype>(1, field.size())); // the closing quote is at hit
        } else if (quoted) {
            // No closing quote: the field loses its first and its last character, which may be
            // several bytes long.
            qsizetype last = field.size() - 1;
            while (last > 1 && (static_cast<unsigned char>(field[last]) & 0xC0) == 0x80)
                --last;
            field = last < 1 ? QByteArrayView() : field.sliced(1, last - 1);
        }
        fields.push_back(field);
        if (hit < 0)
            return;
        pos = hit + (quoted ? 2 : 1);
    }
}

} // namespace

void SplitCsvLineBytes(QByteArrayView rest, std::vector<QByteArrayView>& fields, char sep) {
    fields.clear();
    qsizetype start = 0; // of the field being cut
#if QUELBRIX_SSE2
    // Plain fields, the usual case, are cut at the separators found sixteen bytes at a time; a
    // field that begins with a double quote is left to the general cut.
    const qsizetype n = rest.size();
    const char* text = rest.data();
    if (n > 0 && text[0] == '"')
        return splitBytesFrom(rest, fields, sep, 0);
    const __m128i seps = _mm_set1_epi8(sep);
    const auto separators = [&](qsizetype at) {
        return unsigned(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)), seps)));
    };
    for (qsizetype i = 0; i < n && n >= 16; i += 16) {
        unsigned hits;
        if (i + 16 <= n) {
            hits = separators(i);
        } else {
            // The last sixteen bytes, those before `i` left out.
            hits = separators(n - 16) >> (i - (n - 16));
        }
        for (; hits; hits &= hits - 1) {
            const qsizetype at = i + std::countr_zero(hits);
            fields.push_back(rest.sliced(start, at - start));
            start = at + 1;
            if (start < n && text[start] == '"')
                return splitBytesFrom(rest, fields, sep, start);
        }
        if (i + 16 >= n) {
            fields.push_back(rest.sliced(start)); // plain: it begins with no quote
            return;
        }
    }
#endif
    splitBytesFrom(rest, fields, sep, start);
}
