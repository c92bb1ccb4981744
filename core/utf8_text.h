// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QString>

/** True when `bytes` are valid UTF-8 (no overlong forms, no surrogates). */
bool isValidUtf8(const char* bytes, qsizetype size);

/**
 * The length of the valid UTF-8 sequence beyond ASCII that begins at `p` (before `end`): 2 to 4,
 * or 0 when it is not one (isValidUtf8's rule, for scans that look at more than validity).
 */
int utf8SequenceLength(const unsigned char* p, const unsigned char* end);

/** UTF-16 code units of valid UTF-8: one per lead byte, two for a four-byte sequence. */
inline qint64 utf16UnitsOfUtf8(QByteArrayView text) {
    qint64 units = 0;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        units += (b & 0xC0) != 0x80 ? (b >= 0xF0 ? 2 : 1) : 0;
    }
    return units;
}

/** Decodes Windows-1252 bytes. */
QString fromWindows1252(const char* bytes, qsizetype size);

/**
 * Valid UTF-8 as text, every U+FEFF kept: only the reader drops a byte-order mark, and only at
 * the very start of its input (Qt's decoder would drop one at the start of any piece).
 */
QString textOfUtf8(QByteArrayView utf8);

/** Decodes one line: UTF-8 when it is valid UTF-8, otherwise Windows-1252. */
QString decodeLine(const char* bytes, qsizetype size);
