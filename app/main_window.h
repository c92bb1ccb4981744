// SPDX-License-Identifier: MIT
#pragma once

#include "widgets/components.h"
#include "widgets/form.h"

#include "codegen/generation_run.h"
#include "codegen/run_settings.h"
#include "csv/csv_look.h"
#include "options/job_file.h"

#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TFormAbout2;
class BackgroundRun;
class EditorFill;
class PlaceholderHighlighter;
class FileNameMarks;
class OptionsFile;
class QLabel;
class QSplitter;
class QMenu;
class QShortcut;
class QTimer;
class QTextDocument;

/** The main window: CSV input, code template, generated code and the hidden message store. */
class TForm1 : public TForm {
    Q_OBJECT
public:
    explicit TForm1(const Environment& env, QWidget* parent = nullptr);
    ~TForm1() override;

    /** The About window that ButtonAbout opens; the window does not own it. */
    void setAboutWindow(TFormAbout2* about);

    // Components, in component order.
    TPanel* Panel1;
    TButton* ButtonAbout;
    TPageControl* PageControl1;
    TTabSheet* TabSheetCSV;
    TRichEdit* RichEditRecords;
    TPanel* Panel2;
    TLabel* Label3;
    TLabel* Label1;
    TComboBox* ComboBoxDelimiter;
    TRadioButton* RadioButtonMemo;
    TRadioButton* RadioButtonFile;
    TEdit* EditFileName;
    TBitBtn* BitBtnSelectCSVFile;
    TButton* ButtonSaveCaptions;
    TButton* ButtonLoadCaptions;
    TPanel* Panel3;
    TLabel* Label5;
    TButton* ButtonExtractFieldNames;
    TCheckBox* CheckBoxSortFieldNames;
    TTabSheet* TabSheetTemplate;
    TRichEdit* RichEditCodeTemplate;
    TPanel* Panel4;
    TLabel* Label4;
    TLabel* Label2;
    TLabel* Label9;
    TLabel* Label10;
    TLabel* Label11;
    TLabel* Label12;
    TEdit* EditPrefixSuffix;
    TBitBtn* BitBtnLoadCodeTemplate;
    TEdit* EditQuote;
    TEdit* EditPrefixUserDef;
    TEdit* EditSuffixUserDef;
    TEdit* EditSepAllFields;
    TTabSheet* TabSheetGenerateCode;
    TRichEdit* RichEditCode;
    TPanel* Panel5;
    TLabel* Label7;
    TLabel* Label6;
    TLabel* Label8;
    TCheckBox* CheckBoxTemplateComment;
    TCheckBox* CheckBoxQuotes;
    TCheckBox* CheckBoxCodeClear;
    TCheckBox* CheckBoxCRLF;
    TCheckBox* CheckBoxReplace1;
    TEdit* EditFind1;
    TEdit* EditReplace1;
    TCheckBox* CheckBoxReplace2;
    TEdit* EditFind2;
    TEdit* EditReplace2;
    TCheckBox* CheckBoxReplace3;
    TEdit* EditFind3;
    TEdit* EditReplace3;
    TButton* ButtonGenerateCode;
    TBitBtn* BitBtnSaveCode;
    TTabSheet* TabSheetMessages;
    TLabel* LabelErrFldNameNotTerm;
    TLabel* LabelErrFldNameNotAvail;
    TLabel* LabelMsgCSVcorrected;
    TLabel* LabelMsgTooManyFldNames;
    TLabel* LabelErrAnalyzeFldNames;
    TLabel* LabelMsgExtractSuccess;
    TLabel* LabelErrNoPrefixSuffix;
    TLabel* LabelCaptionInsertFldName;
    TLabel* LabelCaptionInsertFldValuePlaceholder;
    TLabel* LabelCaptionInsertFldValuePlaceholderAsStr;
    TLabel* LabelCaptionInsertFldValuePlaceholderUserdef;
    TLabel* LabelErrNoFld;
    TLabel* LabelCaptionInsertAll;
    TOpenDialog* OpenDialog1;
    TPopupMenu* PopupMenuFieldNames;
    TSaveDialog* SaveDialog1;
    TCheckBox* CheckBoxPreview;
    TLabel* LabelPreview;
    TRichEdit* RichEditPreview;
    TLabel* LabelCaptionPreviewMemo;
    TLabel* LabelCaptionPreviewFile;
    TLabel* LabelMsgPreviewNoRecord;
    TCheckBox* CheckBoxStandardCsv;
    TTabSheet* TabSheetGroups;
    TLabel* LabelBetweenRecords;
    TEdit* EditBetweenRecords;
    TLabel* LabelAfterLast;
    TEdit* EditAfterLast;
    TLabel* LabelGroupHeader;
    TEdit* EditGroupHeader;
    TLabel* LabelGroupFooter;
    TEdit* EditGroupFooter;
    TLabel* LabelGroupSize;
    TEdit* EditGroupSize;
    TLabel* LabelGroupEscapes;
    TLabel* LabelErrGroupSize;
    TLabel* LabelEscape;
    TComboBox* ComboBoxEscape;
    TCheckBox* CheckBoxEmptyNull;
    TLabel* LabelLineEnds;
    TComboBox* ComboBoxLineEnds;
    TProgressBar* ProgressBarRun;
    TButton* ButtonCancelRun;
    TLabel* LabelMsgRecordsDone;
    TLabel* LabelMsgCancelled;
    TBitBtn* BitBtnGenerateToFile;
    TLabel* LabelMsgShowingCode;
    TBitBtn* BitBtnSaveCodeTemplate;
    TLabel* LabelMsgWroteFile;
    TLabel* LabelMsgRecordsNotKept;
    TLabel* LabelCsvLook;
    TButton* ButtonUseCsvLook;
    TLabel* LabelMsgCsvLook;
    TLabel* LabelCaptionUseCsvLook;
    TLabel* LabelFilterRecords;
    TLabel* LabelFilterTemplates;
    TLabel* LabelFilterSql;
    TLabel* LabelFilterJson;
    TLabel* LabelFilterHtml;
    TLabel* LabelFilterAll;
    TCheckBox* CheckBoxNoHeader;
    TLabel* LabelErrDateNotInFormat;
    TLabel* LabelErrNotANumber;
    TLabel* LabelErrUnknownFilter;
    TLabel* LabelErrPieceNotClosed;
    TLabel* LabelErrPieceCrossed;
    TLabel* LabelErrTemplateLine;
    TLabel* LabelCaptionInsertFilter;
    /** The "Insert filter" entries' captions: a label for each of filterRows(), in its order. */
    std::vector<TLabel*> LabelCaptionFilters;
    TMainMenu* MainMenu1;
    TMenuItem* MenuJob;
    TMenuItem* MenuJobNew;
    TMenuItem* MenuJobOpen;
    TMenuItem* MenuJobSave;
    TMenuItem* MenuJobSaveAs;
    TMenuItem* MenuJobClose;
    TLabel* LabelFilterJobs;
    TLabel* LabelCaptionJobTitle;
    TLabel* LabelCaptionNewJob;
    TLabel* LabelMsgUnsavedJob;
    TLabel* LabelCaptionDiscard;
    TLabel* LabelMsgJobMissing;
    TLabel* LabelErrJobValue;
    TLabel* LabelMsgJobUnknownKeys;
    TLabel* LabelMsgSettingsJob;
    TLabel* LabelMsgSettingsJobChanged;
    TLabel* LabelMsgSettingsWindow;
    TLabel* LabelSheet;
    TComboBox* ComboBoxSheet;
    TLabel* LabelFilterSheets;
    TBitBtn* BitBtnGenerateToFolder;
    TLabel* LabelFileNameTemplate;
    TEdit* EditFileNameTemplate;
    TLabel* LabelFileNames;
    TLabel* LabelCaptionFileNames;
    TLabel* LabelErrNoFileNameTemplate;
    TLabel* LabelErrUnsafeFileName;
    TLabel* LabelErrFileNameEmpty;
    TLabel* LabelErrFileNameAbsolute;
    TLabel* LabelErrFileNameParent;
    TLabel* LabelErrFileNameControl;
    TLabel* LabelErrFileNameLink;
    TLabel* LabelErrFileNameTooLong;
    TLabel* LabelErrFileNameDot;
    TLabel* LabelErrFileNameIsInput;
    TLabel* LabelMsgStagingRemoved;
    TLabel* LabelErrFileIsInput;
    TLabel* LabelErrFileWriteFailed;
    TLabel* LabelErrFileNameNotAFile;
    TLabel* LabelErrFileNameTemplate;
    TLabel* LabelMsgFilesReplaced;
    TLabel* LabelCaptionYes;
    TLabel* LabelMsgFilesWritten;
    TLabel* LabelErrFileNameTaken;
    TLabel* LabelMsgCodeTooBig;
    TLabel* LabelMsgCodeNotShown;
    TLabel* LabelMsgJobChangedOnDisk;
    TLabel* LabelCaptionSaveAnyway;
    TLabel* LabelMsgCodeLineTooLong;

