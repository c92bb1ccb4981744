// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>

// Small text rules that several parts of the program share.

/** `text` without the characters of code 32 or below at either end. */
inline QString trimmedControls(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

/** `text` without blanks (spaces and TABs) at either end, as INI and job lines are read. */
inline QStringView trimmedBlanks(QStringView text) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

/** Only a to z become A to Z; every other character stays. */
inline char16_t asciiUpper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

inline QString asciiUpper(QString text) {
    for (QChar& c : text)
        c = QChar(asciiUpper(c.unicode()));
    return text;
}

/** Equal when only a to z are folded to A to Z. */
inline bool equalsIgnoringAsciiCase(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i].unicode()) != asciiUpper(b[i].unicode()))
            return false;
    return true;
}
