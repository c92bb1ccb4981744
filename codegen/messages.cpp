// SPDX-License-Identifier: MIT
#include "codegen/messages.h"

#include "codegen/placeholders.h"
#include "core/message_format.h"

namespace {
// As long as the template context a fault message shows: a reader takes in this much.
constexpr qsizetype MaxEchoedName = 255;

QString readableName(const QString& name) {
    return name.size() <= MaxEchoedName ? name : name.left(MaxEchoedName) + QStringLiteral("...");
}
} // namespace

QString templateErrorMessage(const TemplateError& error, const QString& notTerminated,
                             const QString& notAvailable) {
    if (error.kind == TemplateError::Kind::NotTerminated)
        return formatMessage(notTerminated,
                             {error.prefixSuffix, lineBreak(), lineBreak(), error.context});
    return formatMessage(notAvailable, {lineBreak(), readableName(error.name), lineBreak()});
}
