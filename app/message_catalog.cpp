// SPDX-License-Identifier: MIT
#include "app/message_catalog.h"

#include "codegen/messages.h"
#include "codegen/value_steps.h"
#include "core/message_format.h"
#include "widgets/components.h"
#include "widgets/form.h"

namespace {

// Keeps the window's message texts in labels on a page whose tab is hidden, and hands them out
// with their placeholders filled or still open. The constructor makes one label for each row of
// the table and one for each filter, in table order, so a position in the list stands for a
// message. After that the labels, not the table, are the source: each lookup reads a label's
// present text, so a caption changed on a label shows in the next lookup. Two further methods copy
// groups of texts into plain structs, for code that works without the labels.
struct MessageRow {
    // The name the label is made under and the key textNamed() compares with, so it has to stay
    // unique among the rows. Renaming one makes lookups by the old name come back without a text.
    const char* name;
    // The text the label starts with, encoded as UTF-8. Its %s and %d are places for values:
    // "Wrote %d records (%s) to %s." takes a number and two texts. An ampersand, as in "&Yes",
    // marks the access key once the text is a button's caption.
    const char* text;
    // Goes to the label's setVisible() and nowhere else in the catalog: text() reads rows with
    // true and rows with false alike.
    bool visible;
};

// In the order of Message.
const MessageRow Rows[] = {
    {"LabelErrFldNameNotTerm", MessageText::FieldNameNotTerminated, false},
    {"LabelErrFldNameNotAvail", MessageText::FieldNameNotAvailable, false},
    {"LabelMsgCSVcorrected",
     "Selected CSV separator %s seems to be invalid.%sSeparator was automatically changed to "
     "%s.%sVerify that this is correct,%sthen click \"Check Separator and extract field "
     "names\" again.",
     false},
    {"LabelMsgTooManyFldNames",
     "Too many field names for menu (max. number is %d);%splease insert field names manually!",
     false},
    {"LabelErrAnalyzeFldNames", "Error analyzing field names", false},
    {"LabelMsgExtractSuccess", "CSV separator seems to be ok.%sExtracted field names: %d", false},
    {"LabelErrNoPrefixSuffix", MessageText::NoPrefixSuffix, false},
    {"LabelCaptionInsertFldName", "Insert field name", true},
    {"LabelCaptionInsertFldValuePlaceholder", "Insert field value placeholder", true},
    {"LabelCaptionInsertFldValuePlaceholderAsStr", "Insert field value placeholder as string",
     true},
    {"LabelCaptionInsertFldValuePlaceholderUserdef", "Insert field value placeholder user-defined",
     true},
    {"LabelErrNoFld", "Error: no field names", true},
    {"LabelCaptionInsertAll", "*All*", true},
    {"LabelCaptionPreviewMemo", "Preview: records 1-3 of the records editor", true},
    {"LabelCaptionPreviewFile", "Preview: records 1-3 of %s", true},
    {"LabelMsgPreviewNoRecord",
     "No record yet: the code appears here once the CSV data has a header line and a record.",
     true},
    {"LabelErrGroupSize", MessageText::GroupSizeNotWhole, false},
    {"LabelMsgRecordsDone", "%d records done", false},
    {"LabelMsgCancelled", "Cancelled after %d records.", false},
    {"LabelMsgShowingCode", "Putting the code of %d records into the editor...", false},
    {"LabelMsgWroteFile", "Wrote %d records (%s) to %s.", false},
    {"LabelMsgRecordsNotKept",
     "The records are larger than 16 MB: they are not kept for the next start.", false},
    {"LabelMsgCsvLook", "The first lines look like standard CSV separated by %s.", false},
    {"LabelCaptionUseCsvLook", "&Use %s and standard quoting", true},
    {"LabelFilterRecords", "CSV and text files (*.csv *.tsv *.txt)", true},
    {"LabelFilterTemplates", "Templates (*.tpl *.txt)", true},
    {"LabelFilterSql", "SQL files (*.sql)", true},
    {"LabelFilterJson", "JSON files (*.json *.jsonl)", true},
    {"LabelFilterHtml", "HTML files (*.html *.htm)", true},
    {"LabelFilterAll", "All files (*)", true},
    {"LabelErrDateNotInFormat", MessageText::DateNotInFormat, false},
    {"LabelErrNotANumber", MessageText::NotANumber, false},
    {"LabelErrUnknownFilter", MessageText::UnknownFilter, false},
    {"LabelErrPieceNotClosed", MessageText::PieceNotClosed, false},
    {"LabelErrPieceCrossed", MessageText::PieceCrossed, false},
    {"LabelCaptionInsertFilter", "Insert filter", true},
    {"LabelFilterJobs", "Quelbrix jobs (*.quelbrix)", true},
    {"LabelCaptionJobTitle", "%s - %s", true},
    {"LabelCaptionNewJob", "new job", true},
    {"LabelMsgUnsavedJob", "The job %s has changes that are not saved.", false},
    {"LabelCaptionDiscard", "&Discard", true},
    {"LabelMsgJobMissing", "The job %s is not there any more; it leaves the recent jobs.", false},
    {"LabelErrJobValue", "%s, line %d: the window cannot show %s \"%s\"; the job is not opened.",
     false},
    {"LabelMsgJobUnknownKeys", "Settings this version does not know are kept as they are: %s",
     false},
    {"LabelMsgSettingsJob", "Settings: job %s", false},
    {"LabelMsgSettingsJobChanged", "Settings: job %s with changes not saved in it", false},
    {"LabelMsgSettingsWindow", "Settings: the window's saved settings", false},
    {"LabelFilterSheets", "Spreadsheets (*.xlsx *.xlsm *.ods)", true},
    {"LabelCaptionFileNames", "Files: %s", true},
    {"LabelErrNoFileNameTemplate",
     "Give the file names first: a template such as @@ID@@.sql beside \"file names\".", false},
    {"LabelErrUnsafeFileName", MessageText::UnsafeFileName, false},
    {"LabelErrFileNameNotAFile", MessageText::FileNameNotAFile, false},
    {"LabelErrFileNameTemplate", MessageText::FileNameTemplateFault, false},
    {"LabelMsgFilesReplaced", "%d files in %s will be replaced.", false},
    {"LabelCaptionYes", "&Yes", true},
    {"LabelMsgFilesWritten", "%d files written to %s.", false},
    {"LabelErrFileNameTaken", MessageText::FileNameTakenMeanwhile, false},
    {"LabelMsgCodeTooBig",
     "The code is larger than %s, more than the output editor takes; the editor is as it was. "
     "\"Generate to file...\" writes the code straight into a file.",
     false},
    {"LabelMsgCodeNotShown", "Cancelled: the code of %d records was not put into the editor.",
     false},
    {"LabelMsgJobChangedOnDisk",
     "The job file %s was changed by another program after it was opened or saved here. "
     "Saving replaces those changes.",
     false},
    {"LabelCaptionSaveAnyway", "&Save anyway", false},
    {"LabelMsgCodeLineTooLong",
     "A line of the code is longer than %s, more than the output editor shows; the editor is "
     "as it was. \"Generate to file...\" writes the code straight into a file.",
     false},
    {"LabelErrTemplateLine", MessageText::TemplateLine, false},
    {"LabelErrFileNameEmpty", MessageText::FileNameEmpty, false},
    {"LabelErrFileNameAbsolute", MessageText::FileNameAbsolute, false},
    {"LabelErrFileNameParent", MessageText::FileNameParent, false},
    {"LabelErrFileNameControl", MessageText::FileNameControl, false},
    {"LabelErrFileNameLink", MessageText::FileNameLink, false},
    {"LabelErrFileNameTooLong", MessageText::FileNameTooLong, false},
    {"LabelErrFileNameDot", MessageText::FileNameDot, false},
    {"LabelErrFileNameIsInput", MessageText::FileNameIsInput, false},
    {"LabelErrFileIsInput", MessageText::FileIsInput, false},
    {"LabelErrFileWriteFailed", MessageText::FileWriteFailed, false},
    {"LabelMsgStagingRemoved", MessageText::StagingFolderRemoved, false},
    {"LabelErrUnknownOperator", MessageText::UnknownOperator, false},
    {"LabelErrBadList", MessageText::BadList, false},
    {"LabelErrBadExpression", MessageText::BadExpression, false},
    {"LabelErrMisplacedElse", MessageText::MisplacedElse, false},
    {"LabelErrNestedLoop", MessageText::NestedLoop, false},
    {"LabelErrLoopText", MessageText::LoopText, false},
    {"LabelCaptionInsertLoop", "Insert loop over the fields — each field's name and value", true},
    {"LabelErrLoopTooLarge", MessageText::LoopTooLarge, false},
    {"LabelErrWhere", MessageText::WhereFault, false},
    {"LabelMsgPreviewTaken", "%d of the first %d records taken", false},
    {"LabelErrGroupByField", MessageText::GroupByField, false},
    {"LabelErrGroupText", MessageText::GroupTextFault, false},
    {"LabelErrDidYouMean", MessageText::DidYouMean, false},
    {"LabelErrHeaderFields", MessageText::HeaderFields, false},
    {"LabelErrNotALookupKey", MessageText::NotALookupKey, false},
    {"LabelErrLookupNoFile", MessageText::LookupNoFile, false},
    {"LabelErrLookupTooLarge", MessageText::LookupTooLarge, false},
    {"LabelErrLookupUnreadable", MessageText::LookupUnreadable, false},
    {"LabelErrLookupNoField", MessageText::LookupNoField, false},
    {"LabelErrLookupEmpty", MessageText::LookupEmpty, false},
    {"LabelErrLoopNoHeader", MessageText::LoopNoHeader, false},
    {"LabelCaptionInsertPiece", "Insert conditional piece", true},
    {"LabelCaptionPieceFilled", "?NAME — kept when the value is not empty", true},
    {"LabelCaptionPieceEmpty", "!NAME — kept when the value is empty", true},
    {"LabelCaptionPieceEqual", "?NAME=TEXT — kept when the value is TEXT", true},
    {"LabelCaptionPieceNotEqual", "?NAME!=TEXT — kept when the value is not TEXT", true},
    {"LabelCaptionPieceLess",
     "?NAME<TEXT — kept when the value comes before TEXT (as numbers when both are)", true},
    {"LabelCaptionPieceLessOrEqual", "?NAME<=TEXT — kept when the value is TEXT or comes before it",
     true},
    {"LabelCaptionPieceGreater",
     "?NAME>TEXT — kept when the value comes after TEXT (as numbers when both are)", true},
    {"LabelCaptionPieceGreaterOrEqual",
     "?NAME>=TEXT — kept when the value is TEXT or comes after it", true},
    {"LabelCaptionPieceMatches",
     "?NAME~REGEX — kept when the regular expression matches in the value", true},
    {"LabelCaptionPieceOneOf", "?NAME in(A,B) — kept when the value is one of the list", true},
    {"LabelCaptionPieceElse", ":NAME — else: the text after it is kept when the piece's is not",
     true},
    {"LabelCaptionInsertComputed", "Insert computed value", true},
    {"LabelCaptionComputedRecord", "#record — the record's number, from 1", true},
    {"LabelCaptionComputedGroup", "#group — the number of the record's group, from 1", true},
    {"LabelCaptionComputedNow", "#now — the run's date and time, as yyyy-MM-dd HH:mm:ss", true},
    {"LabelCaptionComputedNowFormat",
     "#now|date(…) — the run's date and time in a format of your choice", true},
    {"LabelErrWhereComputed", MessageText::WhereComputed, false},
    {"LabelErrNotOfType", MessageText::NotOfType, false},
    {"LabelMsgColumnsRead", "%d records read; each column's type fits all of its values.", false},
    // The Columns table's heads, one text so that they are translated together.
    {"LabelCaptionColumnHeads", "Name|Inferred type|Type to use|Key|Nullable|Longest|Samples",
     true},
    {"LabelCaptionColumnInferred", "(inferred)", true},
    {"LabelCaptionSqlTemplate", "New SQL template", true},
    {"LabelCaptionSqlStatement", "&Statement:", true},
    {"LabelCaptionSqlDialect", "&Dialect:", true},
    {"LabelCaptionSqlTable", "&Table:", true},
    {"LabelMsgReplaceTemplate",
     "The template has changes that no file holds. Replace it with the new SQL template? "
     "(Undo brings it back.)",
     false},
    {"LabelCaptionReplace", "&Replace", true},
    {"LabelCaptionMakeTemplate", "&Make template", true},
    {"LabelErrSqlKeyNotColumn", MessageText::SqlKeyNotColumn, false},
    {"LabelErrSqlNeedsKeys", MessageText::SqlNeedsKeys, false},
    {"LabelErrSqlNeedsNonKey", MessageText::SqlNeedsNonKey, false},
    {"LabelErrSqlNoColumns", MessageText::SqlNoColumns, false}};

} // namespace

