// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/generation_run.h"

#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

class TForm;
class TLabel;
class TPageControl;
class TTabSheet;

/** The window's messages and the captions its code puts together: each is one hidden label. */
enum class Message {
    ErrFldNameNotTerm,
    ErrFldNameNotAvail,
    MsgCSVcorrected,
    MsgTooManyFldNames,
    ErrAnalyzeFldNames,
    MsgExtractSuccess,
    ErrNoPrefixSuffix,
    CaptionInsertFldName,
    CaptionInsertFldValuePlaceholder,
    CaptionInsertFldValuePlaceholderAsStr,
    CaptionInsertFldValuePlaceholderUserdef,
    ErrNoFld,
    CaptionInsertAll,
    CaptionPreviewMemo,
    CaptionPreviewFile,
    MsgPreviewNoRecord,
    ErrGroupSize,
    MsgRecordsDone,
    MsgCancelled,
    MsgShowingCode,
    MsgWroteFile,
    MsgRecordsNotKept,
    MsgCsvLook,
    CaptionUseCsvLook,
    FilterRecords,
    FilterTemplates,
    FilterSql,
    FilterJson,
    FilterHtml,
    FilterAll,
    ErrDateNotInFormat,
    ErrNotANumber,
    ErrUnknownFilter,
    ErrPieceNotClosed,
    ErrPieceCrossed,
    CaptionInsertFilter,
    FilterJobs,
    CaptionJobTitle,
    CaptionNewJob,
    MsgUnsavedJob,
    CaptionDiscard,
    MsgJobMissing,
    ErrJobValue,
    MsgJobUnknownKeys,
    MsgSettingsJob,
    MsgSettingsJobChanged,
    MsgSettingsWindow,
    FilterSheets,
    CaptionFileNames,
    ErrNoFileNameTemplate,
    ErrUnsafeFileName,
    ErrFileNameNotAFile,
    ErrFileNameTemplate,
    MsgFilesReplaced,
    CaptionYes,
    MsgFilesWritten,
    ErrFileNameTaken,
    MsgCodeTooBig,
    MsgCodeNotShown,
    MsgJobChangedOnDisk,
    CaptionSaveAnyway,
    MsgCodeLineTooLong,
    ErrTemplateLine,
    ErrFileNameEmpty,
    ErrFileNameAbsolute,
    ErrFileNameParent,
    ErrFileNameControl,
    ErrFileNameLink,
    ErrFileNameTooLong,
    ErrFileNameDot,
    ErrFileNameIsInput,
    ErrFileIsInput,
    ErrFileWriteFailed,
    MsgStagingRemoved,
    ErrUnknownOperator,
    ErrBadList,
    ErrBadExpression,
    ErrMisplacedElse,
    ErrNestedLoop,
    ErrLoopText,
    CaptionInsertLoop,
    ErrLoopTooLarge,
    ErrWhere,
    MsgPreviewTaken,
    ErrGroupByField,
    ErrGroupText,
    ErrDidYouMean,
    ErrHeaderFields,
    ErrNotALookupKey,
    ErrLookupNoFile,
    ErrLookupTooLarge,
    ErrLookupUnreadable,
    ErrLookupNoField,
    ErrLookupEmpty,
    ErrLoopNoHeader,
    CaptionInsertPiece,
    CaptionPieceFilled,
    CaptionPieceEmpty,
    CaptionPieceEqual,
    CaptionPieceNotEqual,
    CaptionPieceLess,
    CaptionPieceLessOrEqual,
    CaptionPieceGreater,
    CaptionPieceGreaterOrEqual,
    CaptionPieceMatches,
    CaptionPieceOneOf,
    CaptionPieceElse,
    CaptionInsertComputed,
    CaptionComputedRecord,
    CaptionComputedGroup,
    CaptionComputedNow,
    CaptionComputedNowFormat,
    ErrWhereComputed,
    ErrNotOfType,
    MsgColumnsRead,
    CaptionColumnHeads,
    CaptionColumnInferred,
    CaptionSqlTemplate,
    CaptionSqlStatement,
    CaptionSqlDialect,
    CaptionSqlTable,
    MsgReplaceTemplate,
    CaptionReplace,
    CaptionMakeTemplate,
    ErrSqlKeyNotColumn,
    ErrSqlNeedsKeys,
    ErrSqlNeedsNonKey,
    ErrSqlNoColumns
};

/**
 * The window's messages, which caption files translate: each is a hidden label on the Messages
 * page, named as the caption file names it. Every part of the window takes its texts from here.
 */
class MessageCatalog {
public:
    /** Creates the Messages page in `pages` with its labels, as components of `form`. */
    MessageCatalog(TForm& form, TPageControl* pages);

    /** A message as its label reads now, filled with `args`. */
    QString text(Message id, const QVariantList& args = {}) const;
    /** The caption of the "Insert filter" entry for filterRows()[`filter`]. */
    QString filterCaption(std::size_t filter) const;
    /** The text of the message label named `name` (a record format's dialog filter). */
    std::optional<QString> textNamed(const QString& name) const;
    /** The run's messages as their labels read now. */
    RunMessages runMessages() const;
    /** The messages about file names as their labels read now. */
    FileNameMessages fileNameMessages() const;

    TTabSheet* page() const { return m_page; }

private:
    TLabel* label(Message id) const { return m_labels[std::size_t(id)]; }

    TTabSheet* m_page;
    std::vector<TLabel*> m_labels;       // by Message
    std::vector<TLabel*> m_filterLabels; // by filter
};