    /** The separator chosen in ComboBoxDelimiter (TAB when nothing is selected). */
    QChar separatorInUse() const;
    /** Every setting of a run as the controls hold them now, for Generate and the preview. */
    RunSettings runSettings() const;
    /** A message label's caption as it stands now, filled with `args`. */
    QString messageText(const TLabel* label, const QVariantList& args = {}) const;

    // Handlers.
    void formCreate();
    void formShow();
    void formDestroy();
    void radioButtonMemoFileClick();
    void bitBtnSelectCSVFileClick();
    /** Reads the records from the file `name` from now on, as "Select..." does. */
    void selectCsvFile(const QString& name);
    void bitBtnLoadCodeTemplateClick();
    /** Puts the template file `name` into the template editor, as "Load template..." does. */
    void loadTemplateFile(const QString& name);
    /** Writes the template editor's text to a file the user picks. */
    void bitBtnSaveCodeTemplateClick();
    void bitBtnSaveCodeClick();
    void buttonAboutClick();
    void buttonGenerateCodeClick();
    /** Asks for a file and runs the generation straight into it, never through the editor. */
    void bitBtnGenerateToFileClick();
    /**
     * Asks for a folder and runs the generation into one file per record (group) there, named
     * by the file-name template; asks once before files already there are replaced.
     */
    void bitBtnGenerateToFolderClick();
    void buttonExtractFieldNamesClick();
    /** Takes the separator and standard quoting that the first lines of the records show. */
    void buttonUseCsvLookClick();
    void resetFieldNameMenu();
    /** "*All*" inserts `allNames`, or the window's list at the moment of the click. */
    void buildFieldNameMenu(const std::optional<QStringList>& allNames = std::nullopt);
    void insertFieldMenuClick(const QAction* entry);
    void insertAtCaret(TRichEdit* editor, const QString& text);

