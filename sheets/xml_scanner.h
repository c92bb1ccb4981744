// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <cstring>
#include <string>
#include <vector>

/**
 * XML that is not well-formed or not read; `what` says how, `offset` where (bytes from the
 * start). `doctype`: a document type declaration, well-formed but refused.
 */
struct XmlFault {
    QString what;
    qint64 offset;
    bool doctype = false;
};

/**
 * A pull reader of the XML of a spreadsheet's parts (a sheet may be a gigabyte of small cells):
 * elements by their local names, attributes and text as views into its buffer, read from `device`
 * in pieces. It checks what a well-formed document needs (tags nested and closed, names, quotes,
 * references) and refuses a document type declaration: no part of a spreadsheet has one, and
 * entity expansion is a way to blow up memory. Nesting, names and attributes are bounded so that
 * an element costs little. Throws XmlFault.
 */
class XmlScanner {
public:
    enum Token { Start, End, Text, Done };
    /** The deepest nesting read; real documents stay far below it. */
    static constexpr int MaxDepth = 256;
    /** The most attributes an element has; each costs more than its bytes. */
    static constexpr qsizetype MaxAttributes = 1024;
    /** The longest element or attribute name. */
    static constexpr qsizetype MaxNameBytes = 1024;
    /** Text longer than this comes as several Text tokens, one after the other. */
    static constexpr qsizetype TextPiece = qsizetype(4) << 20;

    explicit XmlScanner(QIODevice* device) : m_device(device) {}

    Token next();
    /** The local name (without a prefix) of the element begun or ended. */
    QByteArrayView name() const { return m_name; }
    /** Whether that name is `local`. */
    template <qsizetype N> bool named(const char (&local)[N]) const {
        return m_name.size() == N - 1 && std::memcmp(m_name.data(), local, N - 1) == 0;
    }
    /** An attribute of the element begun, by local name, its references resolved; null: none. */
    QByteArrayView attribute(QByteArrayView localName);
    /** The same by its name as written, prefix and all ("office:value"). */
    QByteArrayView qualifiedAttribute(QByteArrayView name);
    /** The prefix an attribute xmlns:prefix of the element begun binds to `uri`; null: none. */
    QByteArrayView prefixOf(QByteArrayView uri);
    /** The text read (all of it, or its next piece), its references resolved. */
    QByteArrayView text();
    /** Reads up to the end of the element just begun. */
    void skipElement();
    qint64 offset() const { return m_consumed + m_pos; }

private:
    struct Attribute {
        QByteArrayView name;
        QByteArrayView qualified;
        QByteArrayView raw;
    };
    QByteArrayView valueOf(const Attribute& a);
    /** Where `what` is from `from` on, reading more as needed; -1 when the input ends first. */
    qsizetype findFrom(qsizetype from, QByteArrayView what);
    /** Where the text from m_pos on ends: at the next '<', or where its piece ends. */
    qsizetype textEnd();
    bool fill();
    [[noreturn]] void fail(const QString& what) const;
    [[noreturn, gnu::cold, gnu::noinline]] void failName() const;
    [[noreturn, gnu::cold, gnu::noinline]] void failDepth() const;
    [[noreturn, gnu::cold, gnu::noinline]] void failAttributes() const;
    Token readTag();
    void decodeInto(QByteArrayView raw, QByteArray& out) const;

    QIODevice* m_device;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    qint64 m_consumed = 0;
    bool m_eof = false;
    bool m_started = false;
    bool m_pendingEnd = false; // <x/> is a start and an end
    bool m_rootSeen = false;
    QByteArrayView m_name;
    QByteArrayView m_rawText;
    bool m_textDecoded = false;
    QByteArray m_text;
    QByteArray m_value;
    std::vector<Attribute> m_attributes;
    std::vector<std::string> m_open;
};
