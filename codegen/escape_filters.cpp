// SPDX-License-Identifier: MIT
#include "codegen/escape_filters.h"

#include "codegen/replace_filter.h"

namespace valuefilters {

QStringView htmlText(const ValueStep&, QStringView value, QString& out) {
    return madeInto(escapeValue(value, ValueEscape::Html), out);
}

// Counts with the same ValueEscape as htmlText, so a change of one has to be made in the other.
qsizetype htmlUnits(const ValueStep&, QStringView value) {
    return escapedSize(value, ValueEscape::Html);
}

// The quote is swapped after the escaping: put in before it, the & of &apos; would itself be
// escaped.
QStringView xmlText(const ValueStep&, QStringView value, QString& out) {
    return madeInto(replaced(escapeValue(value, ValueEscape::Html), u"&#39;", u"&apos;"), out);
}

// The last argument makes the count fit xmlText: a single quote takes the 6 characters of &apos;
// there, not the 5 of &#39;.
qsizetype xmlUnits(const ValueStep&, QStringView value) {
    return escapedSize(value, ValueEscape::Html, true);
}

QStringView jsonText(const ValueStep&, QStringView value, QString& out) {
    return madeInto(escapeValue(value, ValueEscape::Json), out);
}

qsizetype jsonUnits(const ValueStep&, QStringView value) {
    return escapedSize(value, ValueEscape::Json);
}

QStringView cText(const ValueStep&, QStringView value, QString& out) {
    return madeInto(escapeValue(value, ValueEscape::C), out);
}

qsizetype cUnits(const ValueStep&, QStringView value) {
    return escapedSize(value, ValueEscape::C);
}

} // namespace valuefilters
