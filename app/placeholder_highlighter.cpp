// SPDX-License-Identifier: MIT
#include "app/placeholder_highlighter.h"

#include "codegen/placeholders.h"

namespace {
enum BlockState { Closed = 0, OpenAtEnd = 1 };

const QColor ErrorRed(0xc0, 0x00, 0x00);
} // namespace

PlaceholderHighlighter::PlaceholderHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document) {}

QTextCharFormat PlaceholderHighlighter::knownFormat() {
    QTextCharFormat format;
    format.setForeground(QColor(0x0b, 0x4f, 0x9c));
    format.setBackground(QColor(0xe2, 0xed, 0xfb));
    return format;
}

QTextCharFormat PlaceholderHighlighter::unknownFormat() {
    QTextCharFormat format;
    format.setForeground(ErrorRed);
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(ErrorRed);
    return format;
}

QTextCharFormat PlaceholderHighlighter::openMarkFormat() {
    QTextCharFormat format = unknownFormat();
    format.setBackground(QColor(0xff, 0xd6, 0xd6));
    format.setFontWeight(QFont::Bold);
    return format;
}

void PlaceholderHighlighter::setPrefixSuffix(const QString& prefixSuffix) {
    if (prefixSuffix == m_prefixSuffix)
        return;
    m_prefixSuffix = prefixSuffix;
    rehighlight();
}

void PlaceholderHighlighter::setFieldNames(const QStringList& fieldNames) {
    if (fieldNames == m_fieldNames)
        return;
    m_fieldNames = fieldNames;
    rehighlight();
}

void PlaceholderHighlighter::highlightBlock(const QString& text) {
    const qsizetype pl = m_prefixSuffix.size();
    if (pl == 0) {
        setCurrentBlockState(Closed);
        return;
    }
    qsizetype scan = 1; // 1-based, as the scanner counts
    if (previousBlockState() == OpenAtEnd) {
        // A placeholder opened on an earlier line: its next mark, wherever it is, closes it.
        const PlaceholderMatch close = nextPlaceholder(text, 1, m_prefixSuffix);
        if (close.valueStart == 0) {
            setFormat(0, int(text.size()), unknownFormat());
            setCurrentBlockState(OpenAtEnd);
            return;
        }
        setFormat(0, int(close.markStart - 1 + pl), unknownFormat());
        scan = close.markStart + pl;
    }
    for (;;) {
        const PlaceholderMatch m = nextPlaceholder(text, scan, m_prefixSuffix);
        if (m.valueStart == 0)
            break;
        const int open = int(m.markStart - 1);
        if (m.valueStart < 0) {
            setFormat(open, int(pl), openMarkFormat());
            setFormat(open + int(pl), int(text.size()) - open - int(pl), unknownFormat());
            setCurrentBlockState(OpenAtEnd);
            return;
        }
        // An empty name is no placeholder: the run leaves such a pair of marks as it is.
        if (!m.name.isEmpty())
            setFormat(open, int(m.nextFrom - m.markStart + pl),
                      fieldIndexOf(m.name, m_fieldNames) >= 0 ? knownFormat() : unknownFormat());
        scan = m.nextFrom + pl;
    }
    setCurrentBlockState(Closed);
}
