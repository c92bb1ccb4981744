// SPDX-License-Identifier: MIT
#include "core/file_name.h"

#include "core/utf8_text.h"

namespace {

/** The length of the UTF-8 sequence starting with `lead`, or 0 when it cannot start one. */
qsizetype sequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only start overlong forms, so they count as no lead byte.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

constexpr char16_t EscapeBase = 0xDC00;

} // namespace

QString decodeFileName(QByteArrayView bytes) {
    QString name;
    name.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype n = sequenceLength(static_cast<unsigned char>(bytes[i]));
        // The length test comes first so that a sequence cut off at the end is never read past it.
        if (n > 0 && i + n <= bytes.size() && isValidUtf8(bytes.data() + i, n)) {
            name += textOfUtf8(QByteArrayView(bytes.data() + i, n));
            i += n;
        } else {
            // Only one byte is taken, so the next may still start a valid sequence: E9 41 becomes
            // U+DCE9, then "A".
            name += QChar(char16_t(EscapeBase + static_cast<unsigned char>(bytes[i])));
            ++i;
        }
    }
    return name;
}

QByteArray encodeFileName(const QString& name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype plainFrom = 0;
    const auto flushPlain = [&](qsizetype to) {
        bytes += QStringView(name).mid(plainFrom, to - plainFrom).toUtf8();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        // A low surrogate after a high one is half of a real character: U+1F480 is D83D DC80 and
        // must reach toUtf8 as a pair, not become byte 0x80.
        const bool afterHigh = i > 0 && name.at(i - 1).isHighSurrogate();
        if (c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF && !afterHigh) {
            flushPlain(i);
            bytes += char(c - EscapeBase);
            plainFrom = i + 1;
        }
    }
    flushPlain(name.size());
    return bytes;
}
