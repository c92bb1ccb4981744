// SPDX-License-Identifier: MIT
#include "codegen/piece_condition.h"

#include "codegen/value_bytes.h"
#include "codegen/value_chains.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Reads the condition in the opening mark of a conditional piece and tests field values against
// it. splitCondition cuts the text into field, filters, operator and right side;
// conditionOperatorAt scans with the same helpers, so both find the operator at the same place. A
// PieceTest is built from the PieceCondition that results, and its fault() should be asked before
// records are tested, because an invalid expression matches nothing. Values come as UTF-16 or as
// UTF-8, and both paths must give the same answer, so their comparisons follow the same order. The
// working texts lie in the caller's Scratch, which tests running at the same time must not share.
bool isOperatorChar(QChar c) {
    return c == u'=' || c == u'<' || c == u'>' || c == u'~' || c == u'!';
}

/** Whether an operator begins at `i`: = < > ~, a ! before one of them, or " in(". */
bool operatorAt(QStringView text, qsizetype i) {
    // `i` must be inside the text; both scanning loops check that before they call.
    const QChar c = text[i];
    if (c == u'=' || c == u'<' || c == u'>' || c == u'~')
        return true;
    // A "!" on its own belongs to the name: "A!B" has no operator, while in "A!=B" it begins at
    // the "!".
    if (c == u'!')
        return i + 1 < text.size() && isOperatorChar(text[i + 1]) && text[i + 1] != u'!';
    // The space and the parenthesis are both needed, so a field called "Born in" is still read as
    // a name.
    return text.sliced(i).startsWith(u" in(");
}

/** `text` with each backslash taking the next character as it is, as in filter arguments. */
QString unescaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to take and stays: "a\=b" becomes "a=b", but
        // "a\" is kept.
        if (text[i] == u'\\' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

/** The items of "A,B,C)" (the text after "in("); nothing unless the ")" ends the text. */
std::optional<QStringList> listItems(QStringView text) {
    // Empty items count: "A,,B)" gives three items, and ")" alone gives one empty item, which an
    // empty value equals.
    QStringList items;
    QString item;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // An escaped comma or parenthesis is part of the item, so "A\,B)" is the one item "A,B".
        if (c == u'\\' && i + 1 < text.size()) {
            item += text[++i];
        } else if (c == u',') {
            items.append(item);
            item.clear();
        } else if (c == u')') {
            // Anything behind the closing parenthesis makes the whole list unreadable, so no text
            // is dropped silently.
            if (i + 1 != text.size())
                return std::nullopt;
            items.append(item);
            return items;
        } else {
            item += c;
        }
    }
    return std::nullopt;
}

// The token is the whole run of operator characters, so "==" or "=~" is unknown and not an "="
// with text behind it. When `known` is false the returned Filled means nothing.
PieceCondition::Op operatorOf(QStringView token, bool& known) {
    using Op = PieceCondition::Op;
    known = true;
    if (token == u"=")
        return Op::Equal;
    if (token == u"!=")
        return Op::NotEqual;
    if (token == u"<")
        return Op::Less;
    if (token == u"<=")
        return Op::LessOrEqual;
    if (token == u">")
        return Op::Greater;
    if (token == u">=")
        return Op::GreaterOrEqual;
    if (token == u"~")
        return Op::Matches;
    known = false;
    return Op::Filled;
}

/** A number's parts: its sign and its digits without the zeros that do not count. */
struct NumberParts {
    bool negative = false;
    // Half-open index ranges into the text that was read; they mean something only together with
    // that same text.
    qsizetype intFrom = 0, intTo = 0, fracFrom = 0, fracTo = 0;
    // Holds once the zeros that do not count are gone: "0", "-0" and "0.00" all leave both ranges
    // empty.
    bool zero() const { return intFrom == intTo && fracFrom == fracTo; }
};

