// SPDX-License-Identifier: MIT
#include "core/code_file_name.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

/** `text` from its first character that is neither blank nor inside a leading SQL comment. */
QStringView pastBlanksAndComments(QStringView text) {
    // Blanks and comments can alternate, so each turn drops one comment and trims again. An
    // unclosed comment leaves an empty view, which the next turn returns.
    for (;;) {
        text = text.trimmed();
        if (text.startsWith(u"--")) {
            const qsizetype end = text.indexOf(u'\n');
            text = end < 0 ? QStringView() : text.mid(end + 1);
        } else if (text.startsWith(u"/*")) {
            const qsizetype end = text.indexOf(u"*/", 2);
            text = end < 0 ? QStringView() : text.mid(end + 2);
        } else {
            return text;
        }
    }
}

} // namespace

bool looksLikeSql(QStringView text) {
    static const QStringList statements{
        QStringLiteral("INSERT"),  QStringLiteral("UPDATE"),   QStringLiteral("DELETE"),
        QStringLiteral("SELECT"),  QStringLiteral("MERGE"),    QStringLiteral("UPSERT"),
        QStringLiteral("REPLACE"), QStringLiteral("CREATE"),   QStringLiteral("ALTER"),
        QStringLiteral("DROP"),    QStringLiteral("TRUNCATE"), QStringLiteral("WITH"),
        QStringLiteral("CALL"),    QStringLiteral("EXEC"),     QStringLiteral("EXECUTE"),
        QStringLiteral("GRANT"),   QStringLiteral("VALUES")};
    const QStringView start = pastBlanksAndComments(text);
    qsizetype end = 0;
    // The word ends at the first character that is not a letter, so "select*" and "SELECT(" both
    // give the bare keyword.
    while (end < start.size() && start[end].isLetter())
        ++end;
    // "INSERTED" is no statement: the word must end there.
    return end > 0 && statements.contains(start.left(end).toString(), Qt::CaseInsensitive);
}

QString codeFileFor(const QString& recordsFile, const QString& folder, bool sql) {
    const QFileInfo records(recordsFile);
    const QString extension = sql ? QStringLiteral(".sql") : QStringLiteral(".txt");
    const QDir dir(folder.isEmpty() ? records.absolutePath() : folder);
    // Only the last extension is replaced: "a.b.csv" becomes "a.b.sql".
    QString name = dir.filePath(records.completeBaseName() + extension);
    // The two names may be spelled differently, one relative and one absolute, so they are
    // compared as absolute paths.
    if (QFileInfo(name).absoluteFilePath() == records.absoluteFilePath())
        name = dir.filePath(records.completeBaseName() + QStringLiteral("-code") + extension);
    return name;
}
