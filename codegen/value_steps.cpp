// SPDX-License-Identifier: MIT
#include "codegen/value_steps.h"

#include "codegen/message_texts.h"
#include "core/message_format.h"
#include "core/utf16_scan.h"

#include <algorithm>

namespace {

/** `value` with each single quote doubled, into `out` (which keeps its capacity). */
void doubleQuotesInto(QStringView value, QString& out) {
    // The size has to be exact, since the loop writes through a bare pointer with no bounds check:
    // "it's" has 4 units and one quote, so `out` gets 5. `value` must not be a view of `out`,
    // which is resized before it is read.
    out.resize(value.size() + value.count(QLatin1Char('\'')));
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (QChar c : value) {
        *dst++ = c.unicode();
        if (c == QLatin1Char('\''))
            *dst++ = u'\'';
    }
}

} // namespace

namespace {
QString valueFilterMessage(ValueFilterError::Kind kind, const QString& text, qint64 line,
                           const QString& field, const QString& value, const QString& format) {
    if (kind == ValueFilterError::Kind::Date)
        return formatMessage(text.isEmpty() ? QString::fromUtf8(MessageText::DateNotInFormat)
                                            : text,
                             {line, field, value, format});
    if (kind == ValueFilterError::Kind::Type)
        return formatMessage(text.isEmpty() ? QString::fromUtf8(MessageText::NotOfType) : text,
                             {line, field, value, format});
    if (kind == ValueFilterError::Kind::Lookup)
        return formatMessage(text.isEmpty() ? QString::fromUtf8(MessageText::NotALookupKey) : text,
                             {line, field, value, format});
    // Number is the kind left over. Its message gets three arguments, without the format.
    return formatMessage(text.isEmpty() ? QString::fromUtf8(MessageText::NotANumber) : text,
                         {line, field, value});
}
} // namespace

// The base class is initialised before the members, so the message is built from the parameters
// before they are moved from.
ValueFilterError::ValueFilterError(Kind kind, QString value, QString format, QString field,
                                   qint64 line, const QString& text)
    : AppError(valueFilterMessage(kind, text, line, field, value, format)), kind(kind),
      value(std::move(value)), format(std::move(format)), field(std::move(field)), line(line) {}

ValueFilterError ValueFilterError::at(const QString& atField, qint64 atLine) const {
    // The message is made anew with the default text, so wording from an earlier worded() is lost.
    // worded() keeps field and line, so it goes after at().
    return ValueFilterError(kind, value, format, atField, atLine);
}

ValueFilterError ValueFilterError::worded(const QString& dateText, const QString& numberText,
                                          const QString& lookupText,
                                          const QString& typeText) const {
    // An empty text for the error's kind falls back to the default message.
    return ValueFilterError(kind, value, format, field, line,
                            kind == Kind::Date     ? dateText
                            : kind == Kind::Number ? numberText
                            : kind == Kind::Type   ? typeText
                                                   : lookupText);
}

std::optional<ValueChain> parseFilters(QStringView spec, bool& raw, QString& fault) {
    ValueChain chain;
    raw = false;
    qsizetype i = 0;
    const qsizetype n = spec.size();
    for (;;) {
        const qsizetype nameFrom = i;
        while (i < n && spec[i] != u'|' && spec[i] != u'(')
            ++i;
        const QString name = spec.mid(nameFrom, i - nameFrom).toString();
        QStringList args;
        bool hasArgs = false;
        if (i < n && spec[i] == u'(') {
            hasArgs = true;
            ++i;
            QString arg;
            bool closed = false;
            while (i < n) {
                const QChar c = spec[i++];
                // An escaped character skips the tests below, so `(a\,b,c)` gives "a,b" and "c". A
                // backslash that ends the spec is taken as itself, and the missing ")" then fails
                // the parse.
                if (c == u'\\' && i < n) {
                    arg += spec[i++];
                } else if (c == u',') {
                    args.append(arg);
                    arg.clear();
                } else if (c == u')') {
                    // Runs for "()" too, which therefore yields one empty argument, not none.
                    args.append(arg);
                    closed = true;
                    break;
                } else {
                    arg += c;
                }
            }
            if (!closed || (i < n && spec[i] != u'|')) {
                fault = name;
                return std::nullopt;
            }
        }
        // Set before the checks, so that each failure below reports this filter; cleared once the
        // whole spec has passed.
        fault = name;
        const auto rows = filterRows();
        const auto found = std::find_if(rows.begin(), rows.end(), [&name](const FilterRow& row) {
            return name == QLatin1String(row.name);
        });
        if (found == rows.end())
            return std::nullopt;
        ValueStep step{found->kind.value_or(StepKind::DoubleQuotes)}; // raw's is not kept
        if (found->number) {
            bool ok = false;
            step.count = args.size() == 1 ? args[0].trimmed().toLongLong(&ok) : 0;
            // `ok` stays false unless there is exactly one argument. 0 passes, and the upper limit
            // is 1048576.
            if (!ok || step.count < 0 || step.count > (1 << 20))
                return std::nullopt;
        } else if (found->optionalText && !hasArgs) {
            step.args = QStringList{QString()};
        } else if (found->texts == 0 ? hasArgs
                                     : args.size() < found->texts - found->leftOut ||
                                           args.size() > found->texts) {
            // A filter without texts refuses even "()". Others take from texts - leftOut up to
            // texts arguments: with 3 and 1, two or three.
            return std::nullopt;
        } else {
            step.args = args;
        }
        if (found->accepts && !found->accepts(step))
            return std::nullopt;
        // Runs only after `accepts` has agreed, so it may rely on valid arguments.
        if (found->prepare)
            found->prepare(step);
        if (found->kind)
            chain.push_back(step);
        else
            raw = true; // raw puts no step in: it takes the run's steps out
        if (i >= n)
            break;
        // After a trailing "|" the loop runs once more and looks up an empty name.
        ++i; // the "|"
    }
    fault.clear();
    return chain;
}

ByteRule byteRuleOf(StepKind kind) {
    switch (kind) {
    case StepKind::DoubleQuotes:
    case StepKind::Escape:
        return ByteRule::EachAscii;
    case StepKind::EmptyAsNull:
        return ByteRule::EmptyValue;
    case StepKind::NullText:
        return ByteRule::WholeValue;
    default:
        // Filters land here, as would a new kind without a case. EachAscii suits only a step that
        // rewrites a character without looking at its neighbours.
        return ByteRule::WholeValue;
    }
}

// The result may point into `value` or `out`, so it lasts only as long as they stay unchanged. To
// feed it to a next step, give that step a different `out`.
QStringView applyStep(const ValueStep& step, QStringView value, QString& out) {
    switch (step.kind) {
    case StepKind::DoubleQuotes:
        // A value without quotes is returned as it came, with no copy and `out` untouched.
        if (utf16scan::find(value.utf16(), value.size(), u'\'') < 0)
            return value;
        doubleQuotesInto(value, out);
        return out;
    case StepKind::Escape:
        if (!needsEscape(value, step.escape))
            return value;
        out = escapeValue(value, step.escape);
        return out;
    case StepKind::EmptyAsNull:
        return value.isEmpty() ? QStringView(NullValueText) : value;
    case StepKind::NullText:
        return value == step.args.value(0) ? QStringView(NullValueText) : value;
    default:
        // filterRowOf() is null for the run's own steps, so each of those needs its own case
        // above.
        return filterRowOf(step.kind)->text(step, value, out);
    }
}