// Reads "-007.50" as negative with the integer digits "7" and the fraction "5". The whole text
// must be a number: spaces, exponents, "5." and ".5" all give nothing.
template <class View> std::optional<NumberParts> numberParts(View v) {
    NumberParts p;
    const qsizetype n = v.size();
    qsizetype i = 0;
    if (i < n && (unitAt(v, i) == u'-' || unitAt(v, i) == u'+'))
        p.negative = unitAt(v, i++) == u'-';
    const auto isDigit = [&](qsizetype k) { return unitAt(v, k) >= u'0' && unitAt(v, k) <= u'9'; };
    p.intFrom = i;
    while (i < n && isDigit(i))
        ++i;
    p.intTo = i;
    if (p.intTo == p.intFrom)
        return std::nullopt;
    p.fracFrom = p.fracTo = i;
    if (i < n) {
        if (unitAt(v, i) != u'.')
            return std::nullopt;
        p.fracFrom = ++i;
        while (i < n && isDigit(i))
            ++i;
        p.fracTo = i;
        if (i < n || p.fracTo == p.fracFrom)
            return std::nullopt;
    }
    // Without leading zeros the count of integer digits alone tells which of two numbers is
    // larger; compareNumbersIn relies on this.
    while (p.intFrom < p.intTo && unitAt(v, p.intFrom) == u'0')
        ++p.intFrom;
    while (p.fracTo > p.fracFrom && unitAt(v, p.fracTo - 1) == u'0')
        --p.fracTo;
    return p;
}

// Works on the digits and never converts them, so a number of any length is compared without
// overflow or rounding.
template <class View> std::optional<int> compareNumbersIn(View a, View b) {
    const std::optional<NumberParts> x = numberParts(a);
    const std::optional<NumberParts> y = numberParts(b);
    if (!x || !y)
        return std::nullopt;
    // -0 and 0 are the same number.
    const int signX = x->zero() ? 0 : x->negative ? -1 : 1;
    const int signY = y->zero() ? 0 : y->negative ? -1 : 1;
    if (signX != signY)
        return signX < signY ? -1 : 1;
    if (signX == 0)
        return 0;
    int magnitude = 0;
    const qsizetype intX = x->intTo - x->intFrom;
    const qsizetype intY = y->intTo - y->intFrom;
    // More integer digits mean a larger number: "10" has two and "9" one, so no digit needs to be
    // looked at.
    if (intX != intY) {
        magnitude = intX < intY ? -1 : 1;
    } else {
        for (qsizetype k = 0; k < intX && magnitude == 0; ++k) {
            const char16_t dx = unitAt(a, x->intFrom + k);
            const char16_t dy = unitAt(b, y->intFrom + k);
            magnitude = dx == dy ? 0 : dx < dy ? -1 : 1;
        }
        const qsizetype fracX = x->fracTo - x->fracFrom;
        const qsizetype fracY = y->fracTo - y->fracFrom;
        // The shorter fraction is read as if filled up with zeros. For 1.5 and 1.25 the first
        // digits 5 and 2 already decide.
        for (qsizetype k = 0; k < std::max(fracX, fracY) && magnitude == 0; ++k) {
            const char16_t dx = k < fracX ? unitAt(a, x->fracFrom + k) : u'0';
            const char16_t dy = k < fracY ? unitAt(b, y->fracFrom + k) : u'0';
            magnitude = dx == dy ? 0 : dx < dy ? -1 : 1;
        }
    }
    // Among negative numbers the larger magnitude is the smaller number: -10 against -9 has
    // magnitude 1 and gives -1.
    return signX < 0 ? -magnitude : magnitude;
}

/** Where a UTF-16 unit goes in code point order: surrogates after the rest of the BMP. */
char32_t codePointRank(char16_t u) {
    // Units from 0xE000 move down by 0x800 and surrogates move up by 0x2000, which swaps the two
    // blocks without overlap. 0xFF5E becomes 0xF75E and the surrogate 0xD83D becomes 0xF83D, so a
    // character beyond the BMP sorts last, as it does in UTF-8.
    if (u < 0xD800)
        return u;
    return u >= 0xE000 ? char32_t(u - 0x800) : char32_t(u + 0x2000);
}

int compareBytes(QByteArrayView a, QByteArrayView b) {
    // UTF-8 in byte order is in code point order.
    const std::size_t n = std::size_t(std::min(a.size(), b.size()));
    // An empty view may have a null pointer, which memcmp must not be given even for a length of
    // zero.
    const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Only the four order operators have an answer here; the others are settled by the callers before.
bool orderHolds(PieceCondition::Op op, int order) {
    using Op = PieceCondition::Op;
    switch (op) {
    case Op::Less:
        return order < 0;
    case Op::LessOrEqual:
        return order <= 0;
    case Op::Greater:
        return order > 0;
    case Op::GreaterOrEqual:
        return order >= 0;
    default:
        return false;
    }
}

} // namespace

