// SPDX-License-Identifier: MIT
#include "app/component_order.h"

#include "codegen/value_steps.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Options and caption files list the components in this order, and a saved caption file must
// stay as it was: new components go at the end, never between.
const char* const Before[] = {
    "Panel1",
    "ButtonAbout",
    "PageControl1",
    "TabSheetCSV",
    "RichEditRecords",
    "Panel2",
    "Label3",
    "Label1",
    "ComboBoxDelimiter",
    "RadioButtonMemo",
    "RadioButtonFile",
    "EditFileName",
    "BitBtnSelectCSVFile",
    "ButtonSaveCaptions",
    "ButtonLoadCaptions",
    "Panel3",
    "Label5",
    "ButtonExtractFieldNames",
    "CheckBoxSortFieldNames",
    "TabSheetTemplate",
    "RichEditCodeTemplate",
    "Panel4",
    "Label4",
    "Label2",
    "Label9",
    "Label10",
    "Label11",
    "Label12",
    "EditPrefixSuffix",
    "BitBtnLoadCodeTemplate",
    "EditQuote",
    "EditPrefixUserDef",
    "EditSuffixUserDef",
    "EditSepAllFields",
    "TabSheetGenerateCode",
    "RichEditCode",
    "Panel5",
    "Label7",
    "Label6",
    "Label8",
    "CheckBoxTemplateComment",
    "CheckBoxQuotes",
    "CheckBoxCodeClear",
    "CheckBoxCRLF",
    "CheckBoxReplace1",
    "EditFind1",
    "EditReplace1",
    "CheckBoxReplace2",
    "EditFind2",
    "EditReplace2",
    "CheckBoxReplace3",
    "EditFind3",
    "EditReplace3",
    "ButtonGenerateCode",
    "BitBtnSaveCode",
    "TabSheetMessages",
    "LabelErrFldNameNotTerm",
    "LabelErrFldNameNotAvail",
    "LabelMsgCSVcorrected",
    "LabelMsgTooManyFldNames",
    "LabelErrAnalyzeFldNames",
    "LabelMsgExtractSuccess",
    "LabelErrNoPrefixSuffix",
    "LabelCaptionInsertFldName",
    "LabelCaptionInsertFldValuePlaceholder",
    "LabelCaptionInsertFldValuePlaceholderAsStr",
    "LabelCaptionInsertFldValuePlaceholderUserdef",
    "LabelErrNoFld",
    "LabelCaptionInsertAll",
    "OpenDialog1",
    "PopupMenuFieldNames",
    "SaveDialog1",
    "CheckBoxPreview",
    "LabelPreview",
    "RichEditPreview",
    "LabelCaptionPreviewMemo",
    "LabelCaptionPreviewFile",
    "LabelMsgPreviewNoRecord",
    "CheckBoxStandardCsv",
    "TabSheetGroups",
    "LabelBetweenRecords",
    "EditBetweenRecords",
    "LabelAfterLast",
    "EditAfterLast",
    "LabelGroupHeader",
    "EditGroupHeader",
    "LabelGroupFooter",
    "EditGroupFooter",
    "LabelGroupSize",
    "EditGroupSize",
    "LabelGroupEscapes",
    "LabelErrGroupSize",
    "LabelEscape",
    "ComboBoxEscape",
    "CheckBoxEmptyNull",
    "LabelLineEnds",
    "ComboBoxLineEnds",
    "ProgressBarRun",
    "ButtonCancelRun",
    "LabelMsgRecordsDone",
    "LabelMsgCancelled",
    "BitBtnGenerateToFile",
    "LabelMsgShowingCode",
    "BitBtnSaveCodeTemplate",
    "LabelMsgWroteFile",
    "LabelMsgRecordsNotKept",
    "LabelCsvLook",
    "ButtonUseCsvLook",
    "LabelMsgCsvLook",
    "LabelCaptionUseCsvLook",
    "LabelFilterRecords",
    "LabelFilterTemplates",
    "LabelFilterSql",
    "LabelFilterJson",
    "LabelFilterHtml",
    "LabelFilterAll",
    "CheckBoxNoHeader",
    "LabelErrDateNotInFormat",
    "LabelErrNotANumber",
    "LabelErrUnknownFilter",
    "LabelErrPieceNotClosed",
    "LabelErrPieceCrossed",
    "LabelCaptionInsertFilter",
};

