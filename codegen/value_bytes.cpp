// SPDX-License-Identifier: MIT
#include "codegen/value_bytes.h"

#include <QAnyStringView>

#include "codegen/value_chains.h"

#include <bit>
#include <cstdint>
#include <optional>

char* roomFor(QByteArray& buffer, qsizetype size) {
    if (buffer.size() < size)
        buffer.resize(std::max<qsizetype>(size, 64));
    return buffer.data();
}

const QByteArray NullUtf8 = NullValueText.toUtf8();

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

ByteRewrite::ByteRewrite(const ValueChain& given) {
    // A chain that acts on whole values is done on text; its table changes nothing.
    static const ValueChain none;
    const ValueChain& chain = actsOnWholeValue(given) ? none : given;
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
        if (to[i].size() <= qsizetype(sizeof toShort[i])) {
            std::copy(to[i].begin(), to[i].end(), toShort[i].begin());
            toShortSize[i] = static_cast<unsigned char>(to[i].size());
        }
        changes[i] = put != one;
        extraUnits[i] = put.size() - 1;
        mostPerByte = std::max(mostPerByte, qsizetype(to[i].size()));
        plain = plain && !changes[i];
        onlyQuotes = onlyQuotes && (b == '\'' ? put == QStringLiteral("''") : !changes[i]);
        bringsCharacters = bringsCharacters || std::any_of(put.begin(), put.end(),
                                                           [&](QChar c) { return c != one[0]; });
    }
    copy = plain ? Copy::Plain : onlyQuotes ? Copy::QuotesDoubled : Copy::Table;
    // Escapes change the controls and a few more: JSON and C two, HTML and XML five.
    bytescan::ByteSet set;
    int more = 0;
    for (int b = 0; b < 0x80; ++b) {
        if (!changes[std::size_t(b)])
            continue;
        if (b < 0x20)
            set.controls = true;
        else if (more < 4)
            set.more[more++] = char(b);
        else
            more = 5;
    }
    quickTable = copy == Copy::Table && more <= 4;
    for (int k = more; quickTable && k < 4; ++k)
        set.more[k] = more > 0 ? set.more[0] : '\0';
    stops = bytescan::ByteStops(set);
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
    if (quickTable)
        return copyQuickTable(value, dst);
    forEachPiece(
        value, [&dst](QByteArrayView piece) { dst = std::copy(piece.begin(), piece.end(), dst); });
    return dst;
}

void ByteRewrite::rewriteInto(QByteArrayView value, QByteArray& out) const {
    out.resize(std::max(qsizetype(emptyText.size()), value.size() * mostPerByte + 16));
    out.resize(copyTo(value, out.data()) - out.constData());
}

namespace {

/** What `step` makes of the UTF-8 value `utf8` (see applyChainUtf8); nothing: ask the text. */
std::optional<QByteArrayView> applyStepUtf8(const ValueStep& step, QByteArrayView utf8,
                                            QByteArray& out) {
    if (step.kind == StepKind::EmptyAsNull)
        return utf8.isEmpty() ? QByteArrayView(NullUtf8) : utf8;
    if (step.kind == StepKind::NullText)
        return QAnyStringView::equal(QUtf8StringView(utf8), step.args.value(0))
                   ? QByteArrayView(NullUtf8)
                   : utf8;
    const FilterRow* row = filterRowOf(step.kind);
    return row && row->utf8 ? row->utf8(step, utf8, out) : std::nullopt;
}

} // namespace

bool hasUtf8Steps(const ValueChain& chain) {
    return std::all_of(chain.begin(), chain.end(), [](const ValueStep& step) {
        const FilterRow* row = filterRowOf(step.kind);
        return step.kind == StepKind::EmptyAsNull || step.kind == StepKind::NullText ||
               (row && row->utf8);
    });
}

bool applyChainUtf8(const ValueChain& chain, QByteArrayView utf8,
                    std::array<QByteArray, 2>& buffers, QByteArrayView& put, qsizetype limit) {
    std::size_t next = 0; // the buffer that does not hold the value
    for (const ValueStep& step : chain) {
        // Only sql and NULL lengthen a value here (a date by its format, measured after).
        if (std::max<qsizetype>(2 * utf8.size() + 2, NullUtf8.size()) > limit)
            return false;
        const std::optional<QByteArrayView> made = applyStepUtf8(step, utf8, buffers[next]);
        if (!made || made->size() > limit)
            return false;
        if (made->data() == buffers[next].constData() && !made->isEmpty())
            next ^= 1;
        utf8 = *made;
    }
    put = utf8;
    return true;
}
