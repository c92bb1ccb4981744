// SPDX-License-Identifier: MIT
#include "sheets/xml_scanner.h"

#include <cstring>

namespace {

// Each refill asks the device for 262144 bytes at once, and a piece that spans several refills is
// carried along in the buffer.
constexpr qsizetype ChunkBytes = qsizetype(256) << 10;
/** The longest tag, comment or CDATA section; text is handed out in pieces instead. */
constexpr qsizetype LongestPiece = qsizetype(64) << 20;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bytes from 0x80 up count as name characters, so a multibyte UTF-8 name passes whole without
// being decoded. The first character gets no stricter test than the others.
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '-' || c == '.' || (static_cast<unsigned char>(c) >= 0x80);
}

// Cuts at the last colon: "x:row" gives "row", and a name without a colon comes back whole. The
// result points into the argument's bytes and lives no longer than they do.
QByteArrayView localPart(QByteArrayView name) {
    for (qsizetype i = name.size() - 1; i >= 0; --i)
        if (name[i] == ':')
            return name.sliced(i + 1);
    return name;
}

// The caller has to rule out surrogates and codes above 0x10FFFF; decodeInto does so first. For
// example 0x20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(QByteArray& out, uint code) {
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6))).append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)))
            .append(char(0x80 | ((code >> 6) & 0x3F)))
            .append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)))
            .append(char(0x80 | ((code >> 12) & 0x3F)))
            .append(char(0x80 | ((code >> 6) & 0x3F)))
            .append(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

// Never returns. The checks in this file rely on that: the code after a failed test goes on to
// slice with indexes that would be out of range.
void XmlScanner::fail(const QString& what) const {
    throw XmlFault{what, offset()};
}

void XmlScanner::failName() const {
    fail(QStringLiteral("a name longer than %1 bytes").arg(MaxNameBytes));
}

void XmlScanner::failAttributes() const {
    fail(QStringLiteral("an element with more than %1 attributes").arg(MaxAttributes));
}

void XmlScanner::failDepth() const {
    fail(QStringLiteral("elements nested deeper than %1").arg(MaxDepth));
}

// Every call that reads may move or reallocate m_buf, so indexes and views taken earlier no longer
// hold. Callers keep positions relative to m_pos and add m_pos again afterwards. Returns false
// once the device gives nothing more, and from then on without reading.
bool XmlScanner::fill() {
    if (m_eof)
        return false;
    // What was read is dropped; the piece being looked at moves to the front.
    if (m_pos > 0) {
        m_buf.remove(0, m_pos);
        // Counts the bytes dropped from the front, so that a place in the buffer can still be told
        // as a place in the whole input.
        m_consumed += m_pos;
        m_pos = 0;
    }
    const qsizetype had = m_buf.size();
    m_buf.resize(had + ChunkBytes);
    const qint64 n = m_device->read(m_buf.data() + had, ChunkBytes);
    // The buffer was grown by a full chunk before the read; it is cut back to what arrived, and to
    // the old size when the read failed, so no unset bytes are ever scanned.
    m_buf.resize(had + std::max<qint64>(n, 0));
    if (n <= 0) {
        m_eof = true;
        if (n < 0)
            fail(QStringLiteral("reading stopped"));
        return false;
    }
    return true;
}

// Returns an index into m_buf as it is after the call, or -1 when the input ends first. m_pos may
// have changed too, so the caller has to read it again. Bytes before m_pos are lost on a refill,
// which is why m_pos stays at the start of the piece during the search.
qsizetype XmlScanner::findFrom(qsizetype from, QByteArrayView what) {
    for (;;) {
        if (from < m_buf.size()) {
            const qsizetype at = what.size() == 1 ? QByteArrayView(m_buf).indexOf(what[0], from)
                                                  : QByteArrayView(m_buf).indexOf(what, from);
            if (at >= 0)
                return at;
        }
        // Tested only after the search has failed, so all bytes from m_pos on belong to the
        // unfinished piece. The limit is what keeps a missing end mark from pulling the whole
        // input into memory.
        if (m_buf.size() - m_pos > LongestPiece)
            fail(QStringLiteral("a tag or text longer than %1 MB").arg(LongestPiece >> 20));
        // Where the search goes on once the buffer has moved: a match may straddle the end.
        const qsizetype rel = std::max(from, m_buf.size() - what.size() + 1) - m_pos;
        // For "-->" with 100 bytes buffered and m_pos at 40, the search resumes at byte 98, kept
        // as 58 from m_pos. The last two bytes are looked at again because they may be the "--" of
        // a mark cut by the chunk's end.
        if (!fill())
            return -1;
        from = m_pos + std::max<qsizetype>(rel, 0);
    }
}

qsizetype XmlScanner::textEnd() {
    qsizetype from = m_pos;
    for (;;) {
        const qsizetype lt = QByteArrayView(m_buf).indexOf('<', from);
        if (lt >= 0 && lt - m_pos <= TextPiece)
            return lt;
        if (lt >= 0 || m_buf.size() - m_pos >= TextPiece) {
            // A piece ends before a reference it would cut; references are short.
            const qsizetype end = m_pos + TextPiece;
            const QByteArrayView tail = QByteArrayView(m_buf).sliced(end - 16, 16);
            const qsizetype amp = tail.lastIndexOf('&');
            if (amp >= 0 && !tail.sliced(amp).contains(';'))
                return end - 16 + amp;
            return end;
        }
        const qsizetype rel = m_buf.size() - m_pos;
        if (!fill())
            return m_buf.size();
        from = m_pos + rel;
    }
}

// Goes over the text once and never decodes its own output, so "&amp;lt;" becomes "&lt;" and not
// "<". What out held before is replaced.
void XmlScanner::decodeInto(QByteArrayView raw, QByteArray& out) const {
    out.resize(0);
    qsizetype i = 0;
    while (i < raw.size()) {
        const qsizetype amp = raw.indexOf('&', i);
        if (amp < 0) {
            out.append(raw.sliced(i));
            break;
        }
        out.append(raw.sliced(i, amp - i));
        const qsizetype semi = raw.indexOf(';', amp);
        // The distance limit keeps a stray & from pairing with a semicolon far away. The longest
        // code point in hexadecimal, "&#x10FFFF;", has a distance of 9 and fits.
        if (semi < 0 || semi - amp > 12)
            fail(QStringLiteral("a & that starts no reference"));
        const QByteArrayView ref = raw.sliced(amp + 1, semi - amp - 1);
        if (ref == "lt")
            out.append('<');
        else if (ref == "gt")
            out.append('>');
        else if (ref == "amp")
            out.append('&');
        else if (ref == "quot")
            out.append('"');
        else if (ref == "apos")
            out.append('\'');
        else if (ref.startsWith('#')) {
            bool ok = false;
            const uint code = ref.startsWith("#x") ? ref.sliced(2).toUInt(&ok, 16)
                                                   : ref.sliced(1).toUInt(&ok, 10);
            // Zero, the surrogates and values beyond Unicode are refused here, since appendUtf8
            // would turn them into bytes that are not valid text.
            if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                fail(QStringLiteral("a character reference to no character"));
            appendUtf8(out, code);
        } else {
            fail(QStringLiteral("an unknown entity &%1;").arg(QString::fromUtf8(ref)));
        }
        i = semi + 1;
    }
}

// Decoding waits until the text is asked for, so skipped text costs nothing, and a second call
// returns the same result. Call it before the next next(), which may move the bytes that m_rawText
// points to.
QByteArrayView XmlScanner::text() {
    if (!m_textDecoded) {
        if (m_rawText.contains('&')) {
            decodeInto(m_rawText, m_text);
        } else {
            m_text.resize(0);
            m_text.append(m_rawText);
        }
        m_textDecoded = true;
    }
    return m_text;
}

QByteArrayView XmlScanner::valueOf(const Attribute& a) {
    if (!a.raw.contains('&'))
        return a.raw.isNull() ? QByteArrayView("") : a.raw;
    decodeInto(a.raw, m_value);
    return m_value;
}

QByteArrayView XmlScanner::attribute(QByteArrayView localName) {
    for (const Attribute& a : m_attributes)
        if (a.name == localName)
            return valueOf(a);
    return {};
}

QByteArrayView XmlScanner::qualifiedAttribute(QByteArrayView name) {
    for (const Attribute& a : m_attributes)
        if (a.qualified == name)
            return valueOf(a);
    return {};
}

QByteArrayView XmlScanner::prefixOf(QByteArrayView uri) {
    for (const Attribute& a : m_attributes)
        if (a.qualified.startsWith("xmlns:") && valueOf(a) == uri)
            return a.name;
    return {};
}

XmlScanner::Token XmlScanner::readTag() {
    // m_pos is at '<' of a start or end tag; the whole tag is in the buffer up to '>'. A '>'
    // inside a quoted attribute value is allowed: the search goes on past quotes.
    qsizetype end = m_pos;
    char quote = 0;
    for (qsizetype i = m_pos + 1;; ++i) {
        if (i >= m_buf.size()) {
            const qsizetype rel = i - m_pos;
            if (m_buf.size() - m_pos > LongestPiece)
                fail(QStringLiteral("a tag longer than %1 MB").arg(LongestPiece >> 20));
            if (!fill())
                fail(QStringLiteral("the document ends inside a tag"));
            i = m_pos + rel;
        }
        const char c = m_buf[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            end = i;
            break;
        } else if (c == '<') {
            fail(QStringLiteral("a < inside a tag"));
        }
    }
    const QByteArrayView tag = QByteArrayView(m_buf).sliced(m_pos + 1, end - m_pos - 1);
    m_pos = end + 1;
    m_attributes.clear();
    if (tag.startsWith('/')) {
        qsizetype n = 1;
        while (n < tag.size() && isNameChar(tag[n]))
            ++n;
        const QByteArrayView name = tag.sliced(1, n - 1);
        if (name.size() > MaxNameBytes)
            failName();
        for (qsizetype k = n; k < tag.size(); ++k)
            if (!isSpace(tag[k]))
                fail(QStringLiteral("text after the name of an end tag"));
        if (m_open.empty() ||
            QByteArrayView(m_open.back().data(), qsizetype(m_open.back().size())) != name)
            fail(m_open.empty()
                     ? QStringLiteral("an end tag with no start tag")
                     : QStringLiteral("the end tag of %1 closes %2")
                           .arg(QString::fromUtf8(name), QString::fromStdString(m_open.back())));
        m_open.pop_back();
        m_name = localPart(name);
        m_pendingEnd = false;
        return End;
    }
    const bool empty = tag.endsWith('/');
    const QByteArrayView body = empty ? tag.chopped(1) : tag;
    qsizetype n = 0;
    while (n < body.size() && isNameChar(body[n]))
        ++n;
    if (n == 0)
        fail(QStringLiteral("a tag without a name"));
    const QByteArrayView name = body.first(n);
    if (name.size() > MaxNameBytes)
        failName();
    if (qsizetype(m_open.size()) >= MaxDepth)
        failDepth();
    if (m_open.empty() && m_rootSeen)
        fail(QStringLiteral("a second root element"));
    m_rootSeen = true;
    // Attributes: name = "value" or 'value'.
    qsizetype i = n;
    for (;;) {
        const qsizetype before = i;
        while (i < body.size() && isSpace(body[i]))
            ++i;
        if (i >= body.size())
            break;
        if (i == before)
            fail(QStringLiteral("no blank before an attribute"));
        const qsizetype nameStart = i;
        while (i < body.size() && isNameChar(body[i]))
            ++i;
        if (i == nameStart)
            fail(QStringLiteral("an attribute without a name"));
        const QByteArrayView attrName = body.sliced(nameStart, i - nameStart);
        while (i < body.size() && isSpace(body[i]))
            ++i;
        if (i >= body.size() || body[i] != '=')
            fail(QStringLiteral("an attribute without a value"));
        ++i;
        while (i < body.size() && isSpace(body[i]))
            ++i;
        if (i >= body.size() || (body[i] != '"' && body[i] != '\''))
            fail(QStringLiteral("an attribute value without quotes"));
        const char q = body[i];
        const qsizetype valueEnd = body.indexOf(q, i + 1);
        if (valueEnd < 0)
            fail(QStringLiteral("an attribute value without its closing quote"));
        const QByteArrayView raw = body.sliced(i + 1, valueEnd - i - 1);
        if (raw.contains('<'))
            fail(QStringLiteral("a < in an attribute value"));
        if (attrName.size() > MaxNameBytes)
            failName();
        if (qsizetype(m_attributes.size()) >= MaxAttributes)
            failAttributes();
        m_attributes.push_back({localPart(attrName), attrName, raw});
        i = valueEnd + 1;
    }
    m_open.emplace_back(name.data(), size_t(name.size()));
    m_name = localPart(name);
    m_pendingEnd = empty;
    return Start;
}

XmlScanner::Token XmlScanner::next() {
    if (m_pendingEnd) {
        // The end of <x/>: its name is still the one begun.
        m_open.pop_back();
        m_pendingEnd = false;
        m_attributes.clear();
        return End;
    }
    if (!m_started) {
        // A byte-order mark may open a part; it is no text outside the root.
        m_started = true;
        while (m_buf.size() < 3 && fill()) {
        }
        if (m_buf.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
    }
    for (;;) {
        if (m_pos >= m_buf.size() && !fill()) {
            if (!m_open.empty())
                fail(QStringLiteral("the document ends before the end tag of %1")
                         .arg(QString::fromStdString(m_open.back())));
            if (!m_rootSeen)
                fail(QStringLiteral("no element"));
            return Done;
        }
        if (m_buf[m_pos] != '<') {
            const qsizetype end = textEnd();
            m_rawText = QByteArrayView(m_buf).sliced(m_pos, end - m_pos);
            m_pos = end;
            if (m_open.empty()) {
                for (const char c : m_rawText)
                    if (!isSpace(c))
                        fail(QStringLiteral("text outside the root element"));
                continue;
            }
            m_textDecoded = false;
            return Text;
        }
        // Most markup is a tag; only "<?" and "<!" need a closer look.
        if (m_buf.size() - m_pos >= 2 && m_buf[m_pos + 1] != '?' && m_buf[m_pos + 1] != '!')
            return readTag();
        while (m_buf.size() - m_pos < 9 && fill()) {
        }
        const QByteArrayView rest = QByteArrayView(m_buf).sliced(m_pos);
        if (rest.startsWith("<?")) {
            const qsizetype end = findFrom(m_pos, QByteArrayView("?>"));
            if (end < 0)
                fail(QStringLiteral("an unclosed processing instruction"));
            m_pos = end + 2;
            continue;
        }
        if (rest.startsWith("<!--")) {
            const qsizetype end = findFrom(m_pos + 4, QByteArrayView("-->"));
            if (end < 0)
                fail(QStringLiteral("an unclosed comment"));
            m_pos = end + 3;
            continue;
        }
        if (rest.startsWith("<![CDATA[")) {
            if (m_open.empty())
                fail(QStringLiteral("character data outside the root element"));
            const qsizetype start = m_pos + 9;
            const qsizetype end = findFrom(start, QByteArrayView("]]>"));
            if (end < 0)
                fail(QStringLiteral("an unclosed CDATA section"));
            m_text.resize(0);
            m_text.append(QByteArrayView(m_buf).sliced(start, end - start));
            m_textDecoded = true;
            m_pos = end + 3;
            return Text;
        }
        if (rest.startsWith("<!"))
            throw XmlFault{QStringLiteral("a document type declaration"), offset(), true};
        return readTag();
    }
}

// To be called right after a Start. It consumes everything up to and including that element's End;
// nested elements raise and lower depth, so the End met at depth 0 is its own. For <x/> that is
// the very next token.
void XmlScanner::skipElement() {
    int depth = 0;
    for (;;) {
        const Token token = next();
        if (token == Start) {
            ++depth;
        } else if (token == End) {
            if (depth == 0)
                return;
            --depth;
        } else if (token == Done) {
            return;
        }
    }
}
