// SPDX-License-Identifier: MIT
#include "core/editor_lines.h"

#include "core/utf16_scan.h"

namespace {

/** One comparison that lets through every line break (and a few other characters). */
bool mayBeEditorBreak(char16_t c) {
    // The subtraction wraps around in 16 bits, so characters below U+000E become very large and
    // pass together with those from U+2029 up. LF gives 0xFFFC and passes the limit 0x201B; "A"
    // gives 0x33 and does not.
    return char16_t(c - u'\x0E') >= char16_t(u'\u2029' - u'\x0E');
}

bool isEditorBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\u2029' || c == u'\uFDD0' || c == u'\uFDD1';
}

} // namespace

QStringList splitEditorLines(QStringView text) {
    QStringList lines;
    const char16_t* p = text.utf16();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = p[i];
        if (!mayBeEditorBreak(c) || !isEditorBreak(c))
            continue;
        lines.append(text.mid(start, i - start).toString());
        // The LF of a CR LF pair is stepped over here; otherwise it would add an empty line of its
        // own.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // This runs even when nothing is left, so an empty text gives one empty line.
    lines.append(text.mid(start).toString());
    return lines;
}

bool hasEditorBreak(QStringView text) {
    // The bounds are the range mayBeEditorBreak rejects, and no break character lies in it.
    return utf16scan::anyOutside(text.utf16(), text.size(), u'\x0E', u'\u2028', isEditorBreak);
}

bool hasOnlyCrLfBreaks(QStringView text) {
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (!mayBeEditorBreak(c))
            continue;
        // The pair has to be tested before the single characters, because its CR and its LF would
        // each fail alone.
        if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n')
            ++i;
        else if (isEditorBreak(c))
            return false;
    }
    return true;
}

QString textAsEditorSaves(QStringView output) {
    if (hasOnlyCrLfBreaks(output))
        return output.toString();
    QString handedOver = output.toString();
    // This step can form new pairs: "a", CR, CR, LF, "b" becomes "a", CR, LF, "b", which splits
    // into two lines. Splitting the output directly would give three.
    handedOver.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return splitEditorLines(handedOver).join(QLatin1String("\r\n"));
}

std::optional<LineEnds> lineEndsNamed(QStringView name) {
    if (name == QLatin1String("crlf"))
        return LineEnds::CrLf;
    if (name == QLatin1String("lf"))
        return LineEnds::Lf;
    return std::nullopt;
}

std::optional<LineEnds> lineEndsAt(int index) {
    if (index == 0)
        return LineEnds::CrLf;
    if (index == 1)
        return LineEnds::Lf;
    return std::nullopt;
}

void crLfToLf(QString& text) {
    qsizetype out = text.indexOf(QLatin1String("\r\n"));
    if (out < 0)
        return;
    // One pass that moves the text down over each dropped CR (far cheaper on a long text than
    // a general replace).
    QChar* data = text.data();
    const qsizetype size = text.size();
    for (qsizetype in = out; in < size; ++in) {
        // Only the CR is skipped; its LF is copied on the next turn. The write position never
        // passes the read position, so no unread character is overwritten.
        if (data[in] == u'\r' && in + 1 < size && data[in + 1] == u'\n')
            continue;
        data[out++] = data[in];
    }
    text.truncate(out);
}

QString withLineEnds(QStringView savedText, LineEnds ends) {
    QString text = savedText.toString();
    if (ends == LineEnds::Lf)
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}
