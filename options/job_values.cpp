// SPDX-License-Identifier: MIT
#include "options/job_values.h"

#include <algorithm>
#include <optional>

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

/** The opening of a value written with escapes: `e"a\nb"`, as in PostgreSQL's E'...'. */
constexpr QStringView EscapedOpening = u"e\"";

/** Characters a line cannot carry as they are: they end it, end the text, or cut messages. */
bool needsEscape(QChar c) {
    return c.unicode() < 0x20 && c != u'\t';
}

/** Where a byte of a file name that is not UTF-8 is kept, as the file names keep it. */
constexpr char16_t NameByteBase = 0xDC00;

/** Whether `text` holds what UTF-8 cannot carry: a surrogate without its other half. */
bool hasLoneSurrogate(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

/** The text of an escaped value (`e"` ... `"`), or none when it is not one. */
std::optional<QString> unescaped(QStringView raw) {
    if (raw.size() < EscapedOpening.size() + 1 || !raw.startsWith(EscapedOpening) ||
        !raw.endsWith(u'"'))
        return std::nullopt;
    const QStringView inside = raw.mid(EscapedOpening.size()).chopped(1);
    QString value;
    value.reserve(inside.size());
    for (qsizetype i = 0; i < inside.size(); ++i) {
        const QChar c = inside[i];
        if (c == u'"')
            return std::nullopt;
        if (c != u'\\') {
            value += c;
            continue;
        }
        if (++i == inside.size())
            return std::nullopt;
        switch (inside[i].unicode()) {
        case '\\':
        case '"':
            value += inside[i];
            break;
        case 'n':
            value += u'\n';
            break;
        case 'r':
            value += u'\r';
            break;
        case 't':
            value += u'\t';
            break;
        case '0':
            value += QChar(0);
            break;
        case 'x': {
            const auto hex = [&](qsizetype at) {
                const char16_t d = at < inside.size() ? inside[at].unicode() : 0;
                if (d >= '0' && d <= '9')
                    return d - '0';
                if (d >= 'a' && d <= 'f')
                    return d - 'a' + 10;
                return d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
            };
            const int high = hex(i + 1);
            const int low = hex(i + 2);
            if (high < 0 || low < 0)
                return std::nullopt;
            // A byte beyond ASCII is one that is not UTF-8: a file name's.
            const int byte = high * 16 + low;
            value += QChar(char16_t(byte < 0x80 ? byte : NameByteBase + byte));
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return value;
}

} // namespace

QString jobValueOf(const QString& raw) {
    if (std::optional<QString> value = unescaped(raw))
        return *std::move(value);
    if (raw.size() >= 2 && raw.startsWith(u'"') && raw.endsWith(u'"'))
        return raw.mid(1, raw.size() - 2);
    return raw;
}

QString jobValueEscaped(const QString& value) {
    QString text = EscapedOpening.toString();
    const auto byte = [&](uint code) {
        text += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        switch (c.unicode()) {
        case '\\':
            text += QLatin1String("\\\\");
            break;
        case '"':
            text += QLatin1String("\\\"");
            break;
        case '\n':
            text += QLatin1String("\\n");
            break;
        case '\r':
            text += QLatin1String("\\r");
            break;
        case '\t':
            text += QLatin1String("\\t");
            break;
        case 0:
            text += QLatin1String("\\0");
            break;
        default:
            if (needsEscape(c)) {
                byte(c.unicode());
            } else if (c.isHighSurrogate() && i + 1 < value.size() &&
                       value[i + 1].isLowSurrogate()) {
                text += c;
                text += value[++i];
            } else if (c.unicode() >= NameByteBase + 0x80 && c.unicode() <= NameByteBase + 0xFF) {
                byte(c.unicode() - NameByteBase);
            } else {
                // No other lone surrogate stands for anything; UTF-8 would make this of it.
                text += c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
            }
        }
    }
    return text + u'"';
}

bool jobValueWritableAsIs(const QString& raw, const QString& value) {
    return std::none_of(raw.cbegin(), raw.cend(), needsEscape) && !hasLoneSurrogate(raw) &&
           jobValueOf(raw) == value;
}

QString jobValueWritten(const QString& value) {
    QString plain = value;
    if (!value.isEmpty() &&
        (isBlank(value.front()) || isBlank(value.back()) || value.front() == u'"'))
        plain = u'"' + value + u'"';
    return jobValueWritableAsIs(plain, value) ? plain : jobValueEscaped(value);
}
