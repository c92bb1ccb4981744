// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

/**
 * Cuts one CSV line into fields with the separator `sep`. A field is the text up to the next
 * separator; a field that starts with a double quote runs up to the next quote directly followed
 * by the separator and loses its first and last character. No unescaping, no trimming.
 * `fields` is emptied first and always holds at least one field afterwards.
 */
void splitCsvLine(const QString& line, QStringList& fields, QChar sep);

/** The same cut as splitCsvLine, as views into `line` (for the hot path of a run). */
void splitCsvLineViews(QStringView line, std::vector<QStringView>& fields, QChar sep);

/** The same cut of a UTF-8 line with an ASCII `sep`. */
void splitCsvLineBytes(QByteArrayView line, std::vector<QByteArrayView>& fields, char sep);
