// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>

class Utf8CodeOut;

/** How records are gathered into groups, as the user keeps the settings (escapes undecoded). */
struct RecordGroupSettings {
    QString between;                    ///< appended to every block but the last of its group
    QString afterLast;                  ///< appended to the last block of each group
    QString header;                     ///< a line before each group; empty: none
    QString footer;                     ///< a line after each group; empty: none
    QString size = QStringLiteral("0"); ///< records per group, 0: all in one group
};

/** The group settings ready for a run: texts decoded, the size checked. */
struct RecordGroups {
    QString between;
    QString afterLast;
    QString header;
    QString footer;
    qint64 size = 0;
    /** Whether grouping changes the output at all: only its texts show. */
    bool active() const;
};

/**
 * The text with its escapes decoded: "\t" a TAB, "\n" a line break (CR LF, as the output's
 * lines end), "\\" one backslash. Any other backslash stays as it is.
 */
QString decodeGroupEscapes(const QString& text);

/**
 * A group size typed by the user: decimal digits, blanks around allowed; a number too large to
 * hold counts as the largest (larger than any input). Nothing for anything else.
 */
std::optional<qint64> parseGroupSize(const QString& text);

/**
 * The settings decoded and checked. Throws AppError with `badSizeMessage` filled with the size
 * text (cut to 255 characters) when the size is not a whole number of 0 or more.
 */
RecordGroups prepareRecordGroups(const RecordGroupSettings& settings,
                                 const QString& badSizeMessage);

/**
 * The order in which the blocks of records in groups and their groups' lines go out, whoever
 * writes them. A block is known to be the last of its group only when its group is full or the
 * input ends, so one block is held back at a time. `put` is told what goes out next:
 * put.pending(last) the block held back, with the text after the last of a group or the one
 * between; put.line(text) a header or footer line; put.hold() to hold back the new block.
 */
class GroupOrder {
public:
    explicit GroupOrder(const RecordGroups& groups) : m_groups(groups) {}

    /** The next record's block. */
    template <class Put> void add(Put& put) {
        // A block held back has a successor in its group: full groups were closed at once.
        putPending(put, false);
        if (m_inGroup == 0 && !m_groups.header.isEmpty())
            put.line(m_groups.header);
        ++m_inGroup;
        put.hold();
        m_hasPending = true;
        if (m_groups.size > 0 && m_inGroup == m_groups.size)
            finish(put);
    }
    /** The input has ended: the block held back as the last, and the open group's footer. */
    template <class Put> void finish(Put& put) {
        putPending(put, true);
        if (m_inGroup > 0 && !m_groups.footer.isEmpty())
            put.line(m_groups.footer);
        m_inGroup = 0;
    }
    /** The run ends early: the block held back as one with a successor; its group stays open. */
    template <class Put> void abandon(Put& put) { putPending(put, false); }

private:
    template <class Put> void putPending(Put& put, bool last) {
        if (!m_hasPending)
            return;
        m_hasPending = false; // out once, even when putting it out fails
        put.pending(last);
    }

    const RecordGroups& m_groups;
    bool m_hasPending = false;
    qint64 m_inGroup = 0; // records of the open group; 0: no group open
};

/** Lays the records' blocks out in groups, as text (GroupOrder). */
class RecordGrouper {
public:
    /** `blockDone` is told the record text of each block once that block is in the output. */
    RecordGrouper(const RecordGroups& groups, bool emptyLineAfter,
                  std::function<void(const QString& recordText)> blockDone);

    /**
     * Takes the next record's block, as the expander appends it to an empty text (its line and
     * CR LF), and appends to `output` everything that is now certain.
     */
    void add(QString& output, QString& block, const QString& recordText);
    /** The input has ended: the held-back block as the last, and the open group's footer. */
    void finish(QString& output);
    /**
     * The run ends early: the held-back block goes out as one that had a successor; its group
     * stays open (no footer).
     */
    void abandon(QString& output);

private:
    struct Put;

    const RecordGroups& m_groups;
    bool m_emptyLineAfter;
    std::function<void(const QString&)> m_blockDone;
    GroupOrder m_order;
    QString m_pending;
    QString m_pendingRecord;
};

/**
 * RecordGrouper for a run that writes UTF-8 code: each record's code comes as bytes (line breaks
 * as expanded, not yet as the editor saves them) or, when the record took the text path, as text;
 * the one held back is as big as that record's code, never a copy of it in UTF-16. What is
 * certain goes to `out` with the editor's line breaks; `encodeText` does that for text.
 */
class Utf8RecordGrouper {
public:
    using EncodeText = std::function<void(QStringView text, QByteArray& into)>;
    Utf8RecordGrouper(const RecordGroups& groups, bool emptyLineAfter, Utf8CodeOut& out,
                      EncodeText encodeText);
    ~Utf8RecordGrouper();
    Utf8RecordGrouper(const Utf8RecordGrouper&) = delete;
    Utf8RecordGrouper& operator=(const Utf8RecordGrouper&) = delete;

    /** Where the next record's code goes as bytes, ending with CR LF. */
    Utf8CodeOut& nextBytes();
    /** Where the next record's code goes as text instead, ending with CR LF. */
    QString& nextText();
    /**
     * Takes the next record's code; `loneBreaks`: its bytes may hold a lone CR or LF. Puts out
     * everything that is now certain.
     */
    void add(bool loneBreaks);
    /** As RecordGrouper::finish. */
    void finish();
    /** As RecordGrouper::abandon. */
    void abandon();

private:
    class Block;
    struct Put;
    void putPending(bool last);
    void putLine(const QString& line);

    const RecordGroups& m_groups;
    bool m_emptyLineAfter;
    Utf8CodeOut& m_out;
    EncodeText m_encodeText;
    GroupOrder m_order;
    QByteArray m_betweenUtf8;
    QByteArray m_afterLastUtf8;
    std::unique_ptr<Block> m_next;
    std::unique_ptr<Block> m_pending;
    QByteArray m_encoded;
};