// After the "Insert filter" entries' captions, one for each filter, in the filters' order.
const char* const After[] = {
    "MainMenu1",
    "MenuJob",
    "MenuJobNew",
    "MenuJobOpen",
    "MenuJobSave",
    "MenuJobSaveAs",
    "MenuJobClose",
    "LabelFilterJobs",
    "LabelCaptionJobTitle",
    "LabelCaptionNewJob",
    "LabelMsgUnsavedJob",
    "LabelCaptionDiscard",
    "LabelMsgJobMissing",
    "LabelErrJobValue",
    "LabelMsgJobUnknownKeys",
    "LabelMsgSettingsJob",
    "LabelMsgSettingsJobChanged",
    "LabelMsgSettingsWindow",
    "LabelSheet",
    "ComboBoxSheet",
    "LabelFilterSheets",
    "BitBtnGenerateToFolder",
    "LabelFileNameTemplate",
    "EditFileNameTemplate",
    "LabelFileNames",
    "LabelCaptionFileNames",
    "LabelErrNoFileNameTemplate",
    "LabelErrUnsafeFileName",
    "LabelErrFileNameNotAFile",
    "LabelErrFileNameTemplate",
    "LabelMsgFilesReplaced",
    "LabelCaptionYes",
    "LabelMsgFilesWritten",
    "LabelErrFileNameTaken",
    "LabelMsgCodeTooBig",
    "LabelMsgCodeNotShown",
    "LabelMsgJobChangedOnDisk",
    "LabelCaptionSaveAnyway",
    "LabelMsgCodeLineTooLong",
    "LabelErrTemplateLine",
    "LabelErrFileNameEmpty",
    "LabelErrFileNameAbsolute",
    "LabelErrFileNameParent",
    "LabelErrFileNameControl",
    "LabelErrFileNameLink",
    "LabelErrFileNameTooLong",
    "LabelErrFileNameDot",
    "LabelErrFileNameIsInput",
    "LabelErrFileIsInput",
    "LabelErrFileWriteFailed",
    "LabelMsgStagingRemoved",
    "LabelErrUnknownOperator",
    "LabelErrBadList",
    "LabelErrBadExpression",
    "LabelErrMisplacedElse",
    "LabelErrNestedLoop",
    "LabelErrLoopText",
    "LabelCaptionInsertLoop",
    "LabelErrLoopTooLarge",
    "LabelWhere",
    "EditWhere",
    "LabelErrWhere",
    "LabelMsgPreviewTaken",
    "LabelGroupBy",
    "EditGroupBy",
    "LabelErrGroupByField",
    "LabelErrGroupText",
    "LabelErrDidYouMean",
    "LabelErrHeaderFields",
    "LabelErrNotALookupKey",
};

/** The filters' caption labels that came after After, and before Latest. */
constexpr const char* LaterFilterCaptions[] = {
    "LabelCaptionFilterMd5",  "LabelCaptionFilterSha1",  "LabelCaptionFilterSha256",
    "LabelCaptionFilterUuid", "LabelCaptionFilterUuid4", "LabelCaptionFilterLookup",
};

/** The components that came after those filters. */
const char* const Latest[] = {
    "LabelErrLookupNoFile",
    "LabelErrLookupTooLarge",
    "LabelErrLookupUnreadable",
    "LabelErrLookupNoField",
    "LabelErrLookupEmpty",
    "LabelErrLoopNoHeader",
    "LabelCaptionInsertPiece",
    "LabelCaptionPieceFilled",
    "LabelCaptionPieceEmpty",
    "LabelCaptionPieceEqual",
    "LabelCaptionPieceNotEqual",
    "LabelCaptionPieceLess",
    "LabelCaptionPieceLessOrEqual",
    "LabelCaptionPieceGreater",
    "LabelCaptionPieceGreaterOrEqual",
    "LabelCaptionPieceMatches",
    "LabelCaptionPieceOneOf",
    "LabelCaptionPieceElse",
    "LabelCaptionInsertComputed",
    "LabelCaptionComputedRecord",
    "LabelCaptionComputedGroup",
    "LabelCaptionComputedNow",
    "LabelCaptionComputedNowFormat",
    "LabelErrWhereComputed",
    "LabelErrNotOfType",
};

