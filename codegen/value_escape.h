// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

/** How values are escaped for the language of the generated code, after the quote doubling. */
enum class ValueEscape {
    None, // nothing more
    Html, // HTML / XML text and attribute values
    Json, // the inside of a JSON string
    C,    // the inside of a C, C++, Java or C# string or character literal
};

/** The text an empty value becomes when empty values are written as NULL. */
inline const QString NullValueText = QStringLiteral("NULL");

/** Whether `value` holds a character that `mode` escapes. */
bool needsEscape(QStringView value, ValueEscape mode);

/**
 * `value` escaped for `mode`:
 * - Html: & < > " ' as &amp; &lt; &gt; &quot; &#39;
 * - Json: " and \ with a backslash; \n \r \t; every other control character as \u00XX
 * - C: \ " ' with a backslash; \n \r \t \b \f; every other control character and DEL as \u00XX
 * Every other character, letters beyond ASCII included, stays as it is.
 */
QString escapeValue(QStringView value, ValueEscape mode);

/**
 * The size of escapeValue(value, mode) in UTF-16 code units, counted without making it; `xml`:
 * with the filter xml's &apos; for a single quote.
 */
qsizetype escapedSize(QStringView value, ValueEscape mode, bool xml = false);

/** The modes' command-line names in the order of the window's items ("none", "html", ...). */
QStringList valueEscapeNames();
/** The command-line name of `mode`. */
QString valueEscapeName(ValueEscape mode);
/** The mode for a command-line name (one of valueEscapeNames); nothing for another name. */
std::optional<ValueEscape> valueEscapeNamed(QStringView name);
/** The mode for the window's item index; nothing for an index outside the list. */
std::optional<ValueEscape> valueEscapeAt(int index);
