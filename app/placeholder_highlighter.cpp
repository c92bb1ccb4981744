// SPDX-License-Identifier: MIT
#include "app/placeholder_highlighter.h"

#include "codegen/field_loops.h"
#include "codegen/placeholders.h"

namespace {
// Qt keeps this state with each line and goes on to re-highlight the next line when it changes, so
// opening or closing a mark spreads downwards. The first line sees -1 as its previous state, which
// counts as not open.
enum BlockState { Closed = 0, OpenAtEnd = 1 };

const QColor ErrorRed(0xc0, 0x00, 0x00);
} // namespace

PlaceholderHighlighter::PlaceholderHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document) {
    // markPlaceholder dereferences the lookup without a check, so it has to exist before a header
    // is set.
    m_lookup.emplace(m_fieldNames);
}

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
    // Built on unknownFormat, so a change to the error colour or underline shows here too.
    QTextCharFormat format = unknownFormat();
    format.setBackground(QColor(0xff, 0xd6, 0xd6));
    format.setFontWeight(QFont::Bold);
    return format;
}

QTextCharFormat PlaceholderHighlighter::filterFormat() {
    QTextCharFormat format = knownFormat();
    format.setForeground(QColor(0x0a, 0x6b, 0x3d));
    format.setFontItalic(true);
    return format;
}

QTextCharFormat PlaceholderHighlighter::pieceFormat() {
    QTextCharFormat format;
    format.setForeground(QColor(0x6a, 0x2c, 0x91));
    format.setBackground(QColor(0xef, 0xe4, 0xf7));
    format.setFontWeight(QFont::Bold);
    return format;
}

QTextCharFormat PlaceholderHighlighter::conditionFormat() {
    // Keeps the background of pieceFormat, so a comparison still reads as part of its mark, but
    // undoes the bold.
    QTextCharFormat format = pieceFormat();
    format.setForeground(QColor(0xa3, 0x4a, 0x00));
    format.setFontWeight(QFont::Normal);
    return format;
}

void PlaceholderHighlighter::setPrefixSuffix(const QString& prefixSuffix) {
    if (prefixSuffix == m_prefixSuffix)
        return;
    m_prefixSuffix = prefixSuffix;
    rehighlight();
}

void PlaceholderHighlighter::setFieldNames(const QStringList& fieldNames, bool noHeader) {
    // Names given along with noHeader are dropped before the comparison, so a change in them alone
    // re-highlights nothing.
    const QStringList names = noHeader ? QStringList() : fieldNames;
    if (names == m_fieldNames && noHeader == m_noHeader)
        return;
    m_fieldNames = names;
    m_noHeader = noHeader;
    m_lookup.reset(); // it views the old names
    m_lookup.emplace(m_fieldNames);
    rehighlight();
}

// Expects the caller to have given the whole placeholder its piece look, and overlays only the
// later parts. With fieldEnd 1 and op 3 in a text of 5 characters, the first keeps that look, the
// next two get the filter look and the last two the comparison's.
void PlaceholderHighlighter::markCondition(int start, QStringView text) {
    PieceCondition condition;
    ConditionFault fault = ConditionFault::None;
    const qsizetype fieldEnd = splitCondition(text, condition, fault).size();
    const qsizetype op = conditionOperatorAt(text);
    if (op > fieldEnd)
        setFormat(start + int(fieldEnd), int(op - fieldEnd), filterFormat());
    // An expression Qt does not take stops the run before the first record: show it here too.
    if (op < text.size())
        setFormat(start + int(op), int(text.size() - op),
                  PieceTest(condition).fault().isEmpty() ? conditionFormat() : unknownFormat());
}

