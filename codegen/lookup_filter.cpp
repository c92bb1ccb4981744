// SPDX-License-Identifier: MIT
#include "codegen/lookup_filter.h"

#include "codegen/messages.h"
#include "codegen/placeholders.h"
#include "core/message_format.h"
#include "core/text_file.h"
#include "csv/csv_split.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <map>
#include <mutex>
#include <tuple>

namespace {

const QString& textOf(LookupFileError::Kind kind, const RunMessages& messages) {
    switch (kind) {
    case LookupFileError::Kind::NoFile:
        return messages.lookupNoFile;
    case LookupFileError::Kind::TooLarge:
        return messages.lookupTooLarge;
    case LookupFileError::Kind::Unreadable:
        return messages.lookupUnreadable;
    case LookupFileError::Kind::NoField:
        return messages.lookupNoField;
    // Empty leaves the switch and takes the return below it, so the function has a result on every
    // path.
    case LookupFileError::Kind::Empty:
        break;
    }
    return messages.lookupEmpty;
}

QString lookupFileMessage(LookupFileError::Kind kind, const QVariantList& arguments,
                          const RunMessages& messages) {
    return formatMessage(textOf(kind, messages), arguments);
}

/** Tables read before, with what their file was then, so that an unchanged file is not read. */
struct Cached {
    qint64 size;
    QDateTime modified;
    std::shared_ptr<const LookupTable> table;
};
// Guards cache. readTable holds it only to look up and to store, not while it reads a file, so two
// threads that miss together both read the file and the later store replaces the earlier; each
// still keeps a valid table through its shared_ptr.
std::mutex cacheLock;
// Keyed by path, key field, value field and separator, because each of them changes the table
// built: the same file looked up by another field gets its own entry.
std::map<std::tuple<QString, QString, QString, char16_t>, Cached> cache;

std::shared_ptr<const LookupTable> readTable(const QString& named, const QString& path,
                                             const QString& keyField, const QString& valueField,
                                             QChar separator) {
    using Kind = LookupFileError::Kind;
    const QFileInfo info(path);
    // A folder fails this test as a missing path does, so both are reported as NoFile.
    if (!info.isFile())
        throw LookupFileError(Kind::NoFile, {named, path});
    // A file of exactly 64 MiB still passes; the shift by 20 turns the byte limit into the 64
    // shown in the message.
    if (info.size() > LookupFileLimit)
        throw LookupFileError(Kind::TooLarge, {named, qint64(LookupFileLimit >> 20)});
    const auto key = std::make_tuple(path, keyField, valueField, separator.unicode());
    {
        const std::lock_guard<std::mutex> lock(cacheLock);
        const auto it = cache.find(key);
        if (it != cache.end() && it->second.size == info.size() &&
            it->second.modified == info.lastModified())
            return it->second.table;
    }
    QString text;
    try {
        text = TextFileReader::readWholeText(path);
    } catch (const AppError& e) {
        throw LookupFileError(Kind::Unreadable, {named, e.message()});
    }
    auto table = std::make_shared<LookupTable>();
    table->file = named;
    std::vector<QStringView> values;
    qsizetype keyAt = -1;
    qsizetype valueAt = -1;
    qsizetype from = 0;
    bool header = true;
    while (from < text.size()) {
        // The last line may lack its line break: in "k,v\r\n1,a" the first pass ends at 4 and goes
        // on from 5, the second finds no break, takes 8 as its end and sets from to 9, which ends
        // the loop.
        qsizetype end = text.indexOf(u'\n', from);
        if (end < 0)
            end = text.size();
        QStringView line = QStringView(text).sliced(from, end - from);
        from = end + 1;
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Blank lines are skipped before the header too, so the header is the first line that
        // isn't empty.
        if (line.isEmpty())
            continue;
        splitCsvLineViews(line, values, separator);
        if (header) {
            QStringList names;
            for (QStringView v : values)
                names << v.toString();
            keyAt = fieldIndexOf(keyField, names);
            valueAt = fieldIndexOf(valueField, names);
            if (keyAt < 0 || valueAt < 0)
                throw LookupFileError(Kind::NoField, {named, keyAt < 0 ? keyField : valueField,
                                                      names.join(QStringLiteral(", "))});
            header = false;
            continue;
        }
        // A row shorter than the header reads as empty text where a field is missing: with valueAt
        // 2, the row "7,x" gives key 7 an empty value.
        const auto at = [&values](qsizetype i) {
            return std::size_t(i) < values.size() ? values[std::size_t(i)].toString() : QString();
        };
        const QString k = at(keyAt);
        if (table->values.contains(k))
            continue; // the first row of a key wins
        QString v = at(valueAt);
        // A UTF-16 unit takes at most 3 bytes in UTF-8, so this is an upper bound found without
        // encoding: 4 characters such as "abcd" count as 12. It must come before v is moved into
        // the table.
        table->mostBytes = std::max(table->mostBytes, 3 * v.size());
        table->values.insert(k, std::move(v));
    }
    // Still true when no line held text. A file with a header and no rows passes and gives an
    // empty table.
    if (header)
        throw LookupFileError(Kind::Empty, {named});
    std::shared_ptr<const LookupTable> made = std::move(table);
    const std::lock_guard<std::mutex> lock(cacheLock);
    // Reached only after a complete read, so a failure is not remembered and the next call tries
    // the file again. A changed file's entry is overwritten here.
    cache[key] = {info.size(), info.lastModified(), made};
    return made;
}

} // namespace

