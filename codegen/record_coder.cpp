// SPDX-License-Identifier: MIT
#include "codegen/record_coder.h"

// Turns one record, given as raw bytes or as cut values, into UTF-8 code, and can also test, read
// or profile its values. Coding prefers a byte path, where the expander works on UTF-8 slices;
// when that is switched off or expandUtf8 returns false, the record is decoded, expanded as text
// between startText and endText, and appended to `out`. The coding methods return whether the code
// may hold a lone CR or LF. Cutter, conversion buffer and text buffers are reused from call to
// call, so one object serves one thread at a time.
RecordCoder::RecordCoder(RecordExpander& expander, QChar separator, bool standard, bool savedBreaks,
                         bool textOnly)
    : m_expander(expander), m_cutter(separator, standard), m_standard(standard),
      m_savedBreaks(savedBreaks), m_textOnly(textOnly) {}

bool RecordCoder::code(QByteArrayView record, qint64 line, bool spans, Utf8CodeOut& out) {
    const bool bytes = m_cutter.bytes() && !m_textOnly;
    // A one-line record's check for UTF-8 also tells the byte path about its line breaks.
    std::optional<Utf8Breaks> look;
    if (bytes && !spans)
        look = lookAtUtf8(record);
    // With `look` set the record is used in place; otherwise `utf8` may view m_converted, which
    // therefore has to stay untouched until the coding below is done.
    const QByteArrayView utf8 = look ? record : asUtf8(record, m_converted);
    bool lone;
    if (!bytes) {
        lone = codeAsText(utf8, line, spans, out);
    } else {
        const std::vector<QByteArrayView>& values = m_cutter.cut(utf8, line);
        // A false return has the whole record coded again as text, so expandUtf8 must not leave
        // part of its code in `out` when it refuses.
        if (m_expander.expandUtf8(values, !spans, spans ? QByteArrayView() : utf8, out, line, look))
            lone = m_expander.lastCodeHasLoneBreaks();
        else if (!m_standard)
            lone = codeAsText(utf8, line, false, out);
        else
            lone = codeValuesAsText(values, spans ? QByteArrayView() : utf8, line, out);
    }
    if (m_converted.capacity() > (qsizetype(1) << 20))
        m_converted = QByteArray(); // one huge line must not keep its buffer for the rest
    return lone;
}

bool RecordCoder::codeValues(const std::vector<QByteArrayView>& values, qint64 line,
                             Utf8CodeOut& out) {
    // The values come without the line they were cut from, hence the null view on both paths.
    return !m_textOnly && m_expander.expandUtf8(values, false, QByteArrayView(), out, line)
               ? m_expander.lastCodeHasLoneBreaks()
               : codeValuesAsText(values, QByteArrayView(), line, out);
}

bool RecordCoder::takes(QByteArrayView record, qint64 line) {
    if (!m_where)
        return true;
    const QByteArrayView utf8 = asUtf8(record, m_converted);
    if (m_cutter.bytes())
        return m_where->takes(m_cutter.cut(utf8, line), line);
    // Needs a name of its own: the cut values are views into this string.
    const QString text = textOfUtf8(utf8);
    return m_where->takes(m_cutter.cutText(text, line), line);
}

QStringList RecordCoder::textValues(QByteArrayView record, qint64 line) {
    const QByteArrayView utf8 = asUtf8(record, m_converted);
    QStringList values;
    if (m_cutter.bytes()) {
        for (const QByteArrayView value : m_cutter.cut(utf8, line))
            values << textOfUtf8(value);
        return values;
    }
    const QString text = textOfUtf8(utf8);
    for (const QStringView value : m_cutter.cutText(text, line))
        values << value.toString();
    return values;
}

void RecordCoder::profileValues(const std::vector<QByteArrayView>& values,
                                std::vector<ColumnStats>& columns,
                                const std::vector<ColumnShape>& shapes) {
    // A record longer than the header has columns of its own past the header's.
    while (columns.size() < values.size())
        columns.emplace_back(
            columns.size() < shapes.size()
                ? shapes[columns.size()]
                : ColumnShape{QString(), false,
                              shapes.empty() ? QString() : shapes.front().nullText});
    // A record shorter than the header adds nothing to the columns past its last value.
    for (std::size_t i = 0; i < values.size(); ++i)
        columns[i].add(values[i]);
}

