// SPDX-License-Identifier: MIT
#pragma once

#include "app/generate_page.h"
#include "app/job_controller.h"
#include "app/template_page.h"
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
class MessageCatalog;
class GroupsPage;
class RunController;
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
class TForm1 : public TForm, private JobWindow, private GenerateWindow, private TemplateWindow {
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
    RunSettings runSettings() const override;

    // Handlers.
    void formCreate();
    void formShow();
    void formDestroy();
    void radioButtonMemoFileClick();
    void bitBtnSelectCSVFileClick();
    /** Reads the records from the file `name` from now on, as "Select..." does. */
    void selectCsvFile(const QString& name);
    /** Puts the template file `name` into the template editor, as "Load template..." does. */
    void loadTemplateFile(const QString& name);
    void buttonAboutClick();
    void buttonExtractFieldNamesClick();
    /** Takes the separator and standard quoting that the first lines of the records show. */
    void buttonUseCsvLookClick();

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

    /** Whether a run is going (its progress shows once it has taken a moment). */
    bool runGoing() const;
    /**
     * While `hold` says so, a run waits at its progress reports until it is cancelled: a run
     * held part-way can be looked at however fast the machine.
     */
    void setRunHold(std::function<bool(const RunProgress&)> hold);
    /** The most the records editor keeps for the next start, in bytes of UTF-8. */
    static constexpr qint64 KeptRecordsBytes = qint64(16) << 20;

    /** What the last run left to say in the bottom strip ("Cancelled after N records."). */
    QString runStatus() const;
    /** Which settings the last run that went through used, as the bottom strip says it. */
    QString settingsStatus() const;

    /**
     * Opens the job file `path`: every option, the template and the records file it names. A
     * job the window cannot show is refused whole; unsaved changes are asked about first.
     */
    void openJob(const QString& path);
    /** Whether a job is open (a new one has no file yet). */
    bool jobOpen() const;
    /** The open job's file, absolute; empty for none or a new one. */
    const QString& jobFile() const;
    /** Whether the open job has changes that its file lacks. */
    bool jobModified() const;
    /** The jobs opened or saved last, most recent first. */
    const QStringList& recentJobs() const;
    /**
     * The program's arguments: the first that is no switch, as the file manager's "Open with"
     * hands it over, is opened as a job (a job file) or read as the records (any other file).
     */
    void openArguments(const QStringList& arguments);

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
    /**
     * The settings for a run started by a button; nothing when the empty prefix/suffix refuses
     * it (the user is told and taken there).
     */
    std::optional<RunSettings> settingsForRun() override;
    /**
     * Takes the user to the template fault of a run with `settings` whose placeholder opens at
     * `at`: the template page, the placeholder selected, the editor focused. Nothing for -1.
     */
    void selectTemplateFault(const RunSettings& settings, qsizetype at) override;
    void connectLiveUpdate();
    /** Files dropped on the CSV Input page or the template editor are opened as their buttons do.
     */
    void connectFileDrops();
    void connectCsvLook();
    /** The title: the window's caption, with the open job's name and its unsaved mark. */
    void updateTitle();
    // What the open job takes from the window and gives it.
    TRichEdit* templateEditor() const override { return RichEditCodeTemplate; }
    QString recordsFile() const override;
    QString chosenSheet() const override;
    void readRecordsFrom(const QString& file, const QString& sheet) override;
    void useTypedRecords() override;
    QString recordsFolder() const override { return m_csvFolder; }
    QList<QObject*> jobInputs() const override;
    void refuseWritingJob(const QString& file) const override;
    /** Writes the options and the template file; the failures' messages join `failures`. */
    void saveWindowSettings(QStringList& failures) override;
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
    // What the Code Template page takes from the rest of the window.
    QStringList liveHeaderFieldNames() const override;
    QStringList liveFirstRecord() const override;
    std::optional<QString> recordsFileTyped() const override;
    bool noHeader() const override;
    bool sortsFieldNames() const override;
    void refuseWritingTemplate(const QString& file) const override;
    /** The records as the input mode gives them; every run, the preview's too, reads them here. */
    std::unique_ptr<LineSource> recordSource(InputReach reach) const override;
    // What a run of the Generate Code page takes from the rest of the window.
    void refuseWritingCode(const QString& file) const override;
    QStringList inputFiles() const override;
    QString recordsFileName() const override;
    QString codeBeginning() const override;
    /** What a write that must not replace an input writes. */
    enum class Writing { Code, Job, Template };
    /**
     * Throws AppError when writing `file` would replace the records file, the template file or
     * the open job the window works with, before the write; the job's Save may replace the job
     * and "Save template as..." the template.
     */
    void refuseReplacingInput(const QString& file, Writing writing = Writing::Code) const;

public:
    // The window's lists: header field names and the template's names.
    const QStringList& fieldNames() const { return m_lists.fieldNames; }
    const QStringList& templateFields() const { return m_lists.templateFields; }

private:
    WindowLists m_lists;
    std::unique_ptr<MessageCatalog> m_messages;
    std::unique_ptr<GroupsPage> m_groups;
    std::unique_ptr<TemplatePage> m_template;
    std::unique_ptr<GeneratePage> m_generate;
    QTextDocument* m_records = nullptr;
    QTextDocument* m_fileNotice = nullptr;
    bool m_shownOnce = false;
    QPointer<TFormAbout2> m_aboutWindow;
    QTimer* m_liveTimer = nullptr;
    bool m_placeRestored = false;
    std::optional<QPoint> m_restoredPos;
    // The template editor's and the preview's heights as given, and whether the page has shown.
    QList<int> m_templateSplit;
    bool m_templateSplitShown = false;
    // Where the file questions start: the folders of the CSV file and the template chosen last.
    QString m_csvFolder;
    // The hint about what the first lines of new records look like, and its button.
    QWidget* m_csvLookArea = nullptr;
    std::optional<CsvLook> m_csvLook;
    // The runs, their progress strip and the bottom strip's words after them.
    RunController* m_runs = nullptr;
    // The window's own caption; the title adds the open job to it.
    QString m_caption;
    // The Job menu and the open job.
    JobController* m_jobs = nullptr;
};
