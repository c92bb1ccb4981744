// SPDX-License-Identifier: MIT
#include "codegen/placeholders.h"

#include "core/text_rules.h"

#include <cstdint>

namespace {
// Finds the marked names in a template, reads each into a PlaceholderForm and checks the template
// as a whole. analyzePlaceholders drives this: nextPlaceholder gives the next mark,
// readPlaceholder resolves its name against the header, and a stack of open pieces checks the
// nesting. A fault is thrown as a TemplateError with its position, and for an unknown name or
// filter addNameHints first adds a close name. Positions in a PlaceholderMatch count from 1, those
// in errors from 0. This limit cuts the template text shown for a mark that is not closed.
constexpr qsizetype MaxContext = 255;
} // namespace

PlaceholderMatch nextPlaceholder(const QString& text, qsizetype start,
                                 const QString& prefixSuffix) {
    PlaceholderMatch match;
    const qsizetype pl = prefixSuffix.size();
    // `start` counts from 1, and anything smaller begins at the first character. An empty mark
    // would be found at every position, so it counts as no mark at all.
    const qsizetype open = (pl == 0 || start > text.size())
                               ? -1
                               : text.indexOf(prefixSuffix, std::max<qsizetype>(start, 1) - 1);
    if (open < 0) {
        // Zero says that no mark is left. When only the closing mark is missing, valueStart keeps
        // its initial value, which analyzePlaceholders tells apart as negative.
        match.valueStart = 0;
        return match;
    }
    match.markStart = open + 1;
    // The closing search starts right behind the opening mark: the marks never share characters.
    const qsizetype close = text.indexOf(prefixSuffix, open + pl);
    if (close < 0)
        return match;
    // In "a%N%b" with the mark "%", open is 1 and close is 3, so markStart is 2, valueStart 3,
    // nextFrom 4 and the name "N".
    match.valueStart = open + pl + 1;
    match.nextFrom = close + 1;
    match.name = text.mid(open + pl, close - open - pl);
    return match;
}

qsizetype fieldIndexOf(const QString& name, const QStringList& list) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (equalsIgnoringAsciiCase(list.at(i), name))
            return i;
    return -1;
}

std::size_t FieldLookup::FoldedHash::operator()(QStringView text) const noexcept {
    // Has to fold case just as FoldedEqual does: names that are equal there must have the same
    // hash, or the map would not find them.
    std::uint64_t h = 1469598103934665603u; // FNV-1a
    for (QChar c : text)
        h = (h ^ asciiUpper(c.unicode())) * 1099511628211u;
    // Brings the high bits down into the low ones, which would otherwise be all that is left where
    // size_t has 32 bits.
    return std::size_t(h ^ (h >> 29));
}

bool FieldLookup::FoldedEqual::operator()(QStringView a, QStringView b) const noexcept {
    return equalsIgnoringAsciiCase(a, b);
}

// The keys are views into the strings of m_names, so that list must not change while the map is in
// use.
FieldLookup::FieldLookup(const QStringList& list) : m_names(list) {
    m_first.reserve(std::size_t(m_names.size()));
    for (qsizetype i = 0; i < m_names.size(); ++i)
        m_first.emplace(QStringView(m_names.at(i)), i); // the first of equal names stays
}

qsizetype FieldLookup::indexOf(QStringView name) const {
    const auto it = m_first.find(name);
    return it == m_first.end() ? -1 : it->second;
}

