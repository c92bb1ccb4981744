// SPDX-License-Identifier: MIT
#include "options/job_file.h"

#include "codegen/placeholders.h"
#include "core/app_error.h"
#include "core/editor_lines.h"
#include "core/file_error.h"
#include "core/text_file.h"
#include "core/text_rules.h"
#include "options/option_table.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <optional>

namespace {

const QString RecordsKey = QStringLiteral("records");
const QString OutputKey = QStringLiteral("output");
const QString SheetKey = QStringLiteral("sheet");
const QString TemplateMarker = QStringLiteral("template:");

QString formatLine() {
    return QString::fromLatin1(JobFormatName) + u' ' + QString::number(JobFormatVersion);
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

/** A value as the file has it (trimmed) to the value itself: quotes around it taken off. */
QString unquoted(const QString& raw) {
    if (raw.size() >= 2 && raw.startsWith(u'"') && raw.endsWith(u'"'))
        return raw.mid(1, raw.size() - 2);
    return raw;
}

/** A value as the file keeps it: quoted where blanks at its ends or a first quote would go. */
QString quoted(const QString& value) {
    if (!value.isEmpty() &&
        (isBlank(value.front()) || isBlank(value.back()) || value.front() == u'"'))
        return u'"' + value + u'"';
    return value;
}

/** A value as long as a message may echo it. */
QString shown(const QString& value) {
    constexpr qsizetype longest = 255;
    return value.size() > longest ? value.left(longest) + QStringLiteral("...") : value;
}

/** The job file's keys of the option table, in lower case. */
const QHash<QString, const OptionRow*>& rowsByKey() {
    static const QHash<QString, const OptionRow*> rows = [] {
        QHash<QString, const OptionRow*> byKey;
        for (const OptionRow& row : optionTable())
            if (!row.jobKey().isEmpty())
                byKey.insert(row.jobKey().toLower(), &row);
        return byKey;
    }();
    return rows;
}

/** Whether a value would end its line early when written. */
bool hasLineBreak(const QString& value) {
    return value.contains(u'\n') || value.contains(u'\r');
}

class JobReader {
public:
    explicit JobReader(const QString& path) : m_path(path) {}

    Job read() {
        try {
            TextFileReader reader(m_path);
            readFrom(reader);
        } catch (const FileError& e) {
            throw JobError(m_path + QStringLiteral(": ") +
                           (e.code() ? fileErrorExplanation(e.code(), m_path) : e.message()));
        }
        return std::move(m_job);
    }

private:
    [[noreturn]] void fail(qint64 line, const QString& what) const {
        throw JobError(QStringLiteral("%1: line %2: %3").arg(m_path).arg(line).arg(what));
    }

    void readHeader(TextFileReader& reader) {
        const QString first =
            reader.atEnd() ? QString() : trimmedBlanks(reader.readLine()).toString();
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
            if (key.isEmpty())
                fail(number, QStringLiteral("not \"key = value\" or \"%1\": \"%2\"")
                                 .arg(TemplateMarker, shown(trimmed)));
            const QString raw = trimmedBlanks(QStringView(line).mid(equals + 1)).toString();
            const QString value = unquoted(raw);
            const QString lower = key.toLower();

            const OptionRow* row = rowsByKey().value(lower);
            if (!row && lower != RecordsKey && lower != OutputKey && lower != SheetKey) {
                // A newer version's setting: kept for writing back, not used.
                m_job.unknownKeys.push_back(JobUnknownKey{key, raw, previousKey, number});
                previousKey = key;
                continue;
            }
            if (const auto first = m_job.keyLines.constFind(lower); first != m_job.keyLines.cend())
                fail(number,
                     QStringLiteral("%1 is given twice (first on line %2)").arg(key).arg(*first));
            m_job.keyLines.insert(lower, number);
            previousKey = key;
            if (lower == SheetKey) {
                m_job.sheet = value;
            } else if (row) {
                if (!row->setValueText(m_job.settings, value))
                    fail(number, QStringLiteral("%1 takes %2, not \"%3\"")
                                     .arg(key, row->takesText(), shown(value)));
            } else {
                // Relative to the job, wherever it is run from.
                const QString file = value.isEmpty()
                                         ? QString()
                                         : QDir::cleanPath(QDir(jobFolder).absoluteFilePath(value));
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
                throw JobError(
                    QStringLiteral("A job cannot keep %1 \"%2\": it takes %3 on one line")
                        .arg(key, shown(value), row.takesText()));
            writeLine(key, quoted(value));
        }
        writePath(RecordsKey, m_job.records);
        writePath(OutputKey, m_job.output);
        // Only a job that reads a spreadsheet's other sheet has one.
        if (!m_job.sheet.isEmpty())
            writeLine(SheetKey, quoted(m_job.sheet));
        // Those whose neighbour is gone.
        for (std::size_t i = 0; i < m_job.unknownKeys.size(); ++i)
            if (!m_written[i])
                writeUnknown(i);
        if (m_job.hasTemplate) {
            m_text += TemplateMarker + u'\n';
            if (!m_job.templateText.isEmpty()) {
                // The lines the template editor makes of it, each ended by a line break.
                for (const QString& line : splitEditorLines(m_job.templateText))
                    m_text += line + u'\n';
            }
        }
        return m_text.toUtf8();
    }

private:
    void writeLine(const QString& key, const QString& value) {
        m_text += value.isEmpty() ? key + QStringLiteral(" =\n")
                                  : key + QStringLiteral(" = ") + value + u'\n';
        writeUnknownAfter(key);
    }

    void writePath(const QString& key, const QString& file) {
        if (file.isEmpty())
            return;
        const QString relative = QDir(m_folder).relativeFilePath(file);
        if (hasLineBreak(relative))
            throw JobError(
                QStringLiteral("A job cannot keep %1 \"%2\": a file name with a line break")
                    .arg(key, shown(relative)));
        writeLine(key, quoted(relative));
    }

    void writeUnknown(std::size_t i) {
        m_written[i] = true;
        const JobUnknownKey& unknown = m_job.unknownKeys[i];
        writeLine(unknown.key, unknown.value);
    }

    /** The unknown keys that followed `key` where they were read, each with its own followers. */
    void writeUnknownAfter(const QString& key) {
        for (std::size_t i = 0; i < m_job.unknownKeys.size(); ++i)
            if (!m_written[i] &&
                m_job.unknownKeys[i].after.compare(key, Qt::CaseInsensitive) == 0 &&
                (key.isEmpty() == m_job.unknownKeys[i].after.isEmpty()))
                writeUnknown(i);
    }

    const Job& m_job;
    QString m_folder;
    std::vector<bool> m_written;
    QString m_text;
};

} // namespace

Job readJob(const QString& path) {
    return JobReader(path).read();
}

QByteArray jobFileBytes(const Job& job, const QString& path) {
    return JobWriter(job, path).bytes();
}

void saveJob(const Job& job, const QString& path, SaveMessage message) {
    const QByteArray bytes = jobFileBytes(job, path);
    saveWholeFile(path, bytes, message);
}

QString unknownKeysWarning(const Job& job, const QString& path) {
    if (job.unknownKeys.empty())
        return QString();
    QStringList keys;
    for (const JobUnknownKey& unknown : job.unknownKeys)
        keys << QStringLiteral("%1 (line %2)").arg(unknown.key).arg(unknown.line);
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
