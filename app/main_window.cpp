// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include "app/component_order.h"
#include "app/groups_page.h"
#include "app/message_catalog.h"
#include "app/run_controller.h"
#include "app/template_page.h"

#include "codegen/messages.h"
#include "codegen/value_steps.h"
#include "core/message_format.h"
#include "csv/separators.h"
#include "resources/pictures.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QScreen>
#include <QTabBar>
#include <QTimer>

TForm1::TForm1(const Environment& env, QWidget* parent) : TForm(env, parent) {
    setObjectName(QStringLiteral("Form1"));
    // The title follows once the Job menu is there (updateTitle).
    m_caption = QStringLiteral("Create code from CSV data");
    setWindowIcon(programIcon());
    createComponents();
    putComponentsInOrder(mainWindowComponentOrder());
    arrangeControls();
    connectHandlers();
    formCreate();
    connectLiveUpdate();
    connectFileDrops();
    connectCsvLook();
    m_jobs->connectInputs();
}

TForm1::~TForm1() {
    // Options are saved while every control still exists.
    runGuarded([this] { formDestroy(); });
}

void TForm1::createComponents() {
    Panel1 = make<TPanel>("Panel1", this);
    ButtonAbout = make<TButton>("ButtonAbout", Panel1);
    ButtonAbout->setText(QStringLiteral("&About..."));
    PageControl1 = make<TPageControl>("PageControl1", this);

    // The messages' page; its tab goes between Generate Code and Records in groups below.
    m_messages = std::make_unique<MessageCatalog>(*this, PageControl1);
    TabSheetMessages = m_messages->page();
    LabelErrFldNameNotTerm = m_messages->label(Message::ErrFldNameNotTerm);
    LabelErrFldNameNotAvail = m_messages->label(Message::ErrFldNameNotAvail);
    LabelMsgCSVcorrected = m_messages->label(Message::MsgCSVcorrected);
    LabelMsgTooManyFldNames = m_messages->label(Message::MsgTooManyFldNames);
    LabelErrAnalyzeFldNames = m_messages->label(Message::ErrAnalyzeFldNames);
    LabelMsgExtractSuccess = m_messages->label(Message::MsgExtractSuccess);
    LabelErrNoPrefixSuffix = m_messages->label(Message::ErrNoPrefixSuffix);
    LabelCaptionInsertFldName = m_messages->label(Message::CaptionInsertFldName);
    LabelCaptionInsertFldValuePlaceholder =
        m_messages->label(Message::CaptionInsertFldValuePlaceholder);
    LabelCaptionInsertFldValuePlaceholderAsStr =
        m_messages->label(Message::CaptionInsertFldValuePlaceholderAsStr);
    LabelCaptionInsertFldValuePlaceholderUserdef =
        m_messages->label(Message::CaptionInsertFldValuePlaceholderUserdef);
    LabelErrNoFld = m_messages->label(Message::ErrNoFld);
    LabelCaptionInsertAll = m_messages->label(Message::CaptionInsertAll);
    LabelCaptionPreviewMemo = m_messages->label(Message::CaptionPreviewMemo);
    LabelCaptionPreviewFile = m_messages->label(Message::CaptionPreviewFile);
    LabelMsgPreviewNoRecord = m_messages->label(Message::MsgPreviewNoRecord);
    LabelErrGroupSize = m_messages->label(Message::ErrGroupSize);
    LabelMsgRecordsDone = m_messages->label(Message::MsgRecordsDone);
    LabelMsgCancelled = m_messages->label(Message::MsgCancelled);
    LabelMsgShowingCode = m_messages->label(Message::MsgShowingCode);
    LabelMsgWroteFile = m_messages->label(Message::MsgWroteFile);
    LabelMsgRecordsNotKept = m_messages->label(Message::MsgRecordsNotKept);
    LabelMsgCsvLook = m_messages->label(Message::MsgCsvLook);
    LabelCaptionUseCsvLook = m_messages->label(Message::CaptionUseCsvLook);
    LabelFilterRecords = m_messages->label(Message::FilterRecords);
    LabelFilterTemplates = m_messages->label(Message::FilterTemplates);
    LabelFilterSql = m_messages->label(Message::FilterSql);
    LabelFilterJson = m_messages->label(Message::FilterJson);
    LabelFilterHtml = m_messages->label(Message::FilterHtml);
    LabelFilterAll = m_messages->label(Message::FilterAll);
    LabelErrDateNotInFormat = m_messages->label(Message::ErrDateNotInFormat);
    LabelErrNotANumber = m_messages->label(Message::ErrNotANumber);
    LabelErrUnknownFilter = m_messages->label(Message::ErrUnknownFilter);
    LabelErrPieceNotClosed = m_messages->label(Message::ErrPieceNotClosed);
    LabelErrPieceCrossed = m_messages->label(Message::ErrPieceCrossed);
    LabelCaptionInsertFilter = m_messages->label(Message::CaptionInsertFilter);
    LabelFilterJobs = m_messages->label(Message::FilterJobs);
    LabelCaptionJobTitle = m_messages->label(Message::CaptionJobTitle);
    LabelCaptionNewJob = m_messages->label(Message::CaptionNewJob);
    LabelMsgUnsavedJob = m_messages->label(Message::MsgUnsavedJob);
    LabelCaptionDiscard = m_messages->label(Message::CaptionDiscard);
    LabelMsgJobMissing = m_messages->label(Message::MsgJobMissing);
    LabelErrJobValue = m_messages->label(Message::ErrJobValue);
    LabelMsgJobUnknownKeys = m_messages->label(Message::MsgJobUnknownKeys);
    LabelMsgSettingsJob = m_messages->label(Message::MsgSettingsJob);
    LabelMsgSettingsJobChanged = m_messages->label(Message::MsgSettingsJobChanged);
    LabelMsgSettingsWindow = m_messages->label(Message::MsgSettingsWindow);
    LabelFilterSheets = m_messages->label(Message::FilterSheets);
    LabelCaptionFileNames = m_messages->label(Message::CaptionFileNames);
    LabelErrNoFileNameTemplate = m_messages->label(Message::ErrNoFileNameTemplate);
    LabelErrUnsafeFileName = m_messages->label(Message::ErrUnsafeFileName);
    LabelErrFileNameNotAFile = m_messages->label(Message::ErrFileNameNotAFile);
    LabelErrFileNameTemplate = m_messages->label(Message::ErrFileNameTemplate);
    LabelMsgFilesReplaced = m_messages->label(Message::MsgFilesReplaced);
    LabelCaptionYes = m_messages->label(Message::CaptionYes);
    LabelMsgFilesWritten = m_messages->label(Message::MsgFilesWritten);
    LabelErrFileNameTaken = m_messages->label(Message::ErrFileNameTaken);
    LabelMsgCodeTooBig = m_messages->label(Message::MsgCodeTooBig);
    LabelMsgCodeNotShown = m_messages->label(Message::MsgCodeNotShown);
    LabelMsgJobChangedOnDisk = m_messages->label(Message::MsgJobChangedOnDisk);
    LabelCaptionSaveAnyway = m_messages->label(Message::CaptionSaveAnyway);
    LabelMsgCodeLineTooLong = m_messages->label(Message::MsgCodeLineTooLong);
    LabelErrTemplateLine = m_messages->label(Message::ErrTemplateLine);
    LabelErrFileNameEmpty = m_messages->label(Message::ErrFileNameEmpty);
    LabelErrFileNameAbsolute = m_messages->label(Message::ErrFileNameAbsolute);
    LabelErrFileNameParent = m_messages->label(Message::ErrFileNameParent);
    LabelErrFileNameControl = m_messages->label(Message::ErrFileNameControl);
    LabelErrFileNameLink = m_messages->label(Message::ErrFileNameLink);
    LabelErrFileNameTooLong = m_messages->label(Message::ErrFileNameTooLong);
    LabelErrFileNameDot = m_messages->label(Message::ErrFileNameDot);
    LabelErrFileNameIsInput = m_messages->label(Message::ErrFileNameIsInput);
    LabelErrFileIsInput = m_messages->label(Message::ErrFileIsInput);
    LabelErrFileWriteFailed = m_messages->label(Message::ErrFileWriteFailed);
    LabelMsgStagingRemoved = m_messages->label(Message::MsgStagingRemoved);
    LabelCaptionFilters = m_messages->filterLabels();

    // A long run's progress, in the bottom strip so it shows on every page.
    m_runs = new RunController(*this, *m_messages, Panel1);
    ProgressBarRun = m_runs->progressBar();
    ButtonCancelRun = m_runs->cancelButton();

    MainMenu1 = make<TMainMenu>("MainMenu1", this);
    m_jobs = new JobController(*this, *this, *m_messages, *m_runs, MainMenu1);
    connect(m_jobs, &JobController::changed, this, [this] { updateTitle(); });
    MenuJob = m_jobs->menuJob();
    MenuJobNew = m_jobs->menuNew();
    MenuJobOpen = m_jobs->menuOpen();
    MenuJobSave = m_jobs->menuSave();
    MenuJobSaveAs = m_jobs->menuSaveAs();
    MenuJobClose = m_jobs->menuClose();

    TabSheetCSV = make<TTabSheet>("TabSheetCSV", PageControl1);
    TabSheetCSV->setCaption(QStringLiteral("CSV Input"));
    RichEditRecords = make<TRichEdit>("RichEditRecords", TabSheetCSV);
    createRecordsDocuments();
    Panel2 = make<TPanel>("Panel2", TabSheetCSV);
    Label3 = make<TLabel>("Label3", Panel2);
    Label3->setText(QStringLiteral("CSV &separator"));
    Label1 = make<TLabel>("Label1", Panel2);
    Label1->setText(QStringLiteral("Recor&ds in CSV format (with field names as header line)"));
    ComboBoxDelimiter = make<TComboBox>("ComboBoxDelimiter", Panel2);
    ComboBoxDelimiter->addItems(separatorItemTexts());
    Label3->setBuddy(ComboBoxDelimiter);
    Label1->setBuddy(RichEditRecords);
    RadioButtonMemo = make<TRadioButton>("RadioButtonMemo", Panel2);
    RadioButtonMemo->setText(QStringLiteral("read from &memo below"));
    RadioButtonMemo->setChecked(true);
    RadioButtonFile = make<TRadioButton>("RadioButtonFile", Panel2);
    RadioButtonFile->setText(QStringLiteral("read from &file:"));
    EditFileName = make<TEdit>("EditFileName", Panel2);
    BitBtnSelectCSVFile = make<TBitBtn>("BitBtnSelectCSVFile", Panel2);
    BitBtnSelectCSVFile->setText(QStringLiteral("Selec&t..."));
    BitBtnSelectCSVFile->setIcon(openFolderPicture());
    ButtonSaveCaptions = make<TButton>("ButtonSaveCaptions", Panel2);
    ButtonSaveCaptions->setText(QStringLiteral("#ButtonSaveCaptions"));
    ButtonLoadCaptions = make<TButton>("ButtonLoadCaptions", Panel2);
    ButtonLoadCaptions->setText(QStringLiteral("#ButtonLoadCaptions"));
    Panel3 = make<TPanel>("Panel3", TabSheetCSV);
    Label5 = make<TLabel>("Label5", Panel3);
    Label5->setText(
        QStringLiteral("After extracting field names, you can insert them into the code "
                       "template using the right mouse button"));
    QFont small = Label5->font();
    small.setBold(true);
    small.setPointSizeF(small.pointSizeF() * 7.0 / 8.0);
    Label5->setFont(small);
    ButtonExtractFieldNames = make<TButton>("ButtonExtractFieldNames", Panel3);
    ButtonExtractFieldNames->setText(
        QStringLiteral("&Check CSV separator and extract field names"));
    CheckBoxSortFieldNames = make<TCheckBox>("CheckBoxSortFieldNames", Panel3);
    CheckBoxSortFieldNames->setText(QStringLiteral("sort &extracted field names"));

    m_template =
        std::make_unique<TemplatePage>(*this, PageControl1, static_cast<TemplateWindow&>(*this),
                                       *m_messages, *m_runs, *m_jobs, m_lists);
    TabSheetTemplate = m_template->page();
    RichEditCodeTemplate = m_template->RichEditCodeTemplate;
    Panel4 = m_template->Panel4;
    Label4 = m_template->Label4;
    Label2 = m_template->Label2;
    Label9 = m_template->Label9;
    Label10 = m_template->Label10;
    Label11 = m_template->Label11;
    Label12 = m_template->Label12;
    EditPrefixSuffix = m_template->EditPrefixSuffix;
    BitBtnLoadCodeTemplate = m_template->BitBtnLoadCodeTemplate;
    EditQuote = m_template->EditQuote;
    EditPrefixUserDef = m_template->EditPrefixUserDef;
    EditSuffixUserDef = m_template->EditSuffixUserDef;
    EditSepAllFields = m_template->EditSepAllFields;
    CheckBoxPreview = m_template->CheckBoxPreview;
    LabelPreview = m_template->LabelPreview;
    RichEditPreview = m_template->RichEditPreview;
    BitBtnSaveCodeTemplate = m_template->BitBtnSaveCodeTemplate;
    PopupMenuFieldNames = m_template->PopupMenuFieldNames;

    m_generate =
        std::make_unique<GeneratePage>(*this, PageControl1, static_cast<GenerateWindow&>(*this),
                                       *m_messages, *m_runs, *m_jobs, m_lists);
    TabSheetGenerateCode = m_generate->page();
    // Created first for the pages to use, the messages' page keeps its place in the tabs.
    PageControl1->tabBar()->moveTab(PageControl1->indexOf(TabSheetMessages),
                                    PageControl1->indexOf(TabSheetGenerateCode));
    RichEditCode = m_generate->RichEditCode;
    Panel5 = m_generate->Panel5;
    Label7 = m_generate->Label7;
    Label6 = m_generate->Label6;
    Label8 = m_generate->Label8;
    CheckBoxTemplateComment = m_generate->CheckBoxTemplateComment;
    CheckBoxQuotes = m_generate->CheckBoxQuotes;
    CheckBoxCodeClear = m_generate->CheckBoxCodeClear;
    CheckBoxCRLF = m_generate->CheckBoxCRLF;
    CheckBoxReplace1 = m_generate->CheckBoxReplace1;
    EditFind1 = m_generate->EditFind1;
    EditReplace1 = m_generate->EditReplace1;
    CheckBoxReplace2 = m_generate->CheckBoxReplace2;
    EditFind2 = m_generate->EditFind2;
    EditReplace2 = m_generate->EditReplace2;
    CheckBoxReplace3 = m_generate->CheckBoxReplace3;
    EditFind3 = m_generate->EditFind3;
    EditReplace3 = m_generate->EditReplace3;
    ButtonGenerateCode = m_generate->ButtonGenerateCode;
    BitBtnSaveCode = m_generate->BitBtnSaveCode;
    SaveDialog1 = m_generate->SaveDialog1;
    LabelEscape = m_generate->LabelEscape;
    ComboBoxEscape = m_generate->ComboBoxEscape;
    CheckBoxEmptyNull = m_generate->CheckBoxEmptyNull;
    LabelLineEnds = m_generate->LabelLineEnds;
    ComboBoxLineEnds = m_generate->ComboBoxLineEnds;
    BitBtnGenerateToFile = m_generate->BitBtnGenerateToFile;
    BitBtnGenerateToFolder = m_generate->BitBtnGenerateToFolder;
    LabelFileNameTemplate = m_generate->LabelFileNameTemplate;
    EditFileNameTemplate = m_generate->EditFileNameTemplate;
    LabelFileNames = m_generate->LabelFileNames;

    OpenDialog1 = make<TOpenDialog>("OpenDialog1", this);

    CheckBoxStandardCsv = make<TCheckBox>("CheckBoxStandardCsv", Panel2);
    CheckBoxStandardCsv->setText(QStringLiteral("standard CSV quoting (&RFC 4180)"));

    m_groups = std::make_unique<GroupsPage>(*this, PageControl1);
    TabSheetGroups = m_groups->page();
    LabelBetweenRecords = m_groups->LabelBetweenRecords;
    EditBetweenRecords = m_groups->EditBetweenRecords;
    LabelAfterLast = m_groups->LabelAfterLast;
    EditAfterLast = m_groups->EditAfterLast;
    LabelGroupHeader = m_groups->LabelGroupHeader;
    EditGroupHeader = m_groups->EditGroupHeader;
    LabelGroupFooter = m_groups->LabelGroupFooter;
    EditGroupFooter = m_groups->EditGroupFooter;
    LabelGroupSize = m_groups->LabelGroupSize;
    EditGroupSize = m_groups->EditGroupSize;
    LabelGroupEscapes = m_groups->LabelGroupEscapes;

    // The look at the first lines of new records: a hint with its button, shown as a whole.
    m_csvLookArea = new QWidget(Panel2);
    LabelCsvLook = make<TLabel>("LabelCsvLook", m_csvLookArea);
    ButtonUseCsvLook = make<TButton>("ButtonUseCsvLook", m_csvLookArea);

    CheckBoxNoHeader = make<TCheckBox>("CheckBoxNoHeader", Panel2);
    CheckBoxNoHeader->setText(QStringLiteral("the first &line is a record too"));

    // The template language's messages and the captions of its menu.
    // The Job menu: a task's settings, template and records file kept in a file of its own.
    // A workbook's sheets: shown only when there is a choice.
    LabelSheet = make<TLabel>("LabelSheet", Panel2);
    LabelSheet->setText(QStringLiteral("S&heet:"));
    ComboBoxSheet = make<TComboBox>("ComboBoxSheet", Panel2);
    LabelSheet->setBuddy(ComboBoxSheet);
    LabelSheet->hide();
    ComboBoxSheet->hide();

    // Each refusal of a name now says its one reason (the later labels); this one stays so
    // that caption files keep their order.

    // Later messages, after every earlier component: caption files keep their order.

    PageControl1->setCurrentWidget(TabSheetCSV);
}

