// SPDX-License-Identifier: MIT
#include "codegen/expansion_options.h"

#include <utility>

namespace {

QString sizeText(qsizetype characters) {
    // Widened before the doubling, so the product cannot overflow where qsizetype has 32 bits.
    const qint64 bytes = qint64(characters) * 2; // as the code is held: UTF-16
    // A whole number of MiB is written as such, another size in exact bytes: the default limit of
    // 1 << 27 characters is 1 << 28 bytes and reads "256 MiB", while 1000 characters read "2000
    // bytes".
    if (bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace

// The base class is built first, so the message has read field before the last initializer moves
// it away.
RecordTooLargeError::RecordTooLargeError(Cause cause, int row, qsizetype limit, qint64 line,
                                         QString field)
    : AppError([&] {
          const QString where = line > 0
                                    ? QStringLiteral("Line %1: the code of this record").arg(line)
                                    : QStringLiteral("The code of a record");
          QString why;
          if (cause == Cause::Row)
              why = QStringLiteral("find-and-replace row %1 makes it grow").arg(row);
          else if (cause == Cause::Filters)
              why = QStringLiteral("the filters of field %1 make its value grow").arg(field);
          else
              why = QStringLiteral("the values put in for the placeholders make it grow (a "
                                   "value may hold a placeholder that the template uses more "
                                   "than once)");
          return QStringLiteral("%1 grows past %2; %3.").arg(where, sizeText(limit), why);
      }()),
      cause(cause), row(row), limit(limit), line(line), field(std::move(field)) {}

// Builds a new error because the message is composed in the constructor; a copy with another line
// would keep the old text.
RecordTooLargeError RecordTooLargeError::atLine(qint64 atLine) const {
    return RecordTooLargeError(cause, row, limit, atLine, field);
}

RecordTooLargeError RecordTooLargeError::at(const QString& atField, qint64 atLine) const {
    return RecordTooLargeError(cause, row, limit, atLine, atField);
}
