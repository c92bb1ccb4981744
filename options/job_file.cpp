// SPDX-License-Identifier: MIT
#include "options/job_file.h"

#include "codegen/placeholders.h"
#include "core/app_error.h"
#include "core/editor_lines.h"
#include "core/file_error.h"
#include "core/file_name.h"
#include "core/text_file.h"
#include "core/text_rules.h"
#include "options/job_values.h"
#include "options/option_table.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <fcntl.h>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString RecordsKey = QStringLiteral("records");
const QString OutputKey = QStringLiteral("output");
const QString SheetKey = QStringLiteral("sheet");
const QString TemplateMarker = QStringLiteral("template:");
/** A column's type and key: "column NAME = TYPE", "column NAME = TYPE, key", "column NAME = key".
 */
const QString ColumnKeyPrefix = QStringLiteral("column ");

/** A column setting's value as a job writes it. */
QString columnValueText(const ColumnSetting& column) {
    QStringList parts;
    if (column.type)
        parts << columnTypeName(*column.type);
    if (column.key)
        parts << QStringLiteral("key");
    return parts.join(QStringLiteral(", "));
}

/** The column setting of `value`, or nothing when it is not one. */
std::optional<ColumnSetting> columnSettingOf(const QString& name, const QString& value) {
    ColumnSetting column{name, std::nullopt, false};
    for (const QString& part : value.split(u',')) {
        const QString word = part.trimmed();
        if (word.compare(QLatin1String("key"), Qt::CaseInsensitive) == 0 && !column.key)
            column.key = true;
        else if (const std::optional<ColumnType> type = columnTypeOf(word); type && !column.type)
            column.type = type;
        else
            return std::nullopt;
    }
    if (!column.type && !column.key)
        return std::nullopt;
    return column;
}

QString formatLine() {
    return QString::fromLatin1(JobFormatName) + u' ' + QString::number(JobFormatVersion);
}

/** A value or key as long as a message may echo it; a NUL shows, rather than ending the text. */
QString shown(const QString& value) {
    constexpr qsizetype longest = 255;
    QString text = value.size() > longest ? value.left(longest) + QStringLiteral("...") : value;
    text.replace(QChar(0), QLatin1String("\\0"));
    return text;
}

/** The job file's keys of the option table, in lower case. */
const QHash<QString, const OptionRow*>& rowsByKey() {
    // Built once, on the first call. The hash holds pointers into the option table, so the table
    // must stay in place for the rest of the run. Rows with an empty job key are left out, so they
    // are neither read nor written.
    static const QHash<QString, const OptionRow*> rows = [] {
        QHash<QString, const OptionRow*> byKey;
        for (const OptionRow& row : optionTable())
            if (!row.jobKey().isEmpty())
                byKey.insert(row.jobKey().toLower(), &row);
        return byKey;
    }();
    return rows;
}

/** Whether a value spans lines: no option takes one. */
bool hasLineBreak(const QString& value) {
    return value.contains(u'\n') || value.contains(u'\r');
}

/** What an option takes, as its messages say it. */
QString takesOnOneLine(const OptionRow& row) {
    return row.takesText() + QStringLiteral(" on one line");
}

/** Closes a descriptor when it goes. */
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