void TForm1::connectHandlers() {
    m_runs->addInputs({MainMenu1, RadioButtonMemo, RadioButtonFile, EditFileName,
                       BitBtnSelectCSVFile, ComboBoxSheet, RichEditRecords, ButtonUseCsvLook,
                       ButtonLoadCaptions});
    m_runs->addInputs(m_template->runInputs());
    m_runs->addInputs(m_generate->runInputs());
    connect(ButtonAbout, &QPushButton::clicked, this, guarded([this] { buttonAboutClick(); }));
    for (TRadioButton* radio : {RadioButtonMemo, RadioButtonFile}) {
        // Runs when either button becomes selected, however that happens.
        connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                runGuarded([this] { radioButtonMemoFileClick(); });
        });
    }
    connect(BitBtnSelectCSVFile, &QPushButton::clicked, this,
            guarded([this] { bitBtnSelectCSVFileClick(); }));
    // A name typed in: its sheets are listed once it is complete.
    connect(EditFileName, &QLineEdit::editingFinished, this, [this] { showSheets(); });
    connect(ButtonUseCsvLook, &QPushButton::clicked, this,
            guarded([this] { buttonUseCsvLookClick(); }));
    connect(ButtonExtractFieldNames, &QPushButton::clicked, this,
            guarded([this] { buttonExtractFieldNamesClick(); }));
    connect(ButtonSaveCaptions, &QPushButton::clicked, this,
            guarded([this] { buttonSaveCaptionsClick(); }));
    connect(ButtonLoadCaptions, &QPushButton::clicked, this,
            guarded([this] { buttonLoadCaptionsClick(); }));
}

