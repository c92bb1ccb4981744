// SPDX-License-Identifier: MIT
#include "codegen/url_filter.h"

namespace {

// Percent-encodes a value for use in a URL, working on its UTF-8 bytes, and computes the encoded
// length separately from the UTF-16 units without building the text. Both functions carry the same
// list of characters left plain, so a change to one must be made in the other.
QString urlEncoded(QStringView value) {
    const QByteArray utf8 = value.toUtf8();
    QString out;
    out.reserve(utf8.size());
    for (char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '_' || b == '.' || b == '~') {
            out += QLatin1Char(char(b));
        } else {
            // Two hexadecimal digits per byte, high half first: é is C3 A9 and becomes %C3%A9, and
            // a space becomes %20, not a plus sign.
            out += QLatin1Char('%');
            out += QLatin1Char("0123456789ABCDEF"[b >> 4]);
            out += QLatin1Char("0123456789ABCDEF"[b & 15]);
        }
    }
    return out;
}

} // namespace

namespace valuefilters {

QStringView urlText(const ValueStep&, QStringView value, QString& out) {
    return madeInto(urlEncoded(value), out);
}

qsizetype urlUnits(const ValueStep&, QStringView value) {
    const qsizetype size = value.size();
    qsizetype made = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = value[i].unicode();
        const bool pair =
            QChar::isHighSurrogate(u) && i + 1 < size && value[i + 1].isLowSurrogate();
        // Skips the low surrogate, which is already counted with its partner.
        if (pair)
            ++i;
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                           (u >= '0' && u <= '9') || u == '-' || u == '_' || u == '.' || u == '~';
        // Three units per UTF-8 byte: é has two bytes and gives 6, a surrogate pair has four and
        // gives 12.
        made += plain ? 1 : 3 * (pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3);
    }
    return made;
}

} // namespace valuefilters