/** What a file that is no regular file is, for the message that refuses it; empty: a file. */
QString notAFile(mode_t mode) {
    if (S_ISREG(mode) || S_ISDIR(mode)) // a folder gets the file error's own words
        return QString();
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

class JobReader {
public:
    explicit JobReader(const QString& path) : m_path(path) {}

    /** The job of the file at m_path. */
    Job read() {
        return withFileErrors([this] {
            // A FIFO or a device would have the window or the run wait for a writer, or read
            // without end: looked at before opening, and opened without waiting.
            if (m_path.isEmpty())
                throw FileError(FileErrorText::InvalidName);
            const QByteArray name = encodeFileName(m_path);
            struct stat st {};
            if (::stat(name.constData(), &st) == 0)
                refuseUnlessFile(st.st_mode);
            int fd = -1;
            do {
                fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0)
                throwFileError(errno, m_path);
            const Descriptor file(fd);
            // It may have been replaced since stat.
            if (::fstat(fd, &st) != 0)
                throwFileError(errno, m_path);
            refuseUnlessFile(st.st_mode);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            TextFileReader reader(fd, m_path);
            readFrom(reader);
        });
    }

    /** The job that a file with `bytes` would hold. */
    Job read(QByteArrayView bytes) {
        return withFileErrors([&] {
            // Through the files' own reader, so bytes and a file give one job.
            const Descriptor memory(::memfd_create("job", MFD_CLOEXEC));
            if (memory.fd() < 0)
                throwFileError(errno, m_path);
            writeToDescriptor(memory.fd(), bytes, m_path);
            ::lseek(memory.fd(), 0, SEEK_SET);
            TextFileReader reader(memory.fd(), m_path);
            readFrom(reader);
        });
    }

private:
    template <class Read> Job withFileErrors(Read read) {
        try {
            read();
        } catch (const FileError& e) {
            throw JobError(m_path + QStringLiteral(": ") +
                           (e.code() ? fileErrorExplanation(e.code(), m_path) : e.message()));
        }
        return std::move(m_job);
    }

    void refuseUnlessFile(mode_t mode) const {
        if (const QString what = notAFile(mode); !what.isEmpty())
            throw JobError(
                QStringLiteral("%1: a job is read from a file, not from %2").arg(m_path, what));
    }

    [[noreturn]] void fail(qint64 line, const QString& what) const {
        throw JobError(QStringLiteral("%1: line %2: %3").arg(m_path).arg(line).arg(what));
    }

    void readHeader(TextFileReader& reader) {
        const QString first =
            reader.atEnd() ? QString() : trimmedBlanks(reader.readLine()).toString();
        // The blank after the name is part of the match, so a longer word that merely begins with
        // the name is refused. An empty file gives an empty first line and fails the same way.
        const QString name = QString::fromLatin1(JobFormatName) + u' ';
        bool number = false;
        const int version = first.startsWith(name) ? first.mid(name.size()).toInt(&number) : 0;
        if (!number || version < 1)
            fail(1, QStringLiteral("not a Quelbrix job: its first line is not \"%1\"")
                        .arg(formatLine()));
        if (version > JobFormatVersion)
            fail(1, QStringLiteral("a job of a newer version (format %1); this version reads "
                                   "format %2")
                        .arg(version)
                        .arg(JobFormatVersion));
    }

    void readFrom(TextFileReader& reader) {
        readHeader(reader);
        const QString jobFolder = QFileInfo(m_path).absolutePath();
        QString previousKey;
        while (!reader.atEnd()) {
            const QString line = reader.readLine();
            const qint64 number = reader.lineNumber();
            const QString trimmed = trimmedBlanks(line).toString();
            if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
                continue;
            if (trimmed == TemplateMarker) {
                readTemplate(reader);
                return;
            }
            const qsizetype equals = line.indexOf(u'=');
            const QString key =
                equals < 0 ? QString() : trimmedBlanks(QStringView(line).left(equals)).toString();
            // A key cannot be escaped: one over two lines would be two lines when written back.
            if (key.isEmpty() || hasLineBreak(key))
                fail(number, QStringLiteral("not \"key = value\" or \"%1\": \"%2\"")
                                 .arg(TemplateMarker, shown(trimmed)));
            const QString raw = trimmedBlanks(QStringView(line).mid(equals + 1)).toString();
            const QString value = jobValueOf(raw);
            const QString lower = key.toLower();

            // A key given twice is refused whether this version knows it or not: the version
            // that does would refuse it, and a key that stands twice is no place to keep the
            // keys that followed it.
            const qint64 first = m_job.keyLines.value(lower, m_unknownLines.value(lower, 0));
            if (first > 0)
                fail(number, QStringLiteral("%1 is given twice (first on line %2)")
                                 .arg(shown(key))
                                 .arg(first));
            if (lower.startsWith(ColumnKeyPrefix) && lower.size() > ColumnKeyPrefix.size()) {
                const QString name =
                    trimmedBlanks(QStringView(key).mid(ColumnKeyPrefix.size())).toString();
                const std::optional<ColumnSetting> column = columnSettingOf(name, value);
                if (!column)
                    fail(number, QStringLiteral("%1 takes a type (%2) and \"key\", separated by "
                                                "a comma, not \"%3\"")
                                     .arg(key,
                                          QStringLiteral("text, integer, bigint, decimal, "
                                                         "float, boolean, date, timestamp, "
                                                         "time"),
                                          shown(value)));
                m_job.keyLines.insert(lower, number);
                previousKey = key;
                m_job.settings.columns.push_back(*column);
                continue;
            }
            const OptionRow* row = rowsByKey().value(lower);
            if (!row && lower != RecordsKey && lower != OutputKey && lower != SheetKey) {
                // A newer version's setting: kept for writing back, not used.
                m_job.unknownKeys.push_back(JobUnknownKey{key, raw, previousKey, number});
                m_unknownLines.insert(lower, number);
                previousKey = key;
                continue;
            }
            m_job.keyLines.insert(lower, number);
            previousKey = key;
            if (lower == SheetKey) {
                m_job.sheet = value;
            } else if (row) {
                // As the writer checks: a job read is a job that can be saved again.
                if (hasLineBreak(value) || !row->setValueText(m_job.settings, value))
                    fail(number,
                         QStringLiteral("%1 takes %2, not \"%3\"")
                             .arg(key,
                                  hasLineBreak(value) ? takesOnOneLine(*row) : row->takesText(),
                                  shown(value)));
            } else {
                // Relative to the job, wherever it is run from. A name starting with ":" is a file
                // of that name too, not one of Qt's resources.
                const QString file =
                    value.isEmpty()
                        ? QString()
                        : QDir::cleanPath(QDir(jobFolder).absoluteFilePath(
                              value.startsWith(u':') ? QStringLiteral("./") + value : value));
                (lower == RecordsKey ? m_job.records : m_job.output) = file;
            }
        }
    }

    void readTemplate(TextFileReader& reader) {
        // The file's last line break ends the template's last line: it is not part of it.
        QStringList lines;
        m_job.templateFile = m_path;
        m_job.templateFirstLine = reader.lineNumber() + 1;
        while (!reader.atEnd())
            lines << reader.readLine();
        m_job.hasTemplate = true;
        m_job.templateText = lines.join(u'\n');
    }

    QString m_path;
    Job m_job;
    /** The line of each key this version does not know, by the key in lower case. */
    QHash<QString, qint64> m_unknownLines;
};

class JobWriter {
public:
    JobWriter(const Job& job, const QString& path)
        : m_job(job), m_folder(QFileInfo(path).absolutePath()),
          m_written(job.unknownKeys.size(), false) {}

    QByteArray bytes() {
        m_text = formatLine() + u'\n';
        writeUnknownAfter(QString());
        for (const OptionRow& row : optionTable()) {
            const QString key = row.jobKey();
            if (key.isEmpty())
                continue;
            const QString value = row.valueText(m_job.settings);
            RunSettings readBack;
            if (hasLineBreak(value) || !row.setValueText(readBack, value) ||
                row.valueText(readBack) != value)
                throw JobError(QStringLiteral("A job cannot keep %1 \"%2\": it takes %3")
                                   .arg(key, shown(value), takesOnOneLine(row)));
            writeLine(key, jobValueWritten(value));
        }
        writePath(RecordsKey, m_job.records);
        writePath(OutputKey, m_job.output);
        // Only a job that reads a spreadsheet's other sheet has one.
        if (!m_job.sheet.isEmpty())
            writeLine(SheetKey, jobValueWritten(m_job.sheet));
        // The columns the user typed or keyed, in their order; the rest is inferred each run.
        for (const ColumnSetting& column : m_job.settings.columns) {
            const QString value = columnValueText(column);
            if (value.isEmpty())
                continue;
            if (column.name.isEmpty() || column.name.contains(u'=') || hasLineBreak(column.name) ||
                QStringView(column.name) != trimmedBlanks(column.name))
                throw JobError(QStringLiteral("A job cannot keep the column \"%1\": a name "
                                              "with \"=\", a line break or blanks around it "
                                              "cannot be a key")
                                   .arg(shown(column.name)));
            writeLine(ColumnKeyPrefix + column.name, value);
        }
        // Those whose neighbour is gone.
        for (std::size_t i = 0; i < m_job.unknownKeys.size(); ++i)
            if (!m_written[i])
                writeUnknown(i);
        if (m_job.hasTemplate) {
            m_text += TemplateMarker + u'\n';
            if (!m_job.templateText.isEmpty()) {
                // The lines the template editor makes of it, each ended by a line break. A
                // Ctrl-Z would end the file's text where it is read: refused, not cut.
                qsizetype number = 0;
                for (const QString& line : splitEditorLines(m_job.templateText)) {
                    ++number;
                    if (line.contains(QChar(26)))
                        throw JobError(QStringLiteral("A job cannot keep the template: its line "
                                                      "%1 holds a Ctrl-Z (code 26), which ends "
                                                      "a text file")
                                           .arg(number));
                    m_text += line + u'\n';
                }
            }
        }
        return m_text.toUtf8();
    }

private:
    void writeLine(const QString& key, const QString& value) {
        m_text += value.isEmpty() ? key + QStringLiteral(" =\n")
                                  : key + QStringLiteral(" = ") + value + u'\n';
        // Each written key pulls in the unknown keys that followed it, and those pull in their own
        // followers through this same call, which restores a whole chain in order.
        writeUnknownAfter(key);
    }

    void writePath(const QString& key, const QString& file) {
        if (file.isEmpty())
            return;
        const QString relative = QDir(m_folder).relativeFilePath(file);
        // As read back, a name starting with ":" would be one of Qt's resources.
        writeLine(key, jobValueWritten(relative.startsWith(u':') ? QStringLiteral("./") + relative
                                                                 : relative));
    }

    void writeUnknown(std::size_t i) {
        m_written[i] = true;
        const JobUnknownKey& unknown = m_job.unknownKeys[i];
        // As it was read where it reads back so; escaped where a line break, a CR at its end
        // or a NUL would change the file or the value.
        const QString value = jobValueOf(unknown.value);
        writeLine(unknown.key, jobValueWritableAsIs(unknown.value, value) ? unknown.value
                                                                          : jobValueEscaped(value));
    }

    /** The unknown keys that followed `key` where they were read, each with its own followers. */
    void writeUnknownAfter(const QString& key) {
        for (std::size_t i = 0; i < m_job.unknownKeys.size(); ++i)
            if (!m_written[i] &&
                m_job.unknownKeys[i].after.compare(key, Qt::CaseInsensitive) == 0 &&
                (key.isEmpty() == m_job.unknownKeys[i].after.isEmpty()))
                writeUnknown(i);
    }

    // A reference, not a copy: the job must outlive the writer.
    const Job& m_job;
    QString m_folder;
    std::vector<bool> m_written;
    QString m_text;
};

} // namespace