QChar TForm1::separatorInUse() const {
    return selectedSeparator(
        ComboBoxDelimiter->currentIndex() < 0 ? QString() : ComboBoxDelimiter->currentText());
}

void TForm1::formCreate() {
    ComboBoxDelimiter->setCurrentIndex(0);
    ComboBoxEscape->setCurrentIndex(0);
    ComboBoxLineEnds->setCurrentIndex(0);
    m_lists.fieldNames.clear();
    m_lists.templateFields.clear();
    loadOptions();
    ButtonLoadCaptions->hide();
    ButtonSaveCaptions->hide();
}

void TForm1::formShow() {
    // The user's own caption files first; else the installed one for the user's language.
    const QStringList captionFiles = settingsPlace().captionFiles(
        {QStringLiteral(".de"), QStringLiteral(".en")}, QLocale().name().section(u'_', 0, 0));
    for (const QString& captionFile : captionFiles) {
        if (QFileInfo(captionFile).isFile()) {
            loadCaptions(captionFile);
            return;
        }
    }
}

void TForm1::formDestroy() {
    saveOptions();
    m_lists.fieldNames.clear();
    m_lists.templateFields.clear();
}

void TForm1::showEvent(QShowEvent* event) {
    TForm::showEvent(event);
    if (event->spontaneous())
        return;
    if (!m_shownOnce) {
        m_shownOnce = true;
        placeOnFirstShow();
        connect(PageControl1, &QTabWidget::currentChanged, this,
                [this] { noteTemplateSplitShown(); });
    }
    noteTemplateSplitShown();
    runGuarded([this] { formShow(); });
    // A caption file may have changed the texts the preview shows.
    m_liveTimer->start();
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // Escape that no control took stops a run, also when the window is not the active one.
    if (event->key() == Qt::Key_Escape && runGoing()) {
        m_runs->cancel();
        event->accept();
        return;
    }
    // Enter that no control took (single-line edits, check boxes, radio buttons, the separator
    // box) presses the default button, or the push button that has the focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* focusedButton = qobject_cast<QPushButton*>(focusWidget());
        QPushButton* target = focusedButton ? focusedButton : m_generate->defaultButton();
        if (target->isEnabled())
            target->click();
        event->accept();
        return;
    }
    TForm::keyPressEvent(event);
}