    void loadOptions();
    void saveOptions();
    void loadCaptions(const QString& fileName);
    void saveCaptions(const QString& fileName);
    void buttonSaveCaptionsClick();
    void buttonLoadCaptionsClick();
    /** Brings the placeholder highlighting and the preview up to date with every input. */
    void liveUpdate();
    /** Whether a change waits for its liveUpdate. */
    bool liveUpdatePending() const;

    /** The pause after the last change of an input before liveUpdate runs. */
    static constexpr int LiveUpdateDelayMs = 150;

    /** Stops the run that is going, as an error would stop it. */
    void buttonCancelRunClick();
    /** Whether a run is going (its progress shows once it has taken ProgressDelayMs). */
    bool runGoing() const { return m_run != nullptr; }
    static constexpr int ProgressDelayMs = 300;
    /** The most the records editor keeps for the next start, in bytes of UTF-8. */
    static constexpr qint64 KeptRecordsBytes = qint64(16) << 20;

    /** What the last run left to say in the bottom strip ("Cancelled after N records."). */
    QString runStatus() const;
    /** Which settings the last run that went through used, as the bottom strip says it. */
    QString settingsStatus() const;

    // Jobs: a task's options, template and records file kept in a file of its own.
    void jobNewClick();
    void jobOpenClick();
    /** Saves the job where it came from; a job without a file (or none) asks for one. */
    void jobSaveClick();
    void jobSaveAsClick();
    void jobCloseClick();
    /**
     * Opens the job file `path`: every option, the template and the records file it names. A
     * job the window cannot show is refused whole; unsaved changes are asked about first.
     */
    void openJob(const QString& path);
    /** Whether a job is open (a new one has no file yet). */
    bool jobOpen() const { return m_jobOpen; }
    /** The open job's file, absolute; empty for none or a new one. */
    const QString& jobFile() const { return m_jobFile; }
    /** Whether the open job has changes that its file lacks. */
    bool jobModified() const { return m_jobOpen && m_jobModified; }
    /** The jobs opened or saved last, most recent first. */
    const QStringList& recentJobs() const { return m_recentJobs; }
    /**
     * The program's arguments: the first that is no switch, as the file manager's "Open with"
     * hands it over, is opened as a job (a job file) or read as the records (any other file).
     */
    void openArguments(const QStringList& arguments);
    /** Whether the file `name` is taken for a job (by its extension). */
    static bool isJobFile(const QString& name);

