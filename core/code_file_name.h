// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringView>

/**
 * Whether code made from `text` (a template, after any text that comes before it) reads as SQL:
 * its first word, past blanks and SQL comments, starts a statement (INSERT, UPDATE, SELECT...).
 */
bool looksLikeSql(QStringView text);

/**
 * The file to offer for the code made from `recordsFile`: its name with ".sql" or ".txt" in
 * place of its extension, in `folder` (the records' own folder when empty). Never the records
 * file itself: "data.sql" gives "data-code.sql".
 */
QString codeFileFor(const QString& recordsFile, const QString& folder, bool sql);
