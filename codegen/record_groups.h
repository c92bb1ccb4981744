// SPDX-License-Identifier: MIT
#pragma once

#include "core/app_error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>

class Utf8CodeOut;
class TemplateError;
class LookupFileError;
struct ExpansionOptions;

/** The field of groups by value is none of the header's; the window takes the user to it. */
class GroupByError : public AppError {
public:
    using AppError::AppError;
};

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
    /** A field: a new group begins wherever its value changes; empty: groups by size only. */
    QString by;
    /** Whether grouping changes the output at all: its texts show, or its field is set. */
    bool active() const;
};

/**
 * The header and footer of groups by value, templates of the group's first record: its fields,
 * @@#group@@ (the group's number, from 1) and, in the footer, @@#count@@ (its records: the
 * group is known whole when its footer is written).
 */
class GroupTexts {
public:
    /**
     * Checks both texts against the header; throws AppError naming the text, worded with
     * `groupText` around the template's message.
     */
    GroupTexts(const RecordGroups& groups, QChar separator, const QString& prefixSuffix,
               const QStringList& fieldNames, const ExpansionOptions& options,
               const QString& groupText, const std::function<QString(const TemplateError&)>& worded,
               const std::function<QString(const LookupFileError&)>& lookupWorded);
    ~GroupTexts();
    /** The run's date and time, for @@#now@@: one instant for the records and the groups. */
    void setRunTime(const QString& runTime) { m_runTime = runTime; }
    /** The texts for the group whose first record, of these values, begins on `line`. */
    QString header(const QStringList& first, qint64 group, qint64 line);
    QString footer(const QStringList& first, qint64 group, qint64 count, qint64 line);

private:
    class Expanded;
    QString expand(std::unique_ptr<Expanded>& cache, const QString& text, const QStringList& first,
                   qint64 group, qint64 count, qint64 line);
    /** The fields a text may name: the header's and, in the footer, #count as a value of them. */
    const QStringList& namesOf(qint64 count) const {
        return count < 0 ? m_fieldNames : m_footerNames;
    }

    RecordGroups m_groups;
    QChar m_separator;
    QString m_prefixSuffix;
    QStringList m_fieldNames;
    QStringList m_footerNames;
    bool m_countValue = false; // the footer's values end with the group's count
    QString m_runTime;
    std::shared_ptr<const ExpansionOptions> m_options;
    std::unique_ptr<Expanded> m_header;
    std::unique_ptr<Expanded> m_footer;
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
 * between; put.begin(group) a group begins (its header line, if any); put.footer(group, count)
 * its footer line; put.hold() to hold back the new block.
 */
class GroupOrder {
public:
    explicit GroupOrder(const RecordGroups& groups) : m_groups(groups) {}

    /** The next record's block; `starts`: it begins a group of its own (its value changed). */
    template <class Put> void add(Put& put, bool starts = false) {
        // A block held back has a successor in its group: full groups were closed at once.
        if (starts && m_inGroup > 0)
            finish(put);
        else
            putPending(put, false);
        if (m_inGroup == 0)
            put.begin(++m_group); // its header, if it has one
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
            put.footer(m_group, m_inGroup);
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
    qint64 m_group = 0;   // the open (or last) group's number
};

/** A record's values, for the texts of a group it begins: cut only when one does. */
class RecordValues {
public:
    virtual QStringList values() = 0;

protected:
    ~RecordValues() = default;
};

/**
 * Lays the records' code out in groups (GroupOrder): each record's code comes as UTF-8, its line
 * breaks as expanded; the one held back is as big as that record's code. What is certain goes to
 * `out`, with the editor's line breaks when `savedBreaks` (each lone CR or LF a CR LF, judged on
 * each output line as it ends up).
 */
class RecordGrouper {
public:
    RecordGrouper(const RecordGroups& groups, bool emptyLineAfter, Utf8CodeOut& out,
                  bool savedBreaks);
    ~RecordGrouper();
    RecordGrouper(const RecordGrouper&) = delete;
    RecordGrouper& operator=(const RecordGrouper&) = delete;

    /** Where the next record's code goes, ending with CR LF. */
    Utf8CodeOut& nextBytes();
    /**
     * Groups by value: the next record's value of the group's field and, when the texts are
     * templates, its values, for add. The grouper does not own them.
     */
    void setTexts(GroupTexts* texts) { m_texts = texts; }
    void nextKey(QString key, QStringList values, qint64 line);
    /** As nextKey, the values asked for (if at all) during the add that follows. */
    void nextKey(QString key, RecordValues* values, qint64 line);
    /**
     * Takes the next record's code; `loneBreaks`: it may hold a lone CR or LF. Puts out
     * everything that is now certain.
     */
    void add(bool loneBreaks);
    /**
     * As nextBytes and add for code that stays where it is (ending with CR LF) until
     * keepHeldBack: a batch's code is not copied once more on its way out.
     */
    void addBorrowed(QByteArrayView code, bool loneBreaks);
    /** The block held back, if borrowed, is copied: what it was borrowed from may go now. */
    void keepHeldBack() noexcept;
    /** The input has ended: the held-back block as the last, and the open group's footer. */
    void finish();
    /**
     * The run ends early: the held-back block goes out as one that had a successor; its group
     * stays open (no footer).
     */
    void abandon();

private:
    class Block;
    struct Put;
    void putPending(bool last);
    void putLine(const QString& line);

    const RecordGroups& m_groups;
    bool m_emptyLineAfter;
    Utf8CodeOut& m_out;
    bool m_savedBreaks;
    GroupOrder m_order;
    QByteArray m_betweenUtf8;
    QByteArray m_afterLastUtf8;
    bool m_betweenBreaks;   // the text between blocks holds a lone line break to be saved
    bool m_afterLastBreaks; // so does the one after the last
    std::unique_ptr<Block> m_next;
    std::unique_ptr<Block> m_pending;
    GroupTexts* m_texts = nullptr;
    bool m_byValue = false;
    bool m_anyKey = false;
    QString m_key;                      // the open group's value
    QString m_nextKey;                  // the next record's
    QStringList m_first;                // the open group's first record's values
    QStringList m_values;               // the next record's
    RecordValues* m_valuesOf = nullptr; // or where to get them
    qint64 m_nextLine = 0;              // the line the next record begins on
    qint64 m_firstLine = 0;             // and the open group's first record
};
