// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/code_writer.h"
#include "codegen/column_profile.h"
#include "codegen/record_expander.h"
#include "codegen/record_where.h"
#include "core/editor_lines.h"
#include "core/text_file.h"
#include "csv/record_cursor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

/**
 * Turns one record into UTF-8 code, on the run's thread or a worker (one each). A record mostly
 * takes the expander's byte path; one it leaves (or every record, for a separator beyond ASCII) is
 * decoded and expanded as text.
 */
class RecordCoder {
public:
    /**
     * `savedBreaks`: lone line breaks become CR LF here; else they stay for the grouper.
     * `textOnly`: every record takes the text route (RunTuning::textOnly).
     */
    RecordCoder(RecordExpander& expander, QChar separator, bool standard, bool savedBreaks,
                bool textOnly);

    /** The records to take; none: all of them. The coder does not own it. */
    void setWhere(RecordWhere* where) { m_where = where && where->active() ? where : nullptr; }
    /** Whether the whole record `record` is taken; it is cut for a look at its value. */
    bool takes(QByteArrayView record, qint64 line);
    /** The same for a record that comes as its values. */
    bool takesValues(const std::vector<QByteArrayView>& values, qint64 line) {
        return !m_where || m_where->takes(values, line);
    }

    /** Adds the values of the whole record `record` to `columns`, a column each (`shapes`). */
    void profile(QByteArrayView record, qint64 line, std::vector<ColumnStats>& columns,
                 const std::vector<ColumnShape>& shapes);
    /** The same for a record that comes as its values. */
    static void profileValues(const std::vector<QByteArrayView>& values,
                              std::vector<ColumnStats>& columns,
                              const std::vector<ColumnShape>& shapes);

    /** The values of the whole record `record` as text. */
    QStringList textValues(QByteArrayView record, qint64 line);
    /** Its value of column `column` as text; empty when it has none. */
    QString textValue(QByteArrayView record, qint64 line, qsizetype column);

    /**
     * The code of the whole record `record` (as RecordCursor::bytes gives it) after the code in
     * `out`. Returns whether the code may hold a lone CR or LF (only without savedBreaks).
     */
    bool code(QByteArrayView record, qint64 line, bool spans, Utf8CodeOut& out);

    /** As code, for a big record over several lines that comes cut (an ASCII separator). */
    bool codeValues(const std::vector<QByteArrayView>& values, qint64 line, Utf8CodeOut& out);

private:
    /** The whole record as text. */
    bool codeAsText(QByteArrayView utf8, qint64 line, bool spans, Utf8CodeOut& out);

    /** Standard values cut as bytes, expanded as text; `oneLine`: the record's line, if one. */
    bool codeValuesAsText(const std::vector<QByteArrayView>& values, QByteArrayView oneLine,
                          qint64 line, Utf8CodeOut& out);

    /**
     * The text a record is expanded into: only whether the code so far ends with a line break
     * matters to appendOutputLine, and an empty text stands for one that does.
     */
    QString& startText(const Utf8CodeOut& out);
    bool endText(Utf8CodeOut& out);

    RecordExpander& m_expander;
    RecordWhere* m_where = nullptr;
    RecordCutter m_cutter;
    bool m_standard;
    bool m_savedBreaks;
    bool m_textOnly;
    QByteArray m_converted;
    QByteArray m_profileBytes;
    QString m_text;
    qsizetype m_seed = 0;
    std::vector<QString> m_texts;
    std::vector<QStringView> m_views;
};
