// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/message_texts.h"

#include <QString>
#include <QStringView>

class TemplateError;

/** The texts of the run's messages; the window passes its message labels' captions. */
struct RunMessages {
    QString notTerminated = QString::fromUtf8(MessageText::FieldNameNotTerminated);
    QString notAvailable = QString::fromUtf8(MessageText::FieldNameNotAvailable);
    QString noPrefixSuffix = QString::fromUtf8(MessageText::NoPrefixSuffix);
    QString groupSize = QString::fromUtf8(MessageText::GroupSizeNotWhole);
    QString dateNotInFormat = QString::fromUtf8(MessageText::DateNotInFormat);
    QString notANumber = QString::fromUtf8(MessageText::NotANumber);
    QString unknownFilter = QString::fromUtf8(MessageText::UnknownFilter);
    QString pieceNotClosed = QString::fromUtf8(MessageText::PieceNotClosed);
    QString pieceCrossed = QString::fromUtf8(MessageText::PieceCrossed);
    QString unknownOperator = QString::fromUtf8(MessageText::UnknownOperator);
    QString badList = QString::fromUtf8(MessageText::BadList);
    QString badExpression = QString::fromUtf8(MessageText::BadExpression);
    QString misplacedElse = QString::fromUtf8(MessageText::MisplacedElse);
    QString nestedLoop = QString::fromUtf8(MessageText::NestedLoop);
    QString loopText = QString::fromUtf8(MessageText::LoopText);
    QString loopTooLarge = QString::fromUtf8(MessageText::LoopTooLarge);
    QString loopNoHeader = QString::fromUtf8(MessageText::LoopNoHeader);
    QString whereFault = QString::fromUtf8(MessageText::WhereFault);
    QString groupByField = QString::fromUtf8(MessageText::GroupByField);
    QString groupText = QString::fromUtf8(MessageText::GroupTextFault);
    QString didYouMean = QString::fromUtf8(MessageText::DidYouMean);
    QString notALookupKey = QString::fromUtf8(MessageText::NotALookupKey);
    QString headerFields = QString::fromUtf8(MessageText::HeaderFields);
    QString lookupNoFile = QString::fromUtf8(MessageText::LookupNoFile);
    QString lookupTooLarge = QString::fromUtf8(MessageText::LookupTooLarge);
    QString lookupUnreadable = QString::fromUtf8(MessageText::LookupUnreadable);
    QString lookupNoField = QString::fromUtf8(MessageText::LookupNoField);
    QString lookupEmpty = QString::fromUtf8(MessageText::LookupEmpty);
    QString whereComputed = QString::fromUtf8(MessageText::WhereComputed);
    QString notOfType = QString::fromUtf8(MessageText::NotOfType);
    QString sqlKeyNotColumn = QString::fromUtf8(MessageText::SqlKeyNotColumn);
    QString sqlNeedsKeys = QString::fromUtf8(MessageText::SqlNeedsKeys);
    QString sqlNeedsNonKey = QString::fromUtf8(MessageText::SqlNeedsNonKey);
    QString sqlNoColumns = QString::fromUtf8(MessageText::SqlNoColumns);
    /** The place of a template fault when the template is the editor's, not a file. */
    QString templateLine = QString::fromUtf8(MessageText::TemplateLine);
};

/**
 * The message for a template error (a name longer than 255 characters is cut there, "..."
 * added), filled into the text of `messages` for its kind. Throws AppError when a text does not
 * fit its arguments.
 */
QString templateErrorMessage(const TemplateError& error, const RunMessages& messages = {});
/** A close name and the header's fields after a fault's message, as `error` has them. */
QString templateErrorHints(const TemplateError& error, const RunMessages& messages);

/**
 * The line of `text` (counted from `firstLine`) on which the character at `at` (0-based)
 * stands; each CR LF, lone CR and lone LF ends a line.
 */
qint64 templateLineAt(QStringView text, qsizetype at, qint64 firstLine = 1);

/**
 * `message` with the place of the fault at `at` of `text` before it, as file messages name
 * theirs: "FILE: line N: message", or `editorLine` filled with the line and the message when
 * `file` is empty (the window's template editor). Unchanged when `at` is -1.
 */
QString withTemplatePlace(const QString& message, QStringView text, qsizetype at,
                          const QString& file, qint64 firstLine, const QString& editorLine);

/** The texts of the messages about file names of a run into many files. */
struct FileNameMessages {
    QString empty = QString::fromUtf8(MessageText::FileNameEmpty);
    QString absolute = QString::fromUtf8(MessageText::FileNameAbsolute);
    QString parentPart = QString::fromUtf8(MessageText::FileNameParent);
    QString control = QString::fromUtf8(MessageText::FileNameControl);
    QString link = QString::fromUtf8(MessageText::FileNameLink);
    QString tooLong = QString::fromUtf8(MessageText::FileNameTooLong);
    QString dot = QString::fromUtf8(MessageText::FileNameDot);
    QString isInput = QString::fromUtf8(MessageText::FileNameIsInput);
    /** A file that is an input, found when the files are moved into place. */
    QString fileIsInput = QString::fromUtf8(MessageText::FileIsInput);
    QString writeFailed = QString::fromUtf8(MessageText::FileWriteFailed);
    QString fileNameNotAFile = QString::fromUtf8(MessageText::FileNameNotAFile);
    QString fileNameTemplate = QString::fromUtf8(MessageText::FileNameTemplateFault);
    /** A name that a link or a folder made unusable after the run, before the move. */
    QString takenMeanwhile = QString::fromUtf8(MessageText::FileNameTakenMeanwhile);
};