// Builds the whole store in one go: the page first, since the labels are made on it, then the
// message labels, then the filter labels. The lookups below read these labels, so they depend on
// both lists being filled here.
MessageCatalog::MessageCatalog(TForm& form, TPageControl* pages) {
    // Enumerators count from 0, so the last one's value plus one is the number of messages: a last
    // value of 4 needs five rows. A row added or left out on one side only stops the build. Two
    // rows in swapped places still pass, and each message would then show the other's text, so a
    // new row belongs at the same position as its enumerator. An enumerator appended after
    // ErrSqlNoColumns has to take its place in this check.
    static_assert(std::size(Rows) == std::size_t(Message::ErrSqlNoColumns) + 1,
                  "a row for each message");
    m_page = form.make<TTabSheet>("TabSheetMessages", pages);
    m_page->setCaption(QStringLiteral("Messages"));
    // Hides only the tab. The page and its labels go on existing, which the catalog relies on, as
    // it reads their texts for as long as it is used.
    m_page->setTabVisible(false);
    // The labels sit on their hidden page without a layout, so their long texts do not widen the
    // window.
    const auto messageLabel = [&](const char* name, const char* caption, bool visible) {
        // The same name serves later as the object name that textNamed() looks for, so it is
        // passed on exactly as the table has it.
        TLabel* label = form.make<TLabel>(name, m_page);
        // Some rows hold characters beyond ASCII, such as the dash in "?NAME — kept when the value
        // is not empty" and the ellipsis in "#now|date(…)". Decoding them as Latin-1 would turn
        // each into several wrong characters.
        label->setText(QString::fromUtf8(caption));
        // A label set visible still does not appear on screen while the page around it is not
        // shown, so true is harmless for a text that is only stored here.
        label->setVisible(visible);
        return label;
    };
    // Appending in table order gives the label of row n the position n in m_labels. Sorting the
    // rows or skipping one here would break the match between messages and labels that the check
    // above counts on.
    for (const MessageRow& row : Rows)
        m_labels.push_back(messageLabel(row.name, row.text, row.visible));
    // The filters' captions come from filterRows(), so a filter added there gets its label without
    // a change here. They go into a list of their own: in m_labels they would add positions that
    // no message has. Their order is that of filterRows(), which filterCaption() takes its index
    // from.
    for (const FilterRow& filter : filterRows())
        m_filterLabels.push_back(messageLabel(filter.captionKey, filter.caption, true));
}