/** The filters' caption labels that the stored order holds between Before and After. */
constexpr const char* StoredFilterCaptions[] = {
    "LabelCaptionFilterUpper",   "LabelCaptionFilterLower",   "LabelCaptionFilterTrim",
    "LabelCaptionFilterDefault", "LabelCaptionFilterReplace", "LabelCaptionFilterLeft",
    "LabelCaptionFilterRight",   "LabelCaptionFilterPad",     "LabelCaptionFilterZfill",
    "LabelCaptionFilterDate",    "LabelCaptionFilterDecimal", "LabelCaptionFilterSql",
    "LabelCaptionFilterIdent",   "LabelCaptionFilterHtml",    "LabelCaptionFilterXml",
    "LabelCaptionFilterJson",    "LabelCaptionFilterC",       "LabelCaptionFilterUrl",
    "LabelCaptionFilterRaw",
};

} // namespace

// Joins six stretches of names: Before, the filters in StoredFilterCaptions, After, the filters in
// LaterFilterCaptions, Latest, and finally the filters in neither list. The arrays give their
// components in the order written, while filterRows() sets the order inside each filter stretch.
// The two caption lists share no name, so each filter row is added by exactly one of the three
// filter loops. Saved files depend on position, so a name inserted or removed in an array shifts
// those behind it.
QStringList mainWindowComponentOrder() {
    QStringList names;
    // Before ends with LabelCaptionInsertFilter, and the filters' own captions follow straight
    // after it. A name appended to this array would therefore land in the middle of the order, not
    // at its end.
    for (const char* name : Before)
        names << QLatin1String(name);
    // The filters the stored order had stand where it had them; a filter added since comes
    // after the last component, as every new component does.
    const auto among = [](const auto& list, const char* key) {
        // Compares characters, as equal literals need not share an address. The match is exact and
        // case-sensitive, and the key must not be null. A misspelt entry in a caption list raises
        // no error: its filter matches neither list and drops to the end of the order. Taking the
        // array by reference keeps its length, so the one lambda serves the list of 19 and the
        // list of 6.
        return std::any_of(std::begin(list), std::end(list),
                           [key](const char* s) { return std::strcmp(s, key) == 0; });
    };
    // The list only decides membership; its own sequence has no effect. Swapping two of these rows
    // in filterRows() would swap their captions in the result, and a listed caption that no row
    // carries adds nothing. LabelCaptionFilterMd5, for one, is not listed, so this loop passes
    // over it.
    for (const FilterRow& filter : filterRows())
        if (among(StoredFilterCaptions, filter.captionKey))
            names << QLatin1String(filter.captionKey);
    // Whatever is appended to After pushes back the later filters and the whole of Latest.
    for (const char* name : After)
        names << QLatin1String(name);
    // A second pass over the same rows, now for the later list. This is where
    // LabelCaptionFilterMd5 is added, behind LabelErrNotALookupKey and ahead of
    // LabelErrLookupNoFile.
    for (const FilterRow& filter : filterRows())
        if (among(LaterFilterCaptions, filter.captionKey))
            names << QLatin1String(filter.captionKey);
    // A component appended to Latest comes ahead of the filters that are in neither caption list.
    // If there are such filters and they must keep their place, they need a caption list and loop
    // of their own after this one, with the new component in a further array behind them, the way
    // LaterFilterCaptions and Latest follow After.
    for (const char* name : Latest)
        names << QLatin1String(name);
    // A filter new to filterRows() gets its place here without an edit to the lists. Both tests
    // are needed: with only one, the filters of the other list would be added a second time.
    for (const FilterRow& filter : filterRows())
        if (!among(StoredFilterCaptions, filter.captionKey) &&
            !among(LaterFilterCaptions, filter.captionKey))
            names << QLatin1String(filter.captionKey);
    // Nothing here checks that the window has a component of each name, or that a name occurs only
    // once.
    return names;
}