namespace {

/** The column of a field written NAME or #N; -1 for none. */
qsizetype columnOf(QStringView ref, const FieldLookup& fields, qsizetype fieldCount) {
    // A header name goes first, so a field really called "#2" wins over the second column.
    const qsizetype index = fieldCount > 0 ? fields.indexOf(ref) : -1;
    if (index >= 0)
        return index;
    // Column numbers begin at 1 and have no leading zero, so "#0" and "#01" name nothing.
    if (ref.size() < 2 || ref[0] != u'#' || ref[1] == u'0')
        return -1;
    static const char* const computed[ComputedCount] = {"#record", "#group", "#now"};
    // The place in the table is the offset from ComputedColumn: "#group" gives ComputedColumn + 1.
    // The order of the table is therefore part of its meaning.
    for (int k = 0; k < ComputedCount; ++k)
        if (ref.compare(QLatin1String(computed[k]), Qt::CaseInsensitive) == 0)
            return ComputedColumn + k;
    qsizetype n = 0;
    for (QChar c : ref.mid(1)) {
        // Checked before each multiplication, so a long run of digits is refused while n still
        // fits a 64-bit qsizetype.
        if (c < u'0' || c > u'9' || n > (qsizetype(1) << 30))
            return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    // "#3" is column 2. With a header of two fields it is refused; without a header, any number is
    // accepted.
    return fieldCount == 0 || n <= fieldCount ? n - 1 : -1;
}

} // namespace

std::optional<PlaceholderForm> readPlaceholder(const QString& name, const FieldLookup& fields,
                                               qsizetype fieldCount, TemplateError::Kind* fault) {
    using Fault = TemplateError::Kind;
    const auto failed = [fault](Fault why) {
        if (fault)
            *fault = why;
        return std::nullopt;
    };
    // Set before anything is read, even if the reading then succeeds, so callers go by the
    // returned optional and not by `fault`.
    if (fault)
        *fault = Fault::NotAvailable;
    PlaceholderForm form;
    form.field = name;
    // The whole name is tried first, so a header field called "A|B" or "?A" is that field and not
    // a filter or a condition.
    form.column = fieldCount > 0 ? fields.indexOf(name) : -1;
    if (form.column >= 0)
        return form; // a field of the header keeps its name, whatever it holds
    const QChar first = name.isEmpty() ? QChar() : name[0];
    if (first == u'?' || first == u'!' || first == u'/' || first == u':') {
        using Kind = PlaceholderForm::Kind;
        form.kind = first == u'?'   ? Kind::IfFilled
                    : first == u'!' ? Kind::IfEmpty
                    : first == u':' ? Kind::Else
                                    : Kind::Close;
        form.field = name.mid(1);
        form.column = columnOf(form.field, fields, fieldCount);
        if (form.column >= 0)
            return form; // ?NAME with NAME a field, whatever NAME holds
        // These marks name only their field; a condition or filter behind it is not read.
        if (form.kind == Kind::Else || form.kind == Kind::Close)
            return failed(Fault::NotAvailable);
        // A comparison, or a test of the filtered value.
        ConditionFault why = ConditionFault::None;
        const QStringView field = splitCondition(QStringView(name).sliced(1), form.condition, why);
        form.field = field.toString();
        form.column = columnOf(field, fields, fieldCount);
        // Checked before the condition's own fault, so with both wrong the message is about the
        // field.
        if (form.column < 0)
            return failed(Fault::NotAvailable);
        switch (why) {
        case ConditionFault::None:
            return form;
        case ConditionFault::BadFilter:
            return failed(Fault::BadFilter);
        case ConditionFault::UnknownOperator:
            return failed(Fault::UnknownOperator);
        case ConditionFault::BadList:
            return failed(Fault::BadList);
        }
        return failed(Fault::NotAvailable);
    }
    // Only the first "|" parts the field from its filters; parseFilters gets all the rest.
    const qsizetype bar = name.indexOf(u'|');
    form.field = bar < 0 ? name : name.left(bar);
    form.column = columnOf(form.field, fields, fieldCount);
    if (form.column < 0)
        return failed(Fault::NotAvailable);
    if (bar >= 0) {
        QString badName;
        std::optional<ValueChain> filters =
            parseFilters(QStringView(name).mid(bar + 1), form.raw, badName);
        if (!filters)
            return failed(Fault::BadFilter);
        form.filters = std::move(*filters);
    }
    return form;
}

QString closestName(QStringView written, const QStringList& names) {
    const auto fold = [](QChar c) {
        return c >= u'a' && c <= u'z' ? QChar(c.unicode() - u'a' + u'A') : c;
    };
    // Levenshtein distance, one row at a time.
    const qsizetype n = written.size();
    // Sized by the written name alone, so the one row serves every candidate. Entry j is the
    // distance from the part of the candidate read so far to the first j written characters.
    std::vector<qsizetype> row(std::size_t(n + 1));
    // Stays empty when nothing is close enough. A name of six characters starts with a bound of 3,
    // so two slips are still accepted.
    QString best;
    // What still reads as a slip: one character in three, and none in a name of one or two.
    qsizetype bestDistance = n < 3 ? 0 : std::max<qsizetype>(1, n / 3) + 1;
    for (const QString& name : names) {
        // The distance is at least the difference in length, so such a name cannot do better. With
        // a bound of 0, for one or two characters, this skips every name.
        if (name.isEmpty() || std::abs(name.size() - n) >= bestDistance)
            continue;
        for (qsizetype j = 0; j <= n; ++j)
            row[std::size_t(j)] = j;
        for (qsizetype i = 1; i <= name.size(); ++i) {
            // Holds the entry up and to the left, from the row before. It is saved because the row
            // is overwritten in place.
            qsizetype diagonal = row[0];
            row[0] = i;
            for (qsizetype j = 1; j <= n; ++j) {
                const qsizetype above = row[std::size_t(j)];
                const bool same = fold(name[i - 1]) == fold(written[j - 1]);
                row[std::size_t(j)] =
                    std::min({above + 1, row[std::size_t(j - 1)] + 1, diagonal + (same ? 0 : 1)});
                diagonal = above;
            }
        }
        // Only a smaller distance replaces the best, so of equally close names the first in the
        // list is kept.
        if (row[std::size_t(n)] < bestDistance) {
            bestDistance = row[std::size_t(n)];
            best = name;
        }
    }
    return best;
}

void addNameHints(TemplateError& error, const QStringList& fieldNames) {
    QStringView name = error.name;
    if (error.kind == TemplateError::Kind::BadFilter) {
        // The first name after the field's "|" that is no filter's.
        QStringList filters;
        for (const FilterRow& row : filterRows())
            filters << QString::fromLatin1(row.name);
        const qsizetype bar = name.indexOf(u'|');
        if (bar < 0)
            return;
        for (QStringView part : name.sliced(bar + 1).split(u'|')) {
            qsizetype end = 0; // the name, before its arguments or a condition's operator
            while (end < part.size() && !QStringView(u"(=!<>~ ").contains(part[end]))
                ++end;
            const QStringView filter = part.first(end);
            // This test minds case but closestName does not, so a filter written in the wrong case
            // is offered its right spelling.
            if (!filter.isEmpty() && !filters.contains(filter)) {
                error.closest = closestName(filter, filters);
                return;
            }
        }
        return;
    }
    if (error.kind != TemplateError::Kind::NotAvailable)
        return;
    if (!name.isEmpty() && QStringView(u"?!/:").contains(name[0]))
        name = name.sliced(1);
    qsizetype end = 0;
    while (end < name.size() && !QStringView(u"|=!<>~ ").contains(name[end]))
        ++end;
    QStringList names = fieldNames;
    // The computed names may be suggested too, but error.fields lists the header's alone.
    names << QStringLiteral("#record") << QStringLiteral("#group") << QStringLiteral("#now");
    error.closest = closestName(name.first(end), names);
    error.fields = fieldNames;
}

void analyzePlaceholders(const QString& text, const QString& prefixSuffix,
                         const QStringList& fieldNames, QStringList& templateFields) {
    // The list is filled as marks are read, so after an exception it holds only the names before
    // the fault.
    templateFields.clear();
    const FieldLookup fields(fieldNames);
    struct Open {
        qsizetype column;
        QString name;
        // Where the opening mark stands, counted from 0, so that a piece left open is reported
        // there and not at the end of the text.
        qsizetype at;
        bool hasElse = false;
    };
    std::vector<Open> open; // the conditional pieces not closed yet, innermost last
    qsizetype scan = 1;
    for (;;) {
        const PlaceholderMatch m = nextPlaceholder(text, scan, prefixSuffix);
        if (m.valueStart < 0)
            throw TemplateError(TemplateError::Kind::NotTerminated, prefixSuffix,
                                text.mid(scan - 1, MaxContext), QString(), m.markStart - 1);
        if (m.valueStart == 0)
            break;
        // nextFrom is where the closing mark begins; its length is added so that it is not read
        // again as an opening one.
        scan = m.nextFrom + prefixSuffix.size();
        // Two marks with nothing between them name no field and are not listed.
        if (m.name.isEmpty())
            continue;
        const qsizetype at = m.markStart - 1;
        const auto fault = [&](TemplateError::Kind kind, const QString& name, qsizetype where,
                               const QString& detail = QString()) {
            return TemplateError(kind, prefixSuffix, detail, name, where);
        };
        TemplateError::Kind why = TemplateError::Kind::NotAvailable;
        const std::optional<PlaceholderForm> form =
            readPlaceholder(m.name, fields, fieldNames.size(), &why);
        if (!form) {
            TemplateError error = fault(why, m.name, at);
            addNameHints(error, fieldNames);
            throw error;
        }
        // The open piece of the mark's field, which must be the innermost.
        const auto innermostOfField = [&]() -> Open& {
            // Pieces are matched by column and not by spelling, so one opened by name can be
            // closed by "#N" for the same column.
            auto it = std::find_if(open.rbegin(), open.rend(),
                                   [&](const Open& o) { return o.column == form->column; });
            if (it == open.rend())
                throw fault(form->kind == PlaceholderForm::Kind::Else
                                ? TemplateError::Kind::MisplacedElse
                                : TemplateError::Kind::PieceCrossed,
                            m.name, at);
            // The message names the inner piece and its own place, since that is the one lacking
            // its close.
            if (it != open.rbegin()) // a piece inside it is still open
                throw fault(TemplateError::Kind::PieceNotClosed, open.back().name, open.back().at);
            return open.back();
        };
        switch (form->kind) {
        case PlaceholderForm::Kind::IfFilled:
        case PlaceholderForm::Kind::IfEmpty: {
            // Compiles the expression only to check it, so a bad one is reported before any record
            // is read. Other conditions have no fault here.
            const QString wrong = PieceTest(form->condition).fault();
            if (!wrong.isEmpty())
                throw fault(TemplateError::Kind::BadExpression, m.name, at, wrong);
            open.push_back({form->column, m.name, at});
            break;
        }
        case PlaceholderForm::Kind::Else: {
            Open& piece = innermostOfField();
            if (piece.hasElse)
                throw fault(TemplateError::Kind::MisplacedElse, m.name, at);
            piece.hasElse = true;
            break;
        }
        case PlaceholderForm::Kind::Close:
            // Called for its checks: it throws unless the piece of this field is the innermost, so
            // the pop below removes the right one.
            innermostOfField();
            open.pop_back();
            break;
        case PlaceholderForm::Kind::Value:
            break;
        }
        // Names go in as written, with sign, condition and filters, and once for each time they
        // occur.
        templateFields.append(m.name);
    }
    if (!open.empty())
        throw TemplateError(TemplateError::Kind::PieceNotClosed, prefixSuffix, QString(),
                            open.back().name, open.back().at);
}

QString templateText(const QStringList& editorLines) {
    QString text = editorLines.join(QLatin1String("\r\n"));
    // Only one line end is removed: the lines "a" and "" give "a", while "a", "" and "" give "a"
    // with one CR LF.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text;
}