// Gives the message as its label has it now, with `args` put in for the placeholders. With the
// default texts, the row "Cancelled after %d records." and the argument 12 give "Cancelled after
// 12 records."
QString MessageCatalog::text(Message id, const QVariantList& args) const {
    // Read from the label at each call rather than from the table, so that a replaced caption is
    // used from the next call on.
    const QString caption = label(id)->text();
    // A text without arguments is shown as it is: a translated "100%" is not a placeholder.
    if (args.isEmpty())
        return caption;
    // Reached only with at least one argument. The values have to suit the placeholders of the
    // text in number, kind and order, and a changed caption has to keep to what the callers pass.
    return formatMessage(caption, args);
}

// `filter` is a position in filterRows(), counted from 0, and has to be below the number of its
// rows. As with text(), the result is the label's present caption, not the one in the filter's
// row.
QString MessageCatalog::filterCaption(std::size_t filter) const {
    return m_filterLabels.at(filter)->text();
}

// Finds a message by its label's name, for callers that have a string instead of a Message. The
// comparison is exact, including case: "LabelErrNoFld" is found, "labelerrnofld" is not. Only the
// message labels are searched, not those of the filters.
std::optional<QString> MessageCatalog::textNamed(const QString& name) const {
    for (const TLabel* label : m_labels)
        if (label->objectName() == name)
            return label->text();
    // An unknown name gives no value, which a caller can tell from a label whose caption is empty:
    // that one gives an empty string.
    return std::nullopt;
}