    QString caption() const override { return m_caption; }
    void setCaption(const QString& caption) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createComponents();
    /**
     * The records editor shows one of two documents: the records typed or pasted, or the notice
     * of file mode. The records stay whatever the mode, with their undo, and the notice is never
     * part of them.
     */
    void createRecordsDocuments();
    void arrangeControls();
    void arrangeTabOrder();
    void connectHandlers();
    /** The records typed or pasted as they are kept for the next start; nothing when too big. */
    std::optional<QByteArray> keptRecords() const;
    /** Whether records typed or pasted are there that the next start will not get back. */
    bool recordsTooBigToKeep() const;
    /** The settings that the option table's components hold now: all but the template. */
    RunSettings componentSettings() const;
    /**
     * The settings for a run started by a button; nothing when the empty prefix/suffix refuses
     * it (the user is told and taken there).
     */
    std::optional<RunSettings> settingsForRun();
    /**
     * Takes the user to the template fault of a run with `settings` whose placeholder opens at
     * `at`: the template page, the placeholder selected, the editor focused. Nothing for -1.
     */
    void selectTemplateFault(const RunSettings& settings, qsizetype at);
    /**
     * runGeneration in runInWindow, returning what that returns; a failure calls `onFailure`
     * (what the run did stays) and, for a template fault, selects it, then goes on up.
     */
    bool generateInWindow(const RunSettings& settings, RecordInput& source, CodeSink& sink,
                          GenerationResult& result, const RunMessages& messages,
                          const std::function<void()>& onFailure,
                          const std::function<void()>& handOver = {});
    /** The window's lists as a run leaves them, also after a failure. */
    void keepRunLists(const GenerationResult& result);
    /** The run's messages as their labels read now. */
    RunMessages runMessages() const;
    /** The messages about file names as their labels read now. */
    FileNameMessages fileNameMessages() const;
    /** Shows the first file names the file-name template gives for the records now. */
    void updateFileNames();
    /** How the output editor's text ends, which is where appended code joins on. */
    OutputBefore outputEnding() const;
    /**
     * Hands a run's code (CR LF line breaks) to the output editor, a slice at a time while the
     * progress strip says so; false when Cancel stopped it, the editor then as it was.
     */
    bool fillOutput(QString code, bool replace, qint64 records);
    /**
     * The code (or a `line` of it) outgrew the output editor's `limit`: offers "Generate to
     * file..." instead.
     */
    void offerFileInstead(qint64 limit, bool line);
    void showTemplateContextMenu(const QPoint& pos);
    /** The "Insert filter" submenu; its entries are enabled when the caret is in a placeholder. */
    QMenu* insertFilterMenu(QWidget* parent);
    /** Whether the template editor's caret stands in a value placeholder, before its closing. */
    bool caretInPlaceholder() const;
    /**
     * Inserts a filter at the template editor's caret; «» in `spec` mark what is selected after
     * it (an example argument to type over), or where the caret goes.
     */
    void insertFilter(const QString& spec);
    /**
     * Appends the four insertion entries for `names` to `menu`; "*All*" inserts `allNames`, or
     * the window's list at the moment of the click when none are given.
     */
    void addFieldNameEntries(QMenu* menu, const QStringList& names,
                             const std::optional<QStringList>& allNames);
    /** Sorts names as "sort extracted field names" does: without regard to case. */
    static void sortFieldNames(QStringList& names);
    void connectLiveUpdate();
    /** Files dropped on the CSV Input page or the template editor are opened as their buttons do.
     */
    void connectFileDrops();
    void connectCsvLook();
    /** The Job menu's entries and the signals that mark the open job as changed. */
    void connectJobMenu();
    /** The title: the window's caption, with the open job's name and its unsaved mark. */
    void updateTitle();
    void setJobModified(bool modified);
    /**
     * Asks what happens to the open job's unsaved changes: saved (true once they are), discarded
     * (true) or kept by cancelling (false). True at once when there are none.
     */
    bool settleJobChanges();
    /** Sets the window from `job` as the job file `path`; checks everything before it changes. */
    void applyJob(const Job& job, const QString& path);
    /** The job the window shows now, with what it keeps of the job it opened. */
    Job windowJob() const;
    /** Writes the window's job as `path`; it is the open job from then on. */
    void writeJob(const QString& path);
    /** Notes what the open job's file holds now, as it was read or written here. */
    void noteJobFileContent();
    /**
     * Whether the open job's file may be written over: yes when it holds what was read or
     * written here last (or is gone); else the user is asked.
     */
    bool jobFileMayBeReplaced();
    /** Puts `path` first among the recent jobs. */
    void rememberJob(const QString& path);
    /** The recent jobs' entries of the Job menu; jobs whose file is gone leave it. */
    void buildRecentJobsMenu();
    void openRecentJob(const QString& path);
    /** Writes the options and the template file; the failures' messages join `failures`. */
    void saveWindowSettings(QStringList& failures);
    /** After a run that went through: the window's files get its settings, the strip says so. */
    void noteRunSettings();
    /** The window's size, position, page and preview height as the options file kept them. */
    void restoreWindowPlace(const OptionsFile& options);
    void saveWindowPlace(OptionsFile& options) const;
    /** At the first show: back where it was, or a first size that fits the screen, centred. */
    void placeOnFirstShow();
    void fitFirstSize(const QRect& available);
    /** Once the template page has been on screen, its splitter's sizes are the real ones. */
    void noteTemplateSplitShown();
    /** Lists the sheets of the records file when it is a spreadsheet; the box shows for two. */
    void showSheets();
    /** The sheet chosen in ComboBoxSheet; empty: none listed (the first is read). */
    QString sheetInUse() const;
    /** Chooses the sheet `sheet` (its name or number from 1) when the box lists it. */
    void chooseSheet(const QString& sheet);
    /** Looks at the first lines of the records as they are now, then shows what it saw. */
    void lookAtRecords();
    /** Shows the hint when the first lines looked at disagree with the separator or quoting. */
    void showCsvLook();
    /** The header's names as the run would read them now; none without a header. */
    QStringList liveHeaderFieldNames() const;
    /** The fields of the first record (the header, when there is one); none when unreadable. */
    QStringList liveFirstRecord() const;
    /** The names of the fields by position: #1 to #`count`. */
    static QStringList positionNames(qsizetype count);
    /** Shows the first records' code or the run's error; gives the run's header, if it read one. */
    std::optional<QStringList> updatePreview();
    /**
     * How much of the records a run reads: all of them, only the first few, or the first few
     * for a glance (the preview, the hints), each line cut after GlanceLineBytes with a mark.
     */
    enum class InputReach { All, Start, Glance };
    static constexpr qsizetype GlanceLineBytes = qsizetype(1) << 16;
    /** The records as the input mode gives them; every run, the preview's too, reads them here. */
    std::unique_ptr<RecordInput> recordSource(InputReach reach) const;
    /**
     * Runs `job` off the window's thread and returns when it has ended, rethrowing its error.
     * Meanwhile the run's inputs are disabled, its progress shows after ProgressDelayMs and
     * Cancel or Escape stops it; a close asked for meanwhile follows once it has ended. False
     * when the window is going (closed or the program quitting): its outcome need not be shown.
     * `handOver`, when given, runs after `job` however it ended, before the inputs come back,
     * unless the window is going: Cancel and Escape stop what it does too.
     */
    bool runInWindow(const std::function<void(RunObserver&)>& job,
                     const std::function<void()>& handOver = {});
    /** The controls that feed a run or start one: disabled while a run goes. */
    QList<QWidget*> runInputs() const;
    void showRunProgress();
    /** Before a long run's code goes into the editor: says so in the bottom strip. */
    void announceCodeHandOver(qint64 records);
    /** After a run: "Cancelled after N records." when it was stopped, else nothing. */
    void showRunEnd(const GenerationResult& result);
    enum class PreviewLook { Code, Error, Hint };
    enum class FileKind { Records, Template, Code };
    /** The file types a file question offers for `kind`, "All files" last. */
    QStringList fileFilters(FileKind kind) const;
    /** Where "Save code..." starts: named after the records file, else the name saved to last. */
    QString suggestedCodeFile() const;
    /** What a write that must not replace an input writes. */
    enum class Writing { Code, Job, Template };
    /**
     * Throws AppError when writing `file` would replace the records file, the template file or
     * the open job the window works with, before the write; the job's Save may replace the job
     * and "Save template as..." the template.
     */
    void refuseReplacingInput(const QString& file, Writing writing = Writing::Code) const;
    void showPreview(QString text, PreviewLook look);

public:
    // The window's lists: header field names and the template's names.
    const QStringList& fieldNames() const { return FieldNames; }
    const QStringList& templateFields() const { return TemplateFields; }

private:
    QStringList FieldNames;
    QStringList TemplateFields;
    QTextDocument* m_records = nullptr;
    QTextDocument* m_fileNotice = nullptr;
    // The header the extraction's menu was built from, in column order.
    QStringList m_extractedHeader;
    bool m_shownOnce = false;
    QPointer<TFormAbout2> m_aboutWindow;
    PlaceholderHighlighter* m_highlighter = nullptr;
    FileNameMarks* m_fileNameMarks = nullptr;
    // The folder "Generate to folder..." wrote to last, where its question starts.
    QString m_outFolder;
    QTimer* m_liveTimer = nullptr;
    QWidget* m_previewArea = nullptr; // the preview's caption and pane, below the template
    QSplitter* m_templateSplitter = nullptr;
    bool m_placeRestored = false;
    std::optional<QPoint> m_restoredPos;
    // The template editor's and the preview's heights as given, and whether the page has shown.
    QList<int> m_templateSplit;
    bool m_templateSplitShown = false;
    PreviewLook m_previewLook = PreviewLook::Code;
    // Where the file questions start: the folders of the CSV file and the template chosen last.
    QString m_csvFolder;
    QString m_templateFolder;
    // The template file loaded or saved last: "Save template as..." offers its name.
    QString m_templateFile;
    // The hint about what the first lines of new records look like, and its button.
    QWidget* m_csvLookArea = nullptr;
    std::optional<CsvLook> m_csvLook;
    // The run that is going, its progress strip (bar, records, Cancel) and its last word.
    BackgroundRun* m_run = nullptr;
    EditorFill* m_fill = nullptr; // the output editor being filled with a run's code
    bool m_closeAfterRun = false;
    bool m_progressShown = false;
    QWidget* m_runArea = nullptr;
    QLabel* m_runRecords = nullptr;
    QLabel* m_runStatus = nullptr;
    QShortcut* m_cancelShortcut = nullptr;
    // The window's own caption; the title adds the open job to it.
    QString m_caption;
    QLabel* m_settingsStatus = nullptr;
    // The open job: its file (empty for a new one), whether it changed since it was opened or
    // saved, and what the window does not show of it but writes back.
    bool m_jobOpen = false;
    bool m_jobModified = false;
    QString m_jobFile;
    QString m_jobOutput;
    bool m_jobHadTemplate = false;
    std::vector<JobUnknownKey> m_jobUnknownKeys;
    // A digest of the open job's file as read or written here last: another program's change
    // since is not written over without a question.
    QByteArray m_jobFileDigest;
    QStringList m_recentJobs;
    QList<QAction*> m_recentJobActions;
    QAction* m_recentJobsEnd = nullptr;
};
