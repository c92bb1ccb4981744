// SPDX-License-Identifier: MIT
#include "codegen/value_steps.h"

#include "codegen/expansion.h"
#include "core/utf16_scan.h"

namespace {

/** `value` with each single quote doubled, into `out` (which keeps its capacity). */
void doubleQuotesInto(QStringView value, QString& out) {
    out.resize(value.size() + value.count(QLatin1Char('\'')));
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (QChar c : value) {
        *dst++ = c.unicode();
        if (c == QLatin1Char('\''))
            *dst++ = u'\'';
    }
}

} // namespace

/** Copies `value` with each single quote doubled to `dst`; returns the end of the copy. */
char* copyDoubled(QByteArrayView value, char* dst) {
    const char* p = value.data();
    const char* end = p + value.size();
    if (value.size() <= 32) {
        // A typical value: eight bytes at a time, without a call per quote. Each word is copied
        // whole, as `dst` has room for at least the value's bytes still to come.
        if constexpr (std::endian::native == std::endian::little) {
            while (end - p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, p, 8);
                std::memcpy(dst, &word, 8);
                const std::uint64_t quotes = bytescan::bytesEqual(word, '\'');
                if (!quotes) {
                    p += 8;
                    dst += 8;
                    continue;
                }
                const int upTo = std::countr_zero(quotes) / 8 + 1; // the first quote included
                p += upTo;
                dst += upTo;
                *dst++ = '\'';
            }
        }
        for (; p < end; ++p) {
            *dst++ = *p;
            if (*p == '\'')
                *dst++ = '\'';
        }
        return dst;
    }
    while (p < end) {
        const void* hit = std::memchr(p, '\'', std::size_t(end - p));
        const char* upTo = hit ? static_cast<const char*>(hit) + 1 : end;
        std::memcpy(dst, p, std::size_t(upTo - p));
        dst += upTo - p;
        if (hit)
            *dst++ = '\'';
        p = upTo;
    }
    return dst;
}

ByteRule byteRuleOf(StepKind kind) {
    switch (kind) {
    case StepKind::DoubleQuotes:
    case StepKind::Escape:
        return ByteRule::EachAscii;
    case StepKind::EmptyAsNull:
        return ByteRule::EmptyValue;
    }
    return ByteRule::EachAscii;
}

QStringView applyStep(const ValueStep& step, QStringView value, QString& out) {
    switch (step.kind) {
    case StepKind::DoubleQuotes:
        if (utf16scan::find(value.utf16(), value.size(), u'\'') < 0)
            return value;
        doubleQuotesInto(value, out);
        return out;
    case StepKind::Escape:
        if (!needsEscape(value, step.escape))
            return value;
        out = escapeValue(value, step.escape);
        return out;
    case StepKind::EmptyAsNull:
        return value.isEmpty() ? QStringView(NullValueText) : value;
    }
    return value;
}

QStringView applyChain(const ValueChain& chain, QStringView value,
                       std::array<QString, 2>& buffers) {
    std::size_t next = 0; // the buffer that does not hold `value`
    for (const ValueStep& step : chain) {
        const QStringView put = applyStep(step, value, buffers[next]);
        if (put.data() == buffers[next].constData() && !put.isEmpty())
            next ^= 1;
        value = put;
    }
    return value;
}

ValueChain valueChainFor(const ExpansionOptions& options) {
    ValueChain chain;
    if (options.doubleQuotes)
        chain.push_back({StepKind::DoubleQuotes});
    if (options.escape != ValueEscape::None)
        chain.push_back({StepKind::Escape, options.escape});
    if (options.emptyAsNull)
        chain.push_back({StepKind::EmptyAsNull});
    return chain;
}

ByteRewrite::ByteRewrite(const ValueChain& chain) {
    // Each ASCII character through the steps that act on characters one by one; bytes beyond
    // ASCII stay as they are.
    QString buffer;
    bool onlyQuotes = true;
    bool plain = true;
    for (int b = 0; b < 0x80; ++b) {
        const QString one{QChar(char16_t(b))};
        QString put = one;
        for (const ValueStep& step : chain) {
            if (byteRuleOf(step.kind) == ByteRule::EachAscii)
                put = applyStep(step, put, buffer).toString();
        }
        const auto i = std::size_t(b);
        to[i] = put.toUtf8();
        changes[i] = put != one;
        extraUnits[i] = put.size() - 1;
        mostPerByte = std::max(mostPerByte, qsizetype(to[i].size()));
        plain = plain && !changes[i];
        onlyQuotes = onlyQuotes && (b == '\'' ? put == QStringLiteral("''") : !changes[i]);
        bringsCharacters = bringsCharacters || std::any_of(put.begin(), put.end(),
                                                           [&](QChar c) { return c != one[0]; });
    }
    copy = plain ? Copy::Plain : onlyQuotes ? Copy::QuotesDoubled : Copy::Table;
    for (int b = 0; b < 256; ++b) {
        qsizetype most = b < 0x80 ? to[std::size_t(b)].size() : 1;
        if (b == '\r' || b == '\n')
            most = std::max<qsizetype>(most, 2); // a lone one saved as CR LF
        weight[std::size_t(b)] = static_cast<unsigned char>(most);
    }
    // The empty value through every step, in order.
    std::array<QString, 2> buffers;
    const QString empty = applyChain(chain, QStringView(u""), buffers).toString();
    emptyText = empty.toUtf8();
    emptyUnits = empty.size();
    bringsCharacters = bringsCharacters || !empty.isEmpty();
}

bool ByteRewrite::rewritesAny(QByteArrayView value) const {
    return std::any_of(value.begin(), value.end(),
                       [this](char c) { return changes[static_cast<unsigned char>(c)]; });
}

char* ByteRewrite::copyRest(QByteArrayView value, char* dst) const {
    if (value.isEmpty())
        return std::copy(emptyText.begin(), emptyText.end(), dst);
    if (copy == Copy::Plain)
        return std::copy(value.begin(), value.end(), dst);
    if (copy == Copy::QuotesDoubled)
        return copyDoubled(value, dst);
    forEachPiece(
        value, [&dst](QByteArrayView piece) { dst = std::copy(piece.begin(), piece.end(), dst); });
    return dst;
}

void ByteRewrite::rewriteInto(QByteArrayView value, QByteArray& out) const {
    out.resize(std::max(qsizetype(emptyText.size()), value.size() * mostPerByte + 16));
    out.resize(copyTo(value, out.data()) - out.constData());
}