Job readJob(const QString& path) {
    return JobReader(path).read();
}

Job readJobBytes(QByteArrayView bytes, const QString& path) {
    return JobReader(path).read(bytes);
}

QByteArray jobFileBytes(const Job& job, const QString& path) {
    return JobWriter(job, path).bytes();
}

void saveJob(const Job& job, const QString& path, SaveMessage message) {
    // The bytes are complete before the file is touched, so a job that cannot be kept throws while
    // the old file is still as it was.
    const QByteArray bytes = jobFileBytes(job, path);
    saveWholeFile(path, bytes, message);
}

QString unknownKeysWarning(const Job& job, const QString& path) {
    if (job.unknownKeys.empty())
        return QString();
    QStringList keys;
    for (const JobUnknownKey& unknown : job.unknownKeys)
        keys << QStringLiteral("%1 (line %2)").arg(shown(unknown.key)).arg(unknown.line);
    return path + QStringLiteral(": settings this version does not know: ") +
           keys.join(QLatin1String(", "));
}

RunSettings jobRunSettings(const Job& job) {
    RunSettings settings = job.settings;
    settings.templateText =
        job.hasTemplate ? templateText(splitEditorLines(job.templateText)) : QString();
    settings.templateFile = job.templateFile;
    settings.templateFirstLine = job.templateFirstLine;
    return settings;
}