bool TForm1::runGoing() const {
    return m_runs->going();
}

void TForm1::setRunHold(std::function<bool(const RunProgress&)> hold) {
    m_runs->setHold(std::move(hold));
}

QString TForm1::runStatus() const {
    return m_runs->status();
}

QString TForm1::settingsStatus() const {
    return m_runs->settingsNote();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The run, or the editor's filling with its code, is stopped first; the window closes once
    // that has ended.
    if (m_runs->holdClose()) {
        event->ignore();
        return;
    }
    // A job's unsaved changes are asked about; Cancel keeps the window open as it was.
    bool closing = false;
    runGuarded([this, &closing] { closing = m_jobs->settleChanges(); });
    if (!closing) {
        event->ignore();
        return;
    }
    // Said where the user looks last; the window goes all the same.
    if (recordsTooBigToKeep())
        m_runs->sayNow(m_messages->text(Message::MsgRecordsNotKept));
    TForm::closeEvent(event);
}

void TForm1::openArguments(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument.startsWith(u'-'))
            continue;
        const QString file = QFileInfo(argument).absoluteFilePath();
        if (JobController::isJobFile(file))
            runGuarded([this, file] { openJob(file); });
        else
            selectCsvFile(file);
        return;
    }
}

void TForm1::setCaption(const QString& caption) {
    m_caption = caption;
    updateTitle();
}

