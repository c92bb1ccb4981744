// SPDX-License-Identifier: MIT
#include "core/message_format.h"

#include "core/app_error.h"

namespace {
// Quotes the whole text, not just the bad placeholder. It never returns, so the checks below need
// no else branch.
[[noreturn]] void badFormat(const QString& text) {
    throw AppError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(text));
}
} // namespace

// One pass over the text: "%d of %s" with 3 and "x" gives "3 of x". Inserted arguments are not
// scanned again, so a "%" inside one stays as it is.
QString formatMessage(const QString& text, const QVariantList& args) {
    QString out;
    out.reserve(text.size() + 64);
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 >= text.size())
            badFormat(text);
        const QChar kind = text.at(++i);
        if (kind == QLatin1Char('%')) {
            out += kind;
            continue;
        }
        if (next >= args.size())
            badFormat(text);
        const QVariant& arg = args.at(next++);
        if (kind == QLatin1Char('s') || kind == QLatin1Char('S')) {
            if (arg.typeId() != QMetaType::QString)
                badFormat(text);
            out += arg.toString();
        } else if (kind == QLatin1Char('d') || kind == QLatin1Char('D')) {
            bool ok = false;
            const qlonglong n = arg.toLongLong(&ok);
            // toLongLong() would also accept the text "12", so the type is checked as well.
            if (!ok || arg.typeId() == QMetaType::QString)
                badFormat(text);
            out += QString::number(n);
        } else {
            // Widths are not supported: in "%5d" the "5" is read as the kind and ends here.
            badFormat(text);
        }
    }
    return out;
}