std::optional<int> compareNumbers(QStringView a, QStringView b) {
    return compareNumbersIn(a, b);
}

std::optional<int> compareNumbers(QByteArrayView a, QByteArrayView b) {
    return compareNumbersIn(a, b);
}

int compareCodePoints(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // The first unit that differs decides. Behind equal high surrogates the low ones are
        // compared, and these keep their own order.
        if (a[i] != b[i])
            return codePointRank(a[i].unicode()) < codePointRank(b[i].unicode()) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

namespace {

/** Where the field of `text` ends: at its first "|" or operator. */
qsizetype fieldEnd(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] != u'|' && !operatorAt(text, i))
        ++i;
    return i;
}

/** Where the filters from the "|" at `bar` end: at the first operator outside their arguments. */
qsizetype filtersEnd(QStringView text, qsizetype bar) {
    const qsizetype n = text.size();
    qsizetype end = bar + 1;
    bool inArguments = false;
    while (end < n) {
        const QChar c = text[end];
        if (inArguments) {
            // Inside arguments a backslash takes the next character along, so an escaped ")" does
            // not end them. This step of two may go past the text, hence the std::min at the end.
            end += c == u'\\' ? 2 : 1;
            inArguments = c != u')';
            continue;
        }
        // Tested before the "(" below, so that the parenthesis of " in(" is not taken for the
        // start of filter arguments.
        if (operatorAt(text, end))
            break;
        inArguments = c == u'(';
        ++end;
    }
    return std::min(end, n);
}

} // namespace

qsizetype conditionOperatorAt(QStringView text) {
    const qsizetype i = fieldEnd(text);
    return i < text.size() && text[i] == u'|' ? filtersEnd(text, i) : i;
}

QStringView splitCondition(QStringView text, PieceCondition& condition, ConditionFault& fault) {
    using Op = PieceCondition::Op;
    // Both results are reset first, so nothing from an earlier call is left when the text is only
    // a field or cannot be read.
    condition = PieceCondition{};
    fault = ConditionFault::None;
    const qsizetype n = text.size();
    qsizetype i = fieldEnd(text);
    // The returned field is a view into `text` and lives no longer than the text does.
    const QStringView field = text.first(i);
    if (i < n && text[i] == u'|') {
        const qsizetype end = filtersEnd(text, i);
        bool raw = false; // no run steps act on a compared value anyway
        QString badName;
        std::optional<ValueChain> filters =
            parseFilters(text.sliced(i + 1, end - i - 1), raw, badName);
        if (!filters) {
            fault = ConditionFault::BadFilter;
            return field;
        }
        condition.filters = std::move(*filters);
        i = end;
    }
    if (i >= n)
        return field; // ?NAME|filters: the filtered value is not empty
    const QStringView rest = text.sliced(i);
    if (rest.startsWith(u" in(")) {
        // The four characters skipped are the space, "in" and the parenthesis.
        std::optional<QStringList> items = listItems(rest.sliced(4));
        if (!items) {
            fault = ConditionFault::BadList;
            return field;
        }
        condition.op = Op::OneOf;
        condition.operands = std::move(*items);
        return field;
    }
    qsizetype tokenSize = 0;
    // Takes as many operator characters as there are: "A>=5" gives ">=" and "5". A right side that
    // itself begins with such a character needs a backslash, as in "A=\<b", which compares with
    // "<b".
    while (tokenSize < rest.size() && isOperatorChar(rest[tokenSize]))
        ++tokenSize;
    bool known = false;
    condition.op = operatorOf(rest.first(tokenSize), known);
    if (!known) {
        condition.op = Op::Filled;
        fault = ConditionFault::UnknownOperator;
        return field;
    }
    // May be empty: "NAME=" compares with the empty text. One operand is appended in any case,
    // which the tests rely on when they take operands[0].
    const QStringView right = rest.sliced(tokenSize);
    // An expression keeps its backslashes: they are its own (\d, \.), and \| \) \\ mean the
    // characters there as well.
    condition.operands.append(condition.op == Op::Matches ? right.toString() : unescaped(right));
    return field;
}