void RecordCoder::profile(QByteArrayView record, qint64 line, std::vector<ColumnStats>& columns,
                          const std::vector<ColumnShape>& shapes) {
    const QByteArrayView utf8 = asUtf8(record, m_converted);
    if (m_cutter.bytes()) {
        profileValues(m_cutter.cut(utf8, line), columns, shapes);
        return;
    }
    const QString text = textOfUtf8(utf8);
    m_profileBytes.clear();
    // Offsets are kept first and views made afterwards, since appending may move m_profileBytes.
    // Values "ab", "" and "c" give the ends 2, 2, 3 and so the slices 0-2, 2-2 and 2-3.
    std::vector<qsizetype> ends;
    for (const QStringView value : m_cutter.cutText(text, line)) {
        m_profileBytes += value.toUtf8();
        ends.push_back(m_profileBytes.size());
    }
    std::vector<QByteArrayView> values;
    qsizetype from = 0;
    for (const qsizetype end : ends) {
        values.emplace_back(m_profileBytes.constData() + from, end - from);
        from = end;
    }
    profileValues(values, columns, shapes);
}

QString RecordCoder::textValue(QByteArrayView record, qint64 line, qsizetype column) {
    const QByteArrayView utf8 = asUtf8(record, m_converted);
    const auto at = std::size_t(column);
    if (m_cutter.bytes()) {
        const std::vector<QByteArrayView>& values = m_cutter.cut(utf8, line);
        // A record too short for `column` gives a null string; a negative column becomes a huge
        // index and ends here too.
        return at < values.size() ? textOfUtf8(values[at]) : QString();
    }
    const QString text = textOfUtf8(utf8);
    const std::vector<QStringView>& values = m_cutter.cutText(text, line);
    return at < values.size() ? values[at].toString() : QString();
}

bool RecordCoder::codeAsText(QByteArrayView utf8, qint64 line, bool spans, Utf8CodeOut& out) {
    const QString text = textOfUtf8(utf8);
    QString& code = startText(out);
    if (m_standard)
        m_expander.expandValues(m_cutter.cutText(text, line), spans ? QStringView() : text, code,
                                line);
    else
        m_expander.expandRecord(text, code, line);
    return endText(out);
}

// A null `oneLine` says that there is no single line to pass on; the test is for null, not for
// empty.
bool RecordCoder::codeValuesAsText(const std::vector<QByteArrayView>& values,
                                   QByteArrayView oneLine, qint64 line, Utf8CodeOut& out) {
    m_texts.resize(values.size());
    m_views.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        m_texts[i] = textOfUtf8(values[i]);
        m_views[i] = m_texts[i];
    }
    const QString text = oneLine.isNull() ? QString() : textOfUtf8(oneLine);
    QString& code = startText(out);
    m_expander.expandValues(m_views, oneLine.isNull() ? QStringView() : QStringView(text), code,
                            line);
    // m_views still points at the texts dropped here; the next call sets each view anew before
    // using it.
    m_texts.clear();
    return endText(out);
}

QString& RecordCoder::startText(const Utf8CodeOut& out) {
    m_text.resize(0);
    // Stands for the code already on the current line, so that the expander does not take the
    // start of m_text for a line start. If `out` is mid-line, m_text starts as "." and m_seed is
    // 1; after "abc" is added, endText slices ".abc" from 1 and appends just "abc".
    if (!out.atLineStart())
        m_text += QLatin1Char('.');
    m_seed = m_text.size();
    return m_text;
}

bool RecordCoder::endText(Utf8CodeOut& out) {
    const QStringView code = QStringView(m_text).sliced(m_seed);
    appendTextCode(code, m_savedBreaks, out);
    const bool lone = !m_savedBreaks && !hasOnlyCrLfBreaks(code);
    // Has to follow the last use of `code`, which is a view into m_text.
    if (m_text.capacity() > 4 * PieceBytes)
        m_text = QString(); // a huge record's room goes back
    return lone;
}
