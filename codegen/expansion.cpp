// SPDX-License-Identifier: MIT
#include "codegen/expansion.h"

#include "codegen/placeholders.h"
#include "codegen/replace_filter.h"

#include <cstring>

void appendOutputLine(QString& output, const QString& line) {
    // Growing `output` would also change `line` if they were one object, so its old text is held
    // in a copy first.
    if (&line == &output) {
        const QString copy = line;
        appendOutputLine(output, copy);
        return;
    }
    // Must be read before the resize, which moves the end. Only an LF counts, so text ending in a
    // lone CR is still inside a line.
    const bool afterBreak = output.isEmpty() || output.endsWith(QLatin1Char('\n'));
    // Grown once and filled: this runs once per record.
    const qsizetype at = output.size();
    // Either branch adds exactly one CR LF, before or after the line, so the two extra units are
    // always filled.
    output.resize(at + line.size() + 2);
    char16_t* dst = reinterpret_cast<char16_t*>(output.data()) + at;
    if (!afterBreak) {
        *dst++ = u'\r';
        *dst++ = u'\n';
    }
    if (!line.isEmpty())
        std::memcpy(dst, line.utf16(), std::size_t(line.size()) * sizeof(char16_t));
    if (afterBreak) {
        dst += line.size();
        *dst++ = u'\r';
        *dst++ = u'\n';
    }
}

void appendTemplateComment(QString& output, const QString& templateText) {
    appendOutputLine(output, QStringLiteral("/* Template used:"));
    // A "*/" of the template would end the comment early; only the comment's copy is changed.
    appendOutputLine(output, replaced(templateText, u"*/", u"* /"));
    appendOutputLine(output, QStringLiteral("*/"));
    appendOutputLine(output, QString());
}
