// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/value_steps.h"

#include <QHash>
#include <QString>
#include <QVariantList>
#include <memory>

/*
 * The filter lookup(FILE,KEY,VALUE[,DEFAULT]): a value as the key of a second CSV file, put in as
 * that row's VALUE field. The file is read once per run (readLookups), with the run's separator
 * and one record per line, its first line its header, and shared read-only by the workers.
 * filterRows() names the functions below.
 */

/** A lookup file read: each key's value (the first row of a key wins). */
struct LookupTable {
    QString file; // as the template names it, for messages
    QHash<QString, QString> values;
    qsizetype mostBytes = 0; // the longest value's UTF-8
};

struct RunMessages;

/**
 * A lookup file that cannot be read, with the placeholder that names it once it is known. Its
 * message is worded with the default texts; worded() words it with a run's.
 */
class LookupFileError : public AppError {
public:
    enum class Kind {
        NoFile,     ///< arguments: the file as named, its path
        TooLarge,   ///< the file, the most MiB
        Unreadable, ///< the file, the reader's error
        NoField,    ///< the file, the field, its first line's fields
        Empty,      ///< the file
    };
    LookupFileError(Kind kind, QVariantList arguments, QString placeholder = QString());
    /** The same error, named by the placeholder `name`. */
    LookupFileError named(const QString& name) const { return {kind, arguments, name}; }
    /** The message in the texts of `messages`. */
    QString worded(const RunMessages& messages) const;

    Kind kind;
    QVariantList arguments;
    QString placeholder;
};

/** The largest lookup file a run reads. */
inline constexpr qint64 LookupFileLimit = qint64(64) << 20;

/**
 * Reads the file of each lookup of `chain` into its step (ValueStep::lookup), a relative name
 * relative to `folder`. A file read by an earlier run and unchanged since is not read again.
 * Throws AppError naming the file when it cannot be read, is too large or lacks a field.
 */
void readLookups(ValueChain& chain, const QString& folder, QChar separator);

namespace valuefilters {

bool lookupAccepts(const ValueStep& step);
QStringView lookupText(const ValueStep& step, QStringView value, QString& out);
std::pair<qsizetype, qsizetype> lookupGrowth(const ValueStep& step);

} // namespace valuefilters