void PlaceholderHighlighter::markPlaceholder(const PlaceholderMatch& match) {
    const int pl = int(m_prefixSuffix.size());
    // The scanner counts from 1, setFormat from 0. For the mark % in a%X%, markStart is 2 and
    // nextFrom 4, so open is 1 and length 4 - 2 + 1 = 3, both marks included.
    const int open = int(match.markStart - 1);
    const int length = int(match.nextFrom - match.markStart) + pl;
    // Without a header read and with the first line a header, no field is known; the computed
    // values are, as every template has them.
    const bool anyKnown = m_noHeader || !m_fieldNames.isEmpty();
    std::optional<PlaceholderForm> form =
        readPlaceholder(match.name, *m_lookup, anyKnown ? m_fieldNames.size() : 0);
    // Drops what was read as a field of the record, so that it falls through to the unknown look;
    // only computed values remain.
    if (!anyKnown && form && form->column < ComputedColumn)
        form.reset();
    const auto opensPiece = [&match] {
        return match.name.startsWith(u'?') || match.name.startsWith(u'!');
    };
    // Loop marks are tried only once the name has failed as a placeholder, so a reading by
    // readPlaceholder wins. While no field can be known, they are marked unknown as well.
    if (!form) {
        qsizetype itemLength = 0;
        switch (anyKnown ? loopMarkOf(match.name, itemLength) : LoopMark::None) {
        case LoopMark::None:
            setFormat(open, length, unknownFormat());
            break;
        case LoopMark::Loop:
            setFormat(open, length, pieceFormat());
            break;
        case LoopMark::Piece:
            setFormat(open, length, pieceFormat());
            // Only ? and ! can carry a comparison. The start skips the mark and that one
            // character, and sliced(1) drops the same character, so positions and text stay in
            // step.
            if (opensPiece())
                markCondition(open + pl + 1, QStringView(match.name).sliced(1));
            break;
        case LoopMark::Item:
            setFormat(open, length, knownFormat());
            if (itemLength < match.name.size())
                setFormat(open + pl + int(itemLength), int(match.name.size() - itemLength),
                          filterFormat());
            break;
        }
        return;
    }
    if (form->kind != PlaceholderForm::Kind::Value) {
        setFormat(open, length, pieceFormat());
        // ?NAME with NAME a header field is that field's test, whatever NAME holds.
        if (opensPiece() && form->field.size() + 1 < match.name.size())
            markCondition(open + pl + 1, QStringView(match.name).sliced(1));
        return;
    }
    // The whole placeholder is coloured first and the filters painted over it; the reverse order
    // would wipe them out. For a name of 3 characters whose field has 1, the last 2 get the filter
    // look, and the closing mark keeps the known one.
    setFormat(open, length, knownFormat());
    // A header field named "A|B" is that field: its field is its whole name, and no filter shows.
    const int fieldLength = int(form->field.size());
    if (fieldLength < match.name.size())
        setFormat(open + pl + fieldLength, int(match.name.size()) - fieldLength, filterFormat());
}

void PlaceholderHighlighter::highlightBlock(const QString& text) {
    const qsizetype pl = m_prefixSuffix.size();
    // Without a mark there is nothing to find, and the state is still set so that no line stays
    // open from a mark used before.
    if (pl == 0) {
        setCurrentBlockState(Closed);
        return;
    }
    qsizetype scan = 1; // 1-based, as the scanner counts
    if (previousBlockState() == OpenAtEnd) {
        // A placeholder opened on an earlier line: its next mark, wherever it is, closes it.
        const PlaceholderMatch close = nextPlaceholder(text, 1, m_prefixSuffix);
        // A valueStart of 0 means the line has no mark at all, so the placeholder stays open
        // across it. Otherwise only markStart is used: the mark closes the open placeholder
        // whether or not another one follows it.
        if (close.valueStart == 0) {
            setFormat(0, int(text.size()), unknownFormat());
            setCurrentBlockState(OpenAtEnd);
            return;
        }
        // For the mark % in ab%c, markStart is 3: the first 3 characters are marked and the scan
        // goes on at 4, so the closing mark is not taken for an opening one.
        setFormat(0, int(close.markStart - 1 + pl), unknownFormat());
        scan = close.markStart + pl;
    }
    for (;;) {
        const PlaceholderMatch m = nextPlaceholder(text, scan, m_prefixSuffix);
        if (m.valueStart == 0)
            break;
        const int open = int(m.markStart - 1);
        // A negative valueStart is an opening mark without a partner on this line. It gets the
        // strongest look, the rest of the line the unknown one, and the next line starts as open.
        if (m.valueStart < 0) {
            setFormat(open, int(pl), openMarkFormat());
            setFormat(open + int(pl), int(text.size()) - open - int(pl), unknownFormat());
            setCurrentBlockState(OpenAtEnd);
            return;
        }
        // An empty name is no placeholder: the run leaves such a pair of marks as it is.
        if (!m.name.isEmpty())
            markPlaceholder(m);
        // Steps over the closing mark, which would otherwise open the next placeholder.
        scan = m.nextFrom + pl;
    }
    // Qt keeps a line's earlier state unless it is set, so a line whose placeholder has since been
    // closed must be reset here.
    setCurrentBlockState(Closed);
}