// Copies the texts a run may need into a plain struct. They are taken without arguments, so their
// placeholders stay open for whoever reports the fault and knows the values. The result is a
// snapshot: a caption changed afterwards reaches it only through a new call. A text added to
// RunMessages needs its line here too, or the caption on its label never gets into the struct.
RunMessages MessageCatalog::runMessages() const {
    RunMessages messages;
    messages.notTerminated = text(Message::ErrFldNameNotTerm);
    messages.notAvailable = text(Message::ErrFldNameNotAvail);
    messages.noPrefixSuffix = text(Message::ErrNoPrefixSuffix);
    messages.groupSize = text(Message::ErrGroupSize);
    messages.dateNotInFormat = text(Message::ErrDateNotInFormat);
    messages.notANumber = text(Message::ErrNotANumber);
    messages.unknownFilter = text(Message::ErrUnknownFilter);
    messages.pieceNotClosed = text(Message::ErrPieceNotClosed);
    messages.pieceCrossed = text(Message::ErrPieceCrossed);
    messages.unknownOperator = text(Message::ErrUnknownOperator);
    messages.badList = text(Message::ErrBadList);
    messages.badExpression = text(Message::ErrBadExpression);
    messages.misplacedElse = text(Message::ErrMisplacedElse);
    messages.nestedLoop = text(Message::ErrNestedLoop);
    messages.loopText = text(Message::ErrLoopText);
    messages.loopTooLarge = text(Message::ErrLoopTooLarge);
    messages.loopNoHeader = text(Message::ErrLoopNoHeader);
    messages.didYouMean = text(Message::ErrDidYouMean);
    messages.headerFields = text(Message::ErrHeaderFields);
    messages.notALookupKey = text(Message::ErrNotALookupKey);
    messages.lookupNoFile = text(Message::ErrLookupNoFile);
    messages.lookupTooLarge = text(Message::ErrLookupTooLarge);
    messages.lookupUnreadable = text(Message::ErrLookupUnreadable);
    messages.lookupNoField = text(Message::ErrLookupNoField);
    messages.lookupEmpty = text(Message::ErrLookupEmpty);
    messages.templateLine = text(Message::ErrTemplateLine);
    messages.whereFault = text(Message::ErrWhere);
    messages.groupByField = text(Message::ErrGroupByField);
    messages.groupText = text(Message::ErrGroupText);
    messages.whereComputed = text(Message::ErrWhereComputed);
    messages.notOfType = text(Message::ErrNotOfType);
    // The faults of making an SQL template travel in the same struct as those of a run, so they
    // follow a changed caption in the same way.
    messages.sqlKeyNotColumn = text(Message::ErrSqlKeyNotColumn);
    messages.sqlNeedsKeys = text(Message::ErrSqlNeedsKeys);
    messages.sqlNeedsNonKey = text(Message::ErrSqlNeedsNonKey);
    messages.sqlNoColumns = text(Message::ErrSqlNoColumns);
    return messages;
}

