// SPDX-License-Identifier: MIT
#include "codegen/messages.h"

#include "codegen/placeholders.h"
#include "core/message_format.h"

QString TemplateErrorMessage(const TemplateError& error, const QString& notTerminated,
                             const QString& notAvailable) {
    if (error.kind == TemplateError::Kind::NotTerminated)
        return formatMessage(notTerminated,
                             {error.prefixSuffix, lineBreak(), lineBreak(), error.context});
    return formatMessage(notAvailable, {lineBreak(), error.name, lineBreak()});
}
