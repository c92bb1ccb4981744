// SPDX-License-Identifier: MIT
#include "codegen/value_escape.h"

#include <array>

namespace {

// Escapes text for a target language, counts the escaped size without making the text, and maps
// modes to names and indexes. escapes() alone decides which characters change, and appendEscaped()
// writes the replacement for those it picked, so the two must be changed together. The table
// behind escapedSize() is filled by running escapeValue() on each ASCII character, so the counts
// follow the text that is really written. Modes fixes the order that names and indexes go by.
constexpr ValueEscape Modes[] = {ValueEscape::None, ValueEscape::Html, ValueEscape::Json,
                                 ValueEscape::C};
// Parallel to Modes: the same position means the same mode. Lookups run to the size of Modes, so
// both arrays need the same length.
const char* const ModeNames[] = {"none", "html", "json", "c"};

bool isControl(char16_t c, ValueEscape mode) {
    // DEL is no control character to JSON, but a source file shows it as nothing at all.
    return c < 0x20 || (c == 0x7F && mode == ValueEscape::C);
}

// Picks characters below U+0080 only, whatever the mode. escapedSize() relies on this when it
// counts any other code unit as one, and surrogate halves pass through untouched.
bool escapes(char16_t c, ValueEscape mode) {
    switch (mode) {
    case ValueEscape::None:
        return false;
    case ValueEscape::Html:
        return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'';
    case ValueEscape::Json:
        return c == u'"' || c == u'\\' || isControl(c, mode);
    case ValueEscape::C:
        return c == u'"' || c == u'\\' || c == u'\'' || isControl(c, mode);
    }
    return false;
}

void appendHex4(QString& out, char16_t c) {
    out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
}

void appendEscaped(QString& out, char16_t c, ValueEscape mode) {
    if (mode == ValueEscape::Html) {
        switch (c) {
        case u'&':
            out += QLatin1String("&amp;");
            return;
        case u'<':
            out += QLatin1String("&lt;");
            return;
        case u'>':
            out += QLatin1String("&gt;");
            return;
        case u'"':
            out += QLatin1String("&quot;");
            return;
        default:
            // Stands for the single quote, the one character left of those escapes() picks for
            // Html. Another character added there without a case here would come out as a quote.
            out += QLatin1String("&#39;");
            return;
        }
    }
    switch (c) {
    case u'\n':
        out += QLatin1String("\\n");
        return;
    case u'\r':
        out += QLatin1String("\\r");
        return;
    case u'\t':
        out += QLatin1String("\\t");
        return;
    case u'"':
        out += QLatin1String("\\\"");
        return;
    case u'\\':
        out += QLatin1String("\\\\");
        return;
    // Reached for C only, as escapes() leaves the single quote alone for Json.
    case u'\'':
        out += QLatin1String("\\'");
        return;
    default:
        break;
    }
    // The C family shares only these two short forms; \u00XX is read by C++, Java and C# alike
    // (octal would silently mean something else in C#, \x reads on into following hex digits).
    if (mode == ValueEscape::C && c == u'\b')
        out += QLatin1String("\\b");
    else if (mode == ValueEscape::C && c == u'\f')
        out += QLatin1String("\\f");
    else
        appendHex4(out, c);
}

/** The UTF-16 code units each ASCII character becomes when escaped for `mode` (Xml: as xml). */
const std::array<qsizetype, 128>& escapedUnits(ValueEscape mode, bool xml) {
    // Built once, at the first call. Rows 0 to 3 must stay in the order of the enum's values,
    // which index them. Row 4 is Html with one unit more for the single quote, since &apos; has
    // six units and &#39; five.
    static const auto table = [] {
        std::array<std::array<qsizetype, 128>, 5> t{};
        const ValueEscape modes[] = {ValueEscape::None, ValueEscape::Html, ValueEscape::Json,
                                     ValueEscape::C, ValueEscape::Html};
        for (std::size_t m = 0; m < 5; ++m)
            for (char16_t c = 0; c < 128; ++c)
                t[m][c] = escapeValue(QStringView(&c, 1), modes[m]).size() + (m == 4 && c == '\'');
        return t;
    }();
    // With `xml` set, `mode` has no effect.
    return table[xml ? 4 : std::size_t(mode)];
}

} // namespace

bool needsEscape(QStringView value, ValueEscape mode) {
    if (mode == ValueEscape::None)
        return false;
    for (QChar c : value)
        if (escapes(c.unicode(), mode))
            return true;
    return false;
}

QString escapeValue(QStringView value, ValueEscape mode) {
    QString out;
    // Room for a few escapes; a value with more of them makes the string grow.
    out.reserve(value.size() + 8);
    for (QChar c : value) {
        if (escapes(c.unicode(), mode))
            appendEscaped(out, c.unicode(), mode);
        else
            out += c;
    }
    return out;
}

// For example, a"b in Html counts 1 + 6 + 1 = 8, as &quot; has six units.
qsizetype escapedSize(QStringView value, ValueEscape mode, bool xml) {
    const std::array<qsizetype, 128>& units = escapedUnits(mode, xml);
    qsizetype size = 0;
    for (QChar c : value)
        size += c.unicode() < 128 ? units[c.unicode()] : 1;
    return size;
}

QStringList valueEscapeNames() {
    QStringList names;
    for (const char* name : ModeNames)
        names += QLatin1String(name);
    return names;
}

QString valueEscapeName(ValueEscape mode) {
    for (std::size_t i = 0; i < std::size(Modes); ++i)
        if (Modes[i] == mode)
            return QLatin1String(ModeNames[i]);
    return QString();
}

// The match is exact, letter case included: "html" is found, "HTML" is not.
std::optional<ValueEscape> valueEscapeNamed(QStringView name) {
    for (std::size_t i = 0; i < std::size(Modes); ++i)
        if (name == QLatin1String(ModeNames[i]))
            return Modes[i];
    return std::nullopt;
}

std::optional<ValueEscape> valueEscapeAt(int index) {
    if (index < 0 || index >= int(std::size(Modes)))
        return std::nullopt;
    return Modes[index];
}
