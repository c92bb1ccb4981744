// SPDX-License-Identifier: MIT
#include "codegen/messages.h"

#include "codegen/field_loops.h"
#include "codegen/placeholders.h"
#include "core/message_format.h"

#include <algorithm>

namespace {
// As long as the template context a fault message shows: a reader takes in this much.
constexpr qsizetype MaxEchoedName = 255;

// A name of exactly 255 characters stays whole; one of 256 comes back as its first 255 plus the
// three dots, 258 in all.
QString readableName(const QString& name) {
    return name.size() <= MaxEchoedName ? name : name.left(MaxEchoedName) + QStringLiteral("...");
}
/** A name close to the one written, and the header's fields, after a fault's message. */
QString hintsOf(const TemplateError& error, const RunMessages& messages) {
    // Each hint brings its own leading space, so the result can be put straight behind a message,
    // and an error without hints adds nothing.
    QString out;
    if (!error.closest.isEmpty())
        out += u' ' + formatMessage(messages.didYouMean, {readableName(error.closest)});
    // The names are joined before they are cut, so a long header loses its last fields and not the
    // end of each name.
    if (!error.fields.isEmpty())
        out += u' ' + formatMessage(messages.headerFields,
                                    {readableName(error.fields.join(QStringLiteral(", ")))});
    return out;
}
} // namespace

QString templateErrorHints(const TemplateError& error, const RunMessages& messages) {
    return hintsOf(error, messages);
}

qint64 templateLineAt(QStringView text, qsizetype at, qint64 firstLine) {
    qint64 line = firstLine;
    // A position past the text counts all its line ends; a negative one counts none and gives
    // firstLine.
    const qsizetype end = std::min(at, text.size());
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] == u'\n' ||
            (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            ++line;
    }
    return line;
}

QString withTemplatePlace(const QString& message, QStringView text, qsizetype at,
                          const QString& file, qint64 firstLine, const QString& editorLine) {
    if (at < 0)
        return message;
    const qint64 line = templateLineAt(text, at, firstLine);
    if (file.isEmpty())
        return formatMessage(editorLine, {line, message});
    // Joined, not filled in: a file name may hold a "%".
    return file + QStringLiteral(": line ") + QString::number(line) + QStringLiteral(": ") +
           message;
}

QString templateErrorMessage(const TemplateError& error, const RunMessages& messages) {
    // The marks are put back around the name before the cut, so they count towards the 255
    // characters and a name that is too long loses its closing mark.
    const auto marked = [&] {
        return readableName(error.prefixSuffix + error.name + error.prefixSuffix);
    };
    switch (error.kind) {
    case TemplateError::Kind::NotTerminated:
        // There is no name to show here, as the closing mark is missing; the context holds the
        // template text from where the search began.
        return formatMessage(messages.notTerminated,
                             {error.prefixSuffix, lineBreak(), lineBreak(), error.context});
    case TemplateError::Kind::BadFilter:
        // For a filter, addNameHints sets only the close name, so no list of header fields
        // follows.
        return formatMessage(messages.unknownFilter, {marked()}) + hintsOf(error, messages);
    case TemplateError::Kind::PieceNotClosed:
        return formatMessage(messages.pieceNotClosed, {marked()});
    case TemplateError::Kind::PieceCrossed:
        return formatMessage(messages.pieceCrossed, {marked()});
    case TemplateError::Kind::UnknownOperator:
        return formatMessage(messages.unknownOperator, {marked()});
    case TemplateError::Kind::BadList:
        return formatMessage(messages.badList, {marked()});
    case TemplateError::Kind::BadExpression:
        // The context is the fault of the expression as PieceTest::fault words it, with its
        // position, and is passed on uncut.
        return formatMessage(messages.badExpression, {marked(), error.context});
    case TemplateError::Kind::MisplacedElse:
        return formatMessage(messages.misplacedElse, {marked()});
    case TemplateError::Kind::NestedLoop:
        return formatMessage(messages.nestedLoop, {marked()});
    case TemplateError::Kind::LoopText:
        return formatMessage(messages.loopText, {marked(), readableName(error.context)});
    case TemplateError::Kind::LoopTooLarge:
        return formatMessage(messages.loopTooLarge, {marked(), qint64(MaxLoopsText)});
    case TemplateError::Kind::LoopNoHeader:
        return formatMessage(messages.loopNoHeader, {marked()});
    case TemplateError::Kind::NotAvailable:
        break;
    }
    // NotAvailable leaves the switch to end here. The name is shown without its marks, between
    // line breaks.
    return formatMessage(messages.notAvailable,
                         {lineBreak(), readableName(error.name), lineBreak()}) +
           hintsOf(error, messages);
}
