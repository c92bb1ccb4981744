/*
 * Splits a line at its first two tabs into name, class name and caption, with ok left unset when a
 * tab is missing, and compares component names without regard to ASCII case.
 */
#include "platform/caption_line.h"

CaptionLine SplitCaptionLine(const QString& line) {
    CaptionLine result;
    const qsizetype first = line.indexOf(QLatin1Char('\t'));
    if (first < 0)
        return result;
    const qsizetype second = line.indexOf(QLatin1Char('\t'), first + 1);
    if (second < 0)
        return result;
    result.ok = true;
    result.name = line.left(first);
    result.className = line.mid(first + 1, second - first - 1);
    // Later tabs stay in the caption, which may also be empty.
    result.caption = line.mid(second + 1);
    return result;
}

bool sameComponentName(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        // Only a to z are folded; other letters must match exactly.
        if (x >= u'a' && x <= u'z')
            x -= 32;
        if (y >= u'a' && y <= u'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}