// Does for the texts about file names and writing files what runMessages() does for a run: a
// snapshot with the placeholders still open, to be taken again after the captions change.
FileNameMessages MessageCatalog::fileNameMessages() const {
    FileNameMessages messages;
    messages.empty = text(Message::ErrFileNameEmpty);
    messages.absolute = text(Message::ErrFileNameAbsolute);
    messages.parentPart = text(Message::ErrFileNameParent);
    messages.control = text(Message::ErrFileNameControl);
    messages.link = text(Message::ErrFileNameLink);
    messages.tooLong = text(Message::ErrFileNameTooLong);
    messages.dot = text(Message::ErrFileNameDot);
    // This text and the next come from two separate rows with similar names. Both are plain
    // strings, so the compiler would not notice if they were exchanged; the same goes for the two
    // about the file name and its template further down.
    messages.isInput = text(Message::ErrFileNameIsInput);
    messages.fileIsInput = text(Message::ErrFileIsInput);
    messages.writeFailed = text(Message::ErrFileWriteFailed);
    messages.fileNameNotAFile = text(Message::ErrFileNameNotAFile);
    messages.fileNameTemplate = text(Message::ErrFileNameTemplate);
    messages.takenMeanwhile = text(Message::ErrFileNameTaken);
    return messages;
}
