// SPDX-License-Identifier: MIT
#include "codegen/field_loops.h"

#include "codegen/placeholders.h"
#include "codegen/upper_search.h"
#include "codegen/value_chains.h"
#include "codegen/value_steps.h"
#include "core/app_error.h"

#include <algorithm>

namespace {

using Fault = TemplateError::Kind;
// The most characters of the template that a NotTerminated error quotes, from the opening mark on.
constexpr qsizetype MaxContext = 255;

// A placeholder found in the template. Both offsets are 0-based and include the marks, so [at,
// end) is the text that a loop replaces or copies.
struct MarkAt {
    qsizetype at;  // the opening mark's first character
    qsizetype end; // behind the closing mark
    QString name;
};

bool opensLoop(QStringView name) {
    return name == u"*" || name.startsWith(u"*|");
}

bool closesLoop(QStringView name) {
    return name == u"/*";
}

bool blank(QChar c) {
    return c == u' ' || c == u'\t';
}

/** The length of the line break at `at` of `text`: 2 for CR LF, 1 for CR or LF, else 0. */
qsizetype lineBreakAt(QStringView text, qsizetype at) {
    if (at >= text.size())
        return 0;
    // CR LF counts as one break, so that removing or moving a line break does not leave half of it
    // behind.
    if (text[at] == u'\r')
        return at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
    return text[at] == u'\n' ? 1 : 0;
}

/** Where the line holding `at` starts. */
qsizetype lineStartOf(QStringView text, qsizetype at) {
    qsizetype p = at;
    while (p > 0 && text[p - 1] != u'\r' && text[p - 1] != u'\n')
        --p;
    return p;
}

// True for an empty text too: a mark at the very start of its line has nothing before it.
bool onlyBlanks(QStringView text) {
    return std::all_of(text.begin(), text.end(), blank);
}

/** A field of a loop's list: NAME or #N; -1 for none. */
qsizetype listedColumn(const QString& ref, const FieldLookup& fields, qsizetype count) {
    // A field's own name goes first, so a header field called "#2" is found by that name and not
    // taken for the second column.
    const qsizetype index = fields.indexOf(ref);
    if (index >= 0)
        return index;
    if (ref.size() < 2 || ref[0] != u'#' || ref[1] == u'0')
        return -1;
    bool ok = false;
    const qsizetype n = ref.mid(1).toLongLong(&ok);
    // toLongLong also reads a sign, so "#+2" passes ok and fails here. With 3 fields "#3" gives
    // index 2, while "#4", "#0" and "#03" give -1.
    const bool digits =
        std::all_of(ref.begin() + 1, ref.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return ok && digits && n <= count ? n - 1 : -1;
}

// The columns in the order of the repeats, as 0-based indexes; one listed twice in only() is
// repeated twice.
struct LoopSpec {
    std::vector<qsizetype> columns;
    QString separator;
};

/**
 * The fields and separator of an opening mark: "*", then "|except(A,#2)", "|only(C,A)" and
 * "|sep(TEXT)" in any order. A list's items are trimmed; a backslash takes the next character
 * as it is (a separator keeps its commas and blanks).
 */
LoopSpec readLoop(const MarkAt& mark, const FieldLookup& fields, const QStringList& fieldNames,
                  const QString& ps) {
    const qsizetype count = fieldNames.size();
    const auto fault = [&](Fault kind, const QString& name) {
        return TemplateError(kind, ps, QString(), name, mark.at);
    };
    // Checked before any option is read, so a loop without a header fails even when it lists no
    // field.
    if (count == 0) // no header: no names to go over
        throw fault(Fault::LoopNoHeader, mark.name);
    std::vector<qsizetype> only;
    bool hasOnly = false;
    std::vector<char> except(std::size_t(count), 0);
    LoopSpec spec;
    const QString& name = mark.name;
    qsizetype i = 1;
    while (i < name.size()) {
        // What stands here is a "|": opensLoop lets nothing else follow the "*", and the check
        // behind each option's ")" lets nothing else follow that.
        ++i; // the "|"
        const qsizetype from = i;
        while (i < name.size() && name[i] != u'(' && name[i] != u'|')
            ++i;
        const QString option = name.mid(from, i - from);
        if (i >= name.size() || name[i] != u'(')
            throw fault(Fault::BadFilter, name);
        ++i;
        // A name that is no known option is read as a list too and refused after its ")", so that
        // an unclosed one is reported as such first.
        const bool list = option != QLatin1String("sep");
        QStringList args;
        QString arg;
        bool closed = false;
        while (i < name.size()) {
            const QChar c = name[i++];
            // The escaped character skips the tests below, so sep(\)) gives ")". A "|" within the
            // parentheses needs no backslash, because it is looked for outside them.
            if (c == u'\\' && i < name.size()) {
                arg += name[i++];
            } else if (c == u')') {
                closed = true;
                break;
            } else if (c == u',' && list) {
                args.append(arg.trimmed());
                arg.clear();
            } else {
                arg += c;
            }
        }
        // Adds the last item, which no comma ends. args thus has at least one entry, even for
        // sep(), and args.front() below exists.
        args.append(list ? arg.trimmed() : arg);
        if (!closed || (i < name.size() && name[i] != u'|'))
            throw fault(Fault::BadFilter, name);
        if (option == QLatin1String("sep")) {
            spec.separator = args.front();
            continue;
        }
        if (option != QLatin1String("except") && option != QLatin1String("only")) {
            TemplateError error = fault(Fault::BadFilter, name);
            error.closest = closestName(
                option, {QStringLiteral("except"), QStringLiteral("only"), QStringLiteral("sep")});
            throw error;
        }
        for (const QString& ref : args) {
            if (ref.isEmpty())
                continue; // except() and a comma at the end name nothing
            const qsizetype column = listedColumn(ref, fields, count);
            if (column < 0) {
                TemplateError error = fault(Fault::NotAvailable, ref);
                addNameHints(error, fieldNames);
                throw error;
            }
            if (option == QLatin1String("only"))
                only.push_back(column);
            else
                except[std::size_t(column)] = 1;
        }
        // Set even when only() names no field: the loop then has no columns, and its body is
        // written zero times instead of for the whole header.
        hasOnly = hasOnly || option == QLatin1String("only");
    }
    if (!hasOnly)
        for (qsizetype c = 0; c < count; ++c)
            only.push_back(c);
    // except is applied last, so it wins wherever it stands in the mark. With the header A,B,C,
    // only(C,A) gives the columns 2 and 0, and except(A) beside it leaves 2.
    for (qsizetype c : only)
        if (!except[std::size_t(c)])
            spec.columns.push_back(c);
    return spec;
}

/** What a mark inside a loop stands for. */
struct Item {
    enum class What { None, Name, Pos, Value } what = What::None;
    QString prefix; // ?, !, : or / before the item; empty for a value
    QString after;  // what follows the item: filters, a comparison
};

// Splits a mark's name into prefix, item and rest: "?.value=1" gives "?", Value and "=1". When no
// item is found, what stays None, though prefix may be set.
Item readItem(const QString& name) {
    Item item;
    qsizetype from = 0;
    if (!name.isEmpty() && QStringView(u"?!:/").contains(name[0])) {
        item.prefix = name.left(1);
        from = 1;
    }
    const QStringView rest = QStringView(name).sliced(from);
    const std::pair<const char16_t*, Item::What> words[] = {
        {u".name", Item::What::Name}, {u".pos", Item::What::Pos}, {u".value", Item::What::Value}};
    for (const auto& [word, what] : words) {
        const QStringView w(word);
        if (!rest.startsWith(w))
            continue;
        const QStringView after = rest.sliced(w.size());
        // The item must end here: ".names" or ".pos_1" is a longer word and not an item.
        if (!after.isEmpty() && (after[0].isLetterOrNumber() || after[0] == u'_'))
            continue;
        item.what = what;
        item.after = after.toString();
    }
    return item;
}

// One character of the mark is enough, even when the mark is longer, as it could complete a mark
// together with the text around it. Both sides are compared in upper case, so psUpper has to come
// in that way.
bool holdsMarkCharacter(const QString& text, const QString& psUpper) {
    const QString upper = upperCopy(text);
    return std::any_of(upper.begin(), upper.end(), [&](QChar c) { return psUpper.contains(c); });
}

} // namespace

// Sorts a name without knowing the header, so a field that is itself called ".name" is not told
// apart here. itemLength is written only when the result is Item.
LoopMark loopMarkOf(const QString& name, qsizetype& itemLength) {
    if (opensLoop(name) || closesLoop(name))
        return LoopMark::Loop;
    const Item item = readItem(name);
    if (item.what == Item::What::None)
        return LoopMark::None;
    if (!item.prefix.isEmpty())
        return item.what == Item::What::Value ? LoopMark::Piece : LoopMark::None;
    bool raw = false;
    QString fault;
    // What follows an item without a prefix must be a filter chain that parses; ".value=1" has no
    // prefix and is None.
    if (!item.after.isEmpty() && (!item.after.startsWith(u'|') ||
                                  !parseFilters(QStringView(item.after).sliced(1), raw, fault)))
        return LoopMark::None;
    // The length without the filters: ".value|md5" has 10 characters, of which 4 follow the item,
    // so 6.
    itemLength = name.size() - item.after.size();
    return LoopMark::Item;
}

qsizetype FieldLoops::originalAt(qsizetype at) const {
    // Finds the first origin that starts behind at; the one before it holds at. This needs origins
    // sorted by from, which expandFieldLoops gets by adding to the end of the text.
    auto it = std::upper_bound(origins.begin(), origins.end(), at,
                               [](qsizetype p, const Origin& o) { return p < o.from; });
    if (it == origins.begin())
        return at;
    --it;
    // Copied text keeps its distance from the start: with from 10 and original 40, position 13
    // goes back to 43. Written text has no such counterpart, so each place in it leads to its
    // mark.
    return it->copied ? it->original + (at - it->from) : it->original;
}

QString FieldLoops::originalName(qsizetype at, const QString& name) const {
    auto it = std::upper_bound(origins.begin(), origins.end(), at,
                               [](qsizetype p, const Origin& o) { return p < o.from; });
    if (it == origins.begin())
        return name;
    --it;
    // The name is swapped only at the exact start of a written text. Separators and tails have no
    // name, and there the given one stays.
    return !it->copied && it->from == at && !it->name.isEmpty() ? it->name : name;
}

// Works in two passes: the first gathers the marks and leaves with nothing when none is a loop's,
// the second copies the text between loops and writes each body once per column. Item marks become
// ordinary placeholders or plain text, so the result can be read like a template without loops.
std::optional<FieldLoops> expandFieldLoops(const QString& text, const QString& prefixSuffix,
                                           const QStringList& fieldNames) {
    if (prefixSuffix.isEmpty())
        return std::nullopt;
    const FieldLookup fields(fieldNames);
    const qsizetype count = fieldNames.size();
    // A header field goes before the loop syntax: with a field called "*", that mark is a
    // placeholder and opens no loop.
    const auto isField = [&](const QString& name) {
        return count > 0 && fields.indexOf(name) >= 0;
    };
    const QString& ps = prefixSuffix;
    const QString psUpper = upperCopy(ps);

    std::vector<MarkAt> marks;
    bool anyLoop = false;
    // nextPlaceholder counts from 1, as its results do, while marks and QString count from 0;
    // hence each "- 1" below.
    for (qsizetype scan = 1;;) {
        const PlaceholderMatch m = nextPlaceholder(text, scan, ps);
        if (m.valueStart < 0) {
            if (!anyLoop)
                return std::nullopt; // the template as it was reports it
            throw TemplateError(Fault::NotTerminated, ps, text.mid(scan - 1, MaxContext), QString(),
                                m.markStart - 1);
        }
        if (m.valueStart == 0)
            break;
        // The search goes on behind the closing mark, which could otherwise be taken for the next
        // opening one.
        scan = m.nextFrom + ps.size();
        // A mark with no name is not listed, so it stays in the text around it and is copied with
        // it.
        if (m.name.isEmpty())
            continue;
        marks.push_back({m.markStart - 1, scan - 1, m.name});
        anyLoop = anyLoop || ((opensLoop(m.name) || closesLoop(m.name)) && !isField(m.name));
    }
    if (!anyLoop)
        return std::nullopt;

    FieldLoops out;
    // Together with write, the one way text gets into out, so that each stretch has its origin.
    // Empty stretches add none, which keeps the starts in origins strictly growing.
    const auto copy = [&](qsizetype from, qsizetype to) {
        if (to <= from)
            return;
        out.origins.push_back({out.text.size(), from, true, QString()});
        out.text += QStringView(text).sliced(from, to - from);
    };
    const auto write = [&](const QString& written, qsizetype original, const QString& name) {
        if (written.isEmpty())
            return;
        out.origins.push_back({out.text.size(), original, false, name});
        out.text += written;
    };
    // A value in a loop is a placeholder of its field: by its name when that is a plain word,
    // else by its position, else by whatever reads back as that field.
    const auto valueMark = [&](qsizetype column, const MarkAt& mark, const Item& item) {
        const QString& name = fieldNames.at(column);
        const bool plain = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                   (c >= u'0' && c <= u'9') || c == u'_';
        });
        // The lookup must lead back to this very column: of two fields with the same name, the one
        // that indexOf does not return is written by its position.
        if (plain && fields.indexOf(name) == column && !holdsMarkCharacter(name, psUpper))
            return item.prefix + name + item.after;
        // The position counts from 1. It cannot be used when a header field is itself named like
        // it, as the name would be found first.
        const QString position = QStringLiteral("#") + QString::number(column + 1);
        if (fields.indexOf(position) < 0)
            return item.prefix + position + item.after;
        const QString written = item.prefix + name + item.after;
        // A name with other characters might be read as a prefix, a filter or a comparison, so it
        // is used only if the whole mark reads back as this column.
        const std::optional<PlaceholderForm> form = readPlaceholder(written, fields, count);
        if (form && form->column == column && !holdsMarkCharacter(name, psUpper))
            return written;
        throw TemplateError(Fault::NotAvailable, ps, QString(), mark.name, mark.at);
    };

    // The start of the template text not yet copied; each loop moves it behind its closing mark.
    qsizetype copyFrom = 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const MarkAt& open = marks[i];
        if (isField(open.name))
            continue;
        // Closing marks that belong to a loop are skipped with it below, so one met here has no
        // opening mark.
        if (closesLoop(open.name))
            throw TemplateError(Fault::PieceCrossed, ps, QString(), open.name, open.at);
        if (!opensLoop(open.name))
            continue;
        std::size_t j = i + 1;
        for (; j < marks.size(); ++j) {
            if (isField(marks[j].name))
                continue;
            if (opensLoop(marks[j].name))
                throw TemplateError(Fault::NestedLoop, ps, QString(), marks[j].name, marks[j].at);
            if (closesLoop(marks[j].name))
                break;
        }
        if (j == marks.size())
            throw TemplateError(Fault::PieceNotClosed, ps, QString(), open.name, open.at);
        const MarkAt& close = marks[j];
        const std::size_t first = i;
        i = j; // the loop's marks are done with here
        const LoopSpec spec = readLoop(open, fields, fieldNames, ps);

        // A line that holds only a loop's mark goes with its line break.
        const qsizetype openLine = lineStartOf(text, open.at);
        const qsizetype openBreak = lineBreakAt(text, open.end);
        const bool openAlone =
            onlyBlanks(QStringView(text).sliced(openLine, open.at - openLine)) && openBreak > 0;
        copy(copyFrom, openAlone ? openLine : open.at);
        // A bool counts as 0 or 1: the line break is skipped only when the opening mark is alone
        // on its line.
        const qsizetype bodyFrom = open.end + openBreak * openAlone;
        // With both marks on one line, the line starts before the opening mark; the maximum keeps
        // the closing part within the body.
        const qsizetype closeLine = std::max(lineStartOf(text, close.at), bodyFrom);
        const qsizetype closeBreak = lineBreakAt(text, close.end);
        // At the end of the text a closing mark may be alone without a line break, unlike an
        // opening one.
        bool closeAlone = onlyBlanks(QStringView(text).sliced(closeLine, close.at - closeLine)) &&
                          (closeBreak > 0 || close.end == text.size());
        // The body's last line break follows the last repeat; the separator goes before it.
        qsizetype coreTo = closeAlone ? closeLine : close.at;
        // closeLine lies behind bodyFrom only when a line break comes right before it, so the tail
        // is that break: 2 characters for CR LF, else 1.
        const qsizetype tailSize =
            closeAlone && coreTo > bodyFrom
                ? (coreTo - bodyFrom >= 2 && text[coreTo - 2] == u'\r' && text[coreTo - 1] == u'\n'
                       ? 2
                       : 1)
                : 0;
        coreTo -= tailSize;
        // The break then belongs to the last mark and cannot be cut off as the tail. The closing
        // mark is treated as not alone, and the body runs up to it.
        if (j > first + 1 && marks[j - 1].end > coreTo) { // a mark's name runs over that line break
            closeAlone = false;
            coreTo = close.at;
        }
        const QString tail =
            closeAlone ? text.mid(coreTo, closeLine - coreTo) : QString(); // empty or a break
        copyFrom = closeAlone ? close.end + closeBreak : close.end;

        // Repeats that a piece may leave empty get their separators when the pieces are known.
        bool pieces = false;
        for (std::size_t k = first + 1; k < j; ++k) {
            const QString& name = marks[k].name;
            pieces = pieces ||
                     (!isField(name) && !name.isEmpty() && QStringView(u"?!:/").contains(name[0]));
        }
        // The separator is refused, because the text is read for placeholders again and it would
        // start or end one.
        if (holdsMarkCharacter(spec.separator, psUpper))
            throw TemplateError(Fault::LoopText, ps, spec.separator, open.name, open.at);
        if (coreTo <= bodyFrom && !pieces)
            continue; // no text to repeat
        const QString separator = spec.separator + tail;
        // A Start is written only when there are repeats, as the End below is skipped without
        // them; the two have to stay in pairs.
        if (pieces && !spec.columns.empty())
            out.marks.push_back({FieldLoops::Mark::Kind::Start, out.text.size()});
        for (std::size_t r = 0; r < spec.columns.size(); ++r) {
            const qsizetype column = spec.columns[r];
            if (r > 0) {
                // Noted before the separator is written, so that the mark holds the offset where
                // it begins.
                if (pieces && !separator.isEmpty())
                    out.marks.push_back(
                        {FieldLoops::Mark::Kind::Separator, out.text.size(), separator.size()});
                write(separator, open.at, QString());
            }
            qsizetype from = bodyFrom;
            for (std::size_t k = first + 1; k < j; ++k) {
                const MarkAt& mark = marks[k];
                copy(from, mark.at);
                from = mark.end;
                // A field's name gives an empty Item, which the None case below copies unchanged,
                // even if it looks like ".name".
                const Item item = isField(mark.name) ? Item{} : readItem(mark.name);
                const bool plainItem =
                    item.prefix.isEmpty() && (item.after.isEmpty() || item.after.startsWith(u'|'));
                const bool test = item.prefix == u"?" || item.prefix == u"!";
                const bool elseOrClose = !item.prefix.isEmpty() && !test && item.after.isEmpty();
                // The item becomes the column's own placeholder with prefix and rest kept: for a
                // field B, "%.value|md5%" turns into "%B|md5%" and "%?.value=1%" into "%?B=1%".
                if (item.what == Item::What::Value && (plainItem || test || elseOrClose)) {
                    write(ps + valueMark(column, mark, item) + ps, mark.at, mark.name);
                    continue;
                }
                if (item.what == Item::What::None || item.what == Item::What::Value || !plainItem) {
                    copy(mark.at, mark.end); // read as the template reads it, errors and all
                    continue;
                }
                // A name or a position is known now: it goes in as text, filtered.
                QString value = item.what == Item::What::Name ? fieldNames.at(column)
                                                              : QString::number(column + 1);
                if (!item.after.isEmpty()) {
                    bool raw = false;
                    QString badName;
                    // sliced(1) drops the "|" that plainItem has made sure of.
                    const std::optional<ValueChain> chain =
                        parseFilters(QStringView(item.after).sliced(1), raw, badName);
                    const auto badFilter = [&] {
                        TemplateError error(Fault::BadFilter, ps, QString(), mark.name, mark.at);
                        addNameHints(error, fieldNames);
                        return error;
                    };
                    if (!chain)
                        throw badFilter();
                    std::array<QString, 2> buffers;
                    // The filters run here, once for each column, and not for each record.
                    // toString copies the result before value, which was the input, is overwritten
                    // and the buffers go out of scope.
                    try {
                        value = applyChain(*chain, value, buffers).toString();
                    } catch (const AppError&) {
                        throw badFilter();
                    }
                }
                // Tested after the filters, since they can bring in a mark character as well as
                // remove one.
                if (holdsMarkCharacter(value, psUpper))
                    throw TemplateError(Fault::LoopText, ps, value, mark.name, mark.at);
                write(value, mark.at, mark.name);
            }
            copy(from, coreTo);
            // Tested after every repeat, so a long list of fields stops early. The size is that of
            // the whole text so far, including what stands before this loop.
            if (out.text.size() > MaxLoopsText)
                throw TemplateError(Fault::LoopTooLarge, ps, QString(), open.name, open.at);
        }
        // Without columns the tail is left out too: nothing of the body remains, and the text goes
        // on at copyFrom.
        if (spec.columns.empty())
            continue;
        if (pieces && !tail.isEmpty())
            out.marks.push_back({FieldLoops::Mark::Kind::Tail, out.text.size(), tail.size()});
        write(tail, close.at, QString());
        if (pieces)
            out.marks.push_back({FieldLoops::Mark::Kind::End, out.text.size()});
    }
    // Adds what follows the last loop; placeholders outside loops reach the result unchanged this
    // way.
    copy(copyFrom, text.size());
    return out;
}

void analyzeTemplate(const QString& text, const QString& prefixSuffix,
                     const QStringList& fieldNames, QStringList& templateFields) {
    // Cleared before anything can throw, so a failed call does not leave the fields of an earlier
    // template.
    templateFields.clear();
    // Outside the try block on purpose of place: the errors thrown here already hold positions in
    // text and must not be mapped again.
    const std::optional<FieldLoops> loops = expandFieldLoops(text, prefixSuffix, fieldNames);
    if (!loops) {
        analyzePlaceholders(text, prefixSuffix, fieldNames, templateFields);
        return;
    }
    try {
        analyzePlaceholders(loops->text, prefixSuffix, fieldNames, templateFields);
    } catch (TemplateError& error) {
        // The fault as the template has it: its place and its mark as written there.
        if (error.at >= 0) {
            // The name goes first, as originalName needs the position in the expanded text, which
            // the next statement replaces.
            error.name = loops->originalName(error.at, error.name);
            error.at = loops->originalAt(error.at);
        }
        // Rethrows the same object, which was caught by reference, so the caller sees the changed
        // name and position.
        throw;
    }
}