// The base class words the message from arguments before the member initialiser moves them away.
LookupFileError::LookupFileError(Kind kind, QVariantList arguments, QString placeholder)
    : AppError(lookupFileMessage(kind, arguments, RunMessages())), kind(kind),
      arguments(std::move(arguments)), placeholder(std::move(placeholder)) {}

QString LookupFileError::worded(const RunMessages& messages) const {
    return lookupFileMessage(kind, arguments, messages);
}

void readLookups(ValueChain& chain, const QString& folder, QChar separator) {
    for (ValueStep& step : chain) {
        // A step that already has its table keeps it, so a second call on the same chain reads
        // nothing for it.
        if (step.kind != StepKind::Lookup || step.lookup)
            continue;
        const QString& named = step.args[0];
        // An absolute name ignores the folder, and an empty folder means the current directory.
        // The path is made absolute because it is part of the cache key.
        const QString path = QFileInfo(QDir(folder.isEmpty() ? QDir::currentPath() : folder), named)
                                 .absoluteFilePath();
        step.lookup = readTable(named, path, step.args[1], step.args[2], separator);
    }
}

namespace valuefilters {

// Only the first three arguments must hold text; an empty default is accepted.
bool lookupAccepts(const ValueStep& step) {
    return (step.args.size() == 3 || step.args.size() == 4) && !step.args[0].isEmpty() &&
           !step.args[1].isEmpty() && !step.args[2].isEmpty();
}

// The view returned points into the step's table or its arguments, so the step must outlive it.
// The third parameter stays unused because no new text is built.
QStringView lookupText(const ValueStep& step, QStringView value, QString&) {
    if (!step.lookup) // a lookup outside a run's template: nothing was read for it
        throw ValueFilterError(ValueFilterError::Kind::Lookup, value.toString(), step.args[0]);
    const auto it = step.lookup->values.constFind(value.toString());
    if (it != step.lookup->values.constEnd())
        return *it;
    if (step.args.size() == 4)
        return step.args[3];
    throw ValueFilterError(ValueFilterError::Kind::Lookup, value.toString(), step.lookup->file);
}

// The result comes from the table or the default, whatever the value's length, so the bound is a
// constant: a mostBytes of 12 and a default of 5 characters give {0, 15}.
std::pair<qsizetype, qsizetype> lookupGrowth(const ValueStep& step) {
    const qsizetype fallback = step.args.size() == 4 ? 3 * step.args[3].size() : 0;
    return {0, std::max(step.lookup ? step.lookup->mostBytes : 0, fallback)};
}

} // namespace valuefilters