void TForm1::updateTitle() {
    setWindowTitle(m_jobs->title(m_caption));
}

void TForm1::openJob(const QString& path) {
    m_jobs->openJob(path);
}

bool TForm1::jobOpen() const {
    return m_jobs->jobOpen();
}

const QString& TForm1::jobFile() const {
    return m_jobs->jobFile();
}

bool TForm1::jobModified() const {
    return m_jobs->jobModified();
}

const QStringList& TForm1::recentJobs() const {
    return m_jobs->recentJobs();
}

QString TForm1::recordsFile() const {
    if (!RadioButtonFile->isChecked() || EditFileName->text().isEmpty())
        return {};
    return QFileInfo(EditFileName->text()).absoluteFilePath();
}

QString TForm1::chosenSheet() const {
    // The first sheet goes without saying.
    return ComboBoxSheet->currentIndex() > 0 ? sheetInUse() : QString();
}

void TForm1::readRecordsFrom(const QString& file, const QString& sheet) {
    selectCsvFile(file);
    chooseSheet(sheet);
}

void TForm1::useTypedRecords() {
    RadioButtonMemo->setChecked(true);
}

QList<QObject*> TForm1::jobInputs() const {
    return {RadioButtonFile, EditFileName};
}

void TForm1::refuseWritingJob(const QString& file) const {
    refuseReplacingInput(file, Writing::Job);
}