PieceTest::PieceTest(PieceCondition condition) : m_condition(std::move(condition)) {
    if (m_condition.op == PieceCondition::Op::Matches) {
        m_expression.setPattern(m_condition.operands.value(0));
        // Compiled here, once: records only match.
        m_expression.optimize();
    }
    // Kept in the order of the operands, so index 0 is the same operand in both forms.
    for (const QString& operand : m_condition.operands)
        m_operandsUtf8.push_back(operand.toUtf8());
}

QString PieceTest::fault() const {
    if (m_condition.op != PieceCondition::Op::Matches || m_expression.isValid())
        return QString();
    // Qt counts the offset from 0; the message counts characters from 1.
    return m_expression.errorString() + QStringLiteral(" (at character ") +
           QString::number(m_expression.patternErrorOffset() + 1) + QLatin1Char(')');
}

// The limit matters only to the filters; without any, the value is tested as it came.
bool PieceTest::holds(QStringView value, qsizetype limit, Scratch& scratch) const {
    if (m_condition.filters.empty())
        return holdsFiltered(value);
    return holdsFiltered(applyChain(m_condition.filters, value, scratch.filtered, limit));
}

bool PieceTest::holdsFiltered(QStringView value) const {
    using Op = PieceCondition::Op;
    const QStringList& operands = m_condition.operands;
    switch (m_condition.op) {
    case Op::Filled:
        return !value.isEmpty();
    case Op::Equal:
        // Equality goes by characters even for numbers: "1.0" does not equal "1", although both <=
        // and >= hold for the two.
        return value == operands[0];
    case Op::NotEqual:
        return value != operands[0];
    case Op::Matches:
        return matches(value, false);
    case Op::OneOf:
        return std::any_of(operands.begin(), operands.end(),
                           [&](const QString& item) { return value == item; });
    default: {
        // "10" > "9" holds as numbers, though as text "10" comes first. If one side is no number
        // both are compared as text, so an empty value is less than "5".
        const std::optional<int> numbers = compareNumbers(value, QStringView(operands[0]));
        return orderHolds(m_condition.op,
                          numbers ? *numbers : compareCodePoints(value, operands[0]));
    }
    }
}

bool PieceTest::matches(QStringView value, bool validUtf16) const {
    // A filter may have cut a surrogate pair in two: then the expression has to look first.
    return m_expression
        .match(value, 0, QRegularExpression::NormalMatch,
               validUtf16 ? QRegularExpression::DontCheckSubjectStringMatchOption
                          : QRegularExpression::NoMatchOption)
        .hasMatch();
}

/** `utf8` as text in `out`, whose room is used again; a leading U+FEFF is a character too. */
static QStringView decodedInto(QByteArrayView utf8, QString& out) {
    // This is the upper bound the decoder writes into. `out` keeps this size afterwards, and only
    // the returned view has the true length.
    out.resize(utf8.size()); // UTF-8 never has fewer bytes than UTF-16 units
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    const QChar* end = decoder.appendToBuffer(out.data(), utf8);
    // The view points into `out` and is valid only until the next value is decoded there.
    return QStringView(out).first(end - out.constData());
}

bool PieceTest::holdsUtf8(QByteArrayView value, qsizetype limit, Scratch& scratch) const {
    using Op = PieceCondition::Op;
    // The decoded value stays in its own buffer while the filters are given the two others, so
    // they do not overwrite what they read.
    if (!m_condition.filters.empty())
        return holds(decodedInto(value, scratch.decoded), limit, scratch);
    switch (m_condition.op) {
    case Op::Filled:
        return !value.isEmpty();
    case Op::Matches:
        return matches(decodedInto(value, scratch.decoded), true); // from valid UTF-8
    case Op::Equal:
        // Equal texts have equal bytes in valid UTF-8, so equality and lists need no decoding.
        return value == m_operandsUtf8[0];
    case Op::NotEqual:
        return value != m_operandsUtf8[0];
    case Op::OneOf:
        return std::any_of(m_operandsUtf8.begin(), m_operandsUtf8.end(),
                           [&](const QByteArray& item) { return value == item; });
    default: {
        const QByteArrayView operand = m_operandsUtf8[0];
        const std::optional<int> numbers = compareNumbers(value, operand);
        // Byte order agrees with compareCodePoints, so a record gets the same answer here as in
        // holdsFiltered.
        return orderHolds(m_condition.op, numbers ? *numbers : compareBytes(value, operand));
    }
    }
}
