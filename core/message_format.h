// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

/**
 * Fills a message text like printf: each "%s" takes the next argument as text, each "%d" the
 * next as a whole number, "%%" is one percent sign. Extra arguments are ignored.
 * A text whose placeholders do not fit the arguments (too few, a text for "%d", an unknown
 * "%x") throws AppError: captions come from editable files, so this must never crash.
 */
QString formatMessage(const QString& text, const QVariantList& args);

/** The line break that messages use as an argument. */
inline QString lineBreak() {
    return QStringLiteral("\r\n");
}
