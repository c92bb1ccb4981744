// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

/** A file of the project's examples/ folder. */
inline QString examplePath(const char* name) {
    return QStringLiteral(QUELBRIX_SOURCE_DIR "/examples/") + QLatin1String(name);
}

/** A file of the tests' fixtures folder. */
inline QString fixturePath(const char* name) {
    return QStringLiteral(QUELBRIX_SOURCE_DIR "/tests/fixtures/") + QLatin1String(name);
}

/** A file's bytes, or a text that names it when it cannot be read (so a comparison fails). */
inline QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing) ") + path.toUtf8();
}

/**
 * The values an independent CSV writer wrote into the fixture csv/<name>.csv, from the JSON file
 * it wrote beside it: the header's names first, then each record's values.
 */
inline QList<QStringList> csvFixtureValues(const char* name) {
    const QByteArray json = bytesOf(fixturePath("csv/") + QLatin1String(name) + ".json");
    QList<QStringList> records;
    for (const QJsonValue row : QJsonDocument::fromJson(json).array()) {
        QStringList values;
        for (const QJsonValue v : row.toArray())
            values << v.toString();
        records << values;
    }
    return records;
}

/**
 * The code of the fixture's records for a template that puts every field between brackets
 * ("[@@id@@][@@name@@]..."), with no comment, no quote doubling and no replacing, as the window
 * saves it: each line break in a value, CR LF, CR or LF, comes out as CR LF.
 */
inline QString bracketedFixtureCode(const QList<QStringList>& records) {
    QString code;
    for (qsizetype r = 1; r < records.size(); ++r) {
        for (QString value : records[r]) {
            value.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
            code += u'[' + value.replace(QLatin1String("\n"), QLatin1String("\r\n")) + u']';
        }
        code += QLatin1String("\r\n");
    }
    return code;
}

/** The bracketing template for the fixture's header names. */
inline QString bracketTemplate(const QStringList& names) {
    QString text;
    for (const QString& name : names)
        text += QLatin1String("[@@") + name + QLatin1String("@@]");
    return text;
}
