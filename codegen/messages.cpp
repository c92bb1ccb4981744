// SPDX-License-Identifier: MIT
#include "codegen/messages.h"

#include "codegen/placeholders.h"
#include "core/message_format.h"

namespace {
// As long as the template context a fault message shows: a reader takes in this much.
constexpr qsizetype MaxEchoedName = 255;

// The length counts UTF-16 units and the dots come on top, so a shortened name has 258 characters.
QString readableName(const QString& name) {
    return name.size() <= MaxEchoedName ? name : name.left(MaxEchoedName) + QStringLiteral("...");
}
} // namespace

QString templateErrorMessage(const TemplateError& error, const RunMessages& messages) {
    // The marks are put back around the name before the cut. A name of 254 characters between
    // one-character marks makes 256, so its closing mark is lost to the dots.
    const auto marked = [&] {
        return readableName(error.prefixSuffix + error.name + error.prefixSuffix);
    };
    switch (error.kind) {
    case TemplateError::Kind::NotTerminated:
        return formatMessage(messages.notTerminated,
                             {error.prefixSuffix, lineBreak(), lineBreak(), error.context});
    case TemplateError::Kind::BadFilter:
        return formatMessage(messages.unknownFilter, {marked()});
    case TemplateError::Kind::PieceNotClosed:
        return formatMessage(messages.pieceNotClosed, {marked()});
    case TemplateError::Kind::PieceCrossed:
        return formatMessage(messages.pieceCrossed, {marked()});
    case TemplateError::Kind::NotAvailable:
        break;
    }
    // Reached by NotAvailable alone, as the other kinds return inside the switch; the name goes
    // between two line breaks, without its marks.
    return formatMessage(messages.notAvailable,
                         {lineBreak(), readableName(error.name), lineBreak()});
}