void TForm1::refuseWritingCode(const QString& file) const {
    refuseReplacingInput(file);
}

QStringList TForm1::inputFiles() const {
    QStringList inputs;
    if (RadioButtonFile->isChecked())
        inputs << EditFileName->text();
    if (!m_template->templateFile().isEmpty())
        inputs << m_template->templateFile();
    if (m_jobs->jobOpen())
        inputs << m_jobs->jobFile();
    return inputs;
}

QString TForm1::recordsFileName() const {
    if (!RadioButtonFile->isChecked() || EditFileName->text().trimmed().isEmpty())
        return {};
    return EditFileName->text();
}

void TForm1::loadTemplateFile(const QString& name) {
    m_template->loadTemplateFile(name);
}

void TForm1::selectTemplateFault(const RunSettings& settings, qsizetype at) {
    m_template->selectTemplateFault(settings, at);
}

std::optional<QString> TForm1::recordsFileTyped() const {
    if (!RadioButtonFile->isChecked())
        return std::nullopt;
    return EditFileName->text();
}

bool TForm1::noHeader() const {
    return CheckBoxNoHeader->isChecked();
}

bool TForm1::sortsFieldNames() const {
    return CheckBoxSortFieldNames->isChecked();
}

void TForm1::refuseWritingTemplate(const QString& file) const {
    refuseReplacingInput(file, Writing::Template);
}

QString TForm1::codeBeginning() const {
    return m_groups->groupHeader() + QLatin1Char('\n') + RichEditCodeTemplate->toPlainText();
}
