// SPDX-License-Identifier: MIT
#include "core/utf8_text.h"

#include "core/byte_scan.h"

namespace {

// Turns the bytes of a line into text. decodeLine runs the strict validity check first and falls
// back to Windows-1252, where every byte has a character, so no line is refused. The check hops
// between bytes beyond ASCII and lets utf8SequenceLength judge each sequence.
const char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

// The lead byte sets how many bytes must follow and which range the second may have; later ones
// need only be continuation bytes.
int utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
    const unsigned char b = *p;
    int need = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b == 0xE0) {
        need = 2;
        // E0 80 to E0 9F would encode values below U+0800, which fit in two bytes.
        lo = 0xA0;
    } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
        need = 2;
    } else if (b == 0xED) { // no surrogates
        need = 2;
        hi = 0x9F;
    } else if (b == 0xF0) {
        need = 3;
        lo = 0x90;
    } else if (b >= 0xF1 && b <= 0xF3) {
        need = 3;
    } else if (b == 0xF4) {
        need = 3;
        // F4 90 would begin U+110000, past the last code point.
        hi = 0x8F;
    } else {
        return 0;
    }
    // The length test comes first, so p[1] is not read at `end`.
    if (end - p <= need || p[1] < lo || p[1] > hi)
        return 0;
    for (int k = 2; k <= need; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    }
    return need + 1;
}

bool isValidUtf8(const char* bytes, qsizetype size) {
    // ASCII is skipped by the scan, straight to the first byte beyond it.
    const auto* start = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = start + size;
    for (qsizetype at = 0; (at = bytescan::findHigh(bytes, size, at)) >= 0;) {
        const int length = utf8SequenceLength(start + at, end);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

QString fromWindows1252(const char* bytes, qsizetype size) {
    QString out(size, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        // 0x80 takes entry 0, U+20AC; 0xE9 stays U+00E9.
        dst[i] = (b >= 0x80 && b < 0xA0) ? Cp1252High[b - 0x80] : char16_t(b);
    }
    return out;
}

QString textOfUtf8(QByteArrayView utf8) {
    constexpr QByteArrayView Mark("\xEF\xBB\xBF");
    qsizetype marks = 0;
    while (utf8.sliced(3 * marks).startsWith(Mark))
        ++marks;
    if (marks == 0)
        return QString::fromUtf8(utf8);
    // All leading marks are cut off, so Qt's decoder finds none to drop: six mark bytes give two
    // U+FEFF.
    QString text(marks, QChar(0xFEFF));
    text += QString::fromUtf8(utf8.sliced(3 * marks));
    return text;
}

QString decodeLine(const char* bytes, qsizetype size) {
    return isValidUtf8(bytes, size) ? textOfUtf8(QByteArrayView(bytes, size))
                                    : fromWindows1252(bytes, size);
}
