#include "csv/csv_split.h"

void SplitCsvLine(const QString& line, QStringList& fields, QChar sep) {
    fields.clear();
    const QStringView rest(line);
    const qsizetype n = rest.size();
    qsizetype pos = 0; // start of the rest
    for (;;) {
        const bool quoted = pos < n && rest[pos] == QLatin1Char('"');
        qsizetype hit = -1;
        if (quoted) {
            // The opening quote takes part in the search: «";x» ends at once.
            for (qsizetype i = pos; i + 1 < n; ++i) {
                if (rest[i] == QLatin1Char('"') && rest[i + 1] == sep) {
                    hit = i;
                    break;
                }
            }
        } else {
            hit = rest.indexOf(sep, pos);
        }
        QStringView field = hit >= 0 ? rest.mid(pos, hit + (quoted ? 1 : 0) - pos) : rest.mid(pos);
        if (quoted)
            field = field.size() < 2 ? QStringView() : field.mid(1, field.size() - 2);
        fields.append(field.toString());
        if (hit < 0)
            return;
        pos = hit + (quoted ? 2 : 1);
    }
}

QChar SelectedSeparator(const QString& displayedText) {
    if (displayedText.isEmpty() || displayedText == QLatin1String("[TAB]"))
        return QChar(TabChar);
    return displayedText.at(0);
}

QString SeparatorDisplayName(QChar sep) {
    switch (sep.unicode()) {
    case TabChar:
        return QStringLiteral("[TAB]");
    case u';':
        return QStringLiteral("semicolon");
    case u',':
        return QStringLiteral("comma");
    default:
        return QString(sep);
    }
}
