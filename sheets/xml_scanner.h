// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <cstring>
#include <string>
#include <vector>

/** XML that is not well-formed; `what` says how, `offset` where (bytes from the start). */
struct XmlFault {
    QString what;
    qint64 offset;
};

/**
 * A pull reader of the XML of a worksheet, which may be a gigabyte of small cells: elements by
 * their local names, attributes and text as views into its buffer, read from `device` in pieces.
 * It checks what a well-formed document needs (tags nested and closed, names, quotes,
 * references) and refuses a document type declaration: sheets have none, and entity expansion
 * is a way to blow up memory. Throws XmlFault.
 */
class XmlScanner {
public:
    enum Token { Start, End, Text, Done };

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
    /** The text read, its references resolved. */
    QByteArrayView text();
    /** Reads up to the end of the element just begun. */
    void skipElement();
    qint64 offset() const { return m_consumed + m_pos; }

private:
    struct Attribute {
        QByteArrayView name;
        QByteArrayView raw;
    };
    /** Where `what` is from `from` on, reading more as needed; -1 when the input ends first. */
    qsizetype findFrom(qsizetype from, QByteArrayView what);
    bool fill();
    [[noreturn]] void fail(const QString& what) const;
    Token readTag();
    void decodeInto(QByteArrayView raw, QByteArray& out) const;

    QIODevice* m_device;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    qint64 m_consumed = 0;
    bool m_eof = false;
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
