// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include "about/about_window.h"
#include "app/caption_files.h"
#include "app/component_order.h"
#include "app/component_settings.h"
#include "app/file_drop.h"
#include "app/groups_page.h"
#include "app/live_update.h"
#include "app/message_catalog.h"
#include "app/run_controller.h"
#include "app/window_place.h"
#include "app/window_settings.h"
#include "codegen/record_groups.h"
#include "codegen/sql_template.h"
#include "core/input_guard.h"
#include "resources/pictures.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QTabBar>
#include <QVBoxLayout>
#include <vector>

TForm1::TForm1(const Environment& env, QWidget* parent) : TForm(env, parent) {
    setObjectName(QStringLiteral("Form1"));
    // The title follows once the Job menu is there (updateTitle).
    m_caption = QStringLiteral("Create code from CSV data");
    setWindowIcon(programIcon());
    createComponents();
    putComponentsInOrder(mainWindowComponentOrder());
    arrangeControls();
    connectHandlers();
    loadOptions();
    m_live->connectInputs();
    connectJobDrops();
    m_jobs->connectInputs();
}

TForm1::~TForm1() {
    // Options are saved while every control still exists.
    runGuarded([this] { saveOptions(); });
}

void TForm1::createComponents() {
    Panel1 = make<TPanel>("Panel1", this);
    ButtonAbout = make<TButton>("ButtonAbout", Panel1);
    ButtonAbout->setText(QStringLiteral("&About..."));
    PageControl1 = make<TPageControl>("PageControl1", this);
    OpenDialog1 = make<TOpenDialog>("OpenDialog1", this);
    MainMenu1 = make<TMainMenu>("MainMenu1", this);

    // The parts the pages use come first; the messages' page takes its tab's place below.
    m_messages = std::make_unique<MessageCatalog>(*this, PageControl1);
    // A long run's progress, in the bottom strip so it shows on every page.
    m_runs = new RunController(*this, *m_messages, Panel1);
    m_jobs =
        new JobController(*this, static_cast<JobWindow&>(*this), *m_messages, *m_runs, MainMenu1);
    connect(m_jobs, &JobController::changed, this, [this] { updateTitle(); });

    m_csv = std::make_unique<CsvInputPage>(*this, PageControl1, static_cast<CsvInputWindow&>(*this),
                                           *m_messages, *m_runs, *m_jobs, m_lists);
    m_template =
        std::make_unique<TemplatePage>(*this, PageControl1, static_cast<TemplateWindow&>(*this),
                                       *m_messages, *m_runs, *m_jobs, m_lists);
    m_generate =
        std::make_unique<GeneratePage>(*this, PageControl1, static_cast<GenerateWindow&>(*this),
                                       *m_messages, *m_runs, *m_jobs, m_lists);
    // The hidden messages' page stands between Generate Code and Records in groups.
    PageControl1->tabBar()->moveTab(PageControl1->indexOf(m_messages->page()),
                                    PageControl1->indexOf(m_generate->page()));
    m_groups = std::make_unique<GroupsPage>(*this, PageControl1);
    m_columns = std::make_unique<ColumnsPage>(
        *this, PageControl1, static_cast<ColumnsWindow&>(*this), *m_messages, *m_runs);

    m_place = std::make_unique<WindowPlace>(*this, PageControl1, *m_template,
                                            QList<QWidget*>{m_csv->page(), m_template->page(),
                                                            m_generate->page(), m_groups->page(),
                                                            m_columns->page()});
    m_settings = std::make_unique<WindowSettings>(*this, *m_csv, *m_template, *m_jobs, *m_place);
    m_live = new LiveUpdate(*this, *m_csv, *m_template, *m_generate);
    PageControl1->setCurrentWidget(m_csv->page());
}

void TForm1::arrangeControls() {
    // No fixed minimum: the layouts give one at which every control keeps the room its caption
    // needs, and it follows the captions when a caption file changes them.
    resize(800, 480);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->setMenuBar(MainMenu1);
    window->addWidget(PageControl1, 1);
    window->addWidget(Panel1);

    auto* bottomStrip = new QHBoxLayout(Panel1);
    bottomStrip->setContentsMargins(8, 6, 8, 6);
    m_runs->arrangeIn(bottomStrip);
    bottomStrip->addStretch(1);
    bottomStrip->addWidget(ButtonAbout);
    arrangeTabOrder();
}

void TForm1::arrangeTabOrder() {
    // Page by page, top to bottom and left to right as the controls are seen; the tab bar
    // comes first and the About button last.
    // The tab bar itself, not the page control: ordering the page control would order the last
    // control inside its pages.
    QList<QWidget*> order{PageControl1->tabBar()};
    order << m_csv->tabOrder() << m_template->tabOrder() << m_generate->tabOrder()
          << m_groups->tabOrder() << m_columns->tabOrder() << m_runs->cancelButton() << ButtonAbout;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TForm1::connectHandlers() {
    m_runs->addInputs({MainMenu1});
    m_runs->addInputs(m_csv->runInputs());
    m_runs->addInputs(m_template->runInputs());
    m_runs->addInputs(m_generate->runInputs());
    m_runs->addInputs(m_columns->runInputs());
    m_columns->onChoiceChanged([this] { m_jobs->jobSettingChanged(); });
    connect(ButtonAbout, &QPushButton::clicked, this, guarded([this] {
                if (m_aboutWindow)
                    m_aboutWindow->showModal();
            }));
    m_csv->onCaptionButtons([this] { buttonSaveCaptionsClick(); },
                            [this] { buttonLoadCaptionsClick(); });
}

void TForm1::connectJobDrops() {
    // A job opens wherever it is dropped, also where records or a template would be taken.
    setAcceptDrops(true);
    installEventFilter(new FileDrop(
        this, [this] { return !runGoing(); },
        [this](const QString& name) { runGuarded([this, name] { openJob(name); }); },
        &JobController::isJobFile));
}

void TForm1::setAboutWindow(TFormAbout2* about) {
    m_aboutWindow = about;
}

void TForm1::loadOptions() {
    m_settings->load();
}

void TForm1::saveOptions() {
    m_settings->save();
}

void TForm1::saveWindowSettings(QStringList& failures) {
    m_settings->saveOptionsAndTemplate(failures);
}

void TForm1::loadCaptions(const QString& fileName) {
    loadCaptionFile(fileName);
    // The title's pattern is a caption too.
    updateTitle();
}

void TForm1::saveCaptions(const QString& fileName) {
    saveCaptionFile(fileName);
}

void TForm1::buttonSaveCaptionsClick() {
    const SettingsPlace place = settingsPlace();
    place.prepare();
    saveCaptions(place.file(QStringLiteral(".en")));
}

void TForm1::buttonLoadCaptionsClick() {
    const QStringList files =
        settingsPlace().captionFiles({QStringLiteral(".de")}, QStringLiteral("de"));
    for (const QString& file : files) {
        if (QFileInfo::exists(file)) {
            loadCaptions(file);
            return;
        }
    }
    loadCaptions(files.constFirst()); // reports the missing file
}

// Runs at each show that the program itself causes, so the captions are read again when a hidden
// window comes back. The language is the part of the locale's name before the underscore: "de_AT"
// gives "de". If no candidate is a file, the texts set in createComponents stay.
void TForm1::formShow() {
    // The user's own caption files first; else the installed one for the user's language.
    const QStringList captionFiles = settingsPlace().captionFiles(
        {QStringLiteral(".de"), QStringLiteral(".en")}, QLocale().name().section(u'_', 0, 0));
    // The order of the list is the order of preference. A missing path or a folder is passed over,
    // and the first real file ends the search, so two caption files are never mixed. An exception
    // while loading ends it too and goes up to runGuarded in showEvent; the next candidate is not
    // tried.
    for (const QString& captionFile : captionFiles) {
        if (QFileInfo(captionFile).isFile()) {
            loadCaptions(captionFile);
            return;
        }
    }
}

void TForm1::showEvent(QShowEvent* event) {
    TForm::showEvent(event);
    if (event->spontaneous())
        return;
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_place->placeOnFirstShow();
        connect(PageControl1, &QTabWidget::currentChanged, this,
                [this] { m_place->noteTemplateSplitShown(); });
    }
    m_place->noteTemplateSplitShown();
    runGuarded([this] { formShow(); });
    // A caption file may have changed the texts the preview shows.
    m_live->schedule();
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
    if (!m_csv->keptRecords())
        m_runs->sayNow(m_messages->text(Message::MsgRecordsNotKept));
    TForm::closeEvent(event);
}

void TForm1::liveUpdate() {
    m_live->update();
}

bool TForm1::liveUpdatePending() const {
    return m_live->pending();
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

QChar TForm1::separatorInUse() const {
    return m_csv->separatorInUse();
}

void TForm1::selectCsvFile(const QString& name) {
    m_csv->selectCsvFile(name);
}

void TForm1::loadTemplateFile(const QString& name) {
    m_template->loadTemplateFile(name);
}

RunSettings TForm1::runSettings() const {
    RunSettings settings = componentSettings(*this);
    m_jobs->addJobSettings(settings);
    settings.templateText = m_template->templateText();
    // Lookup files are named relative to the open job, else to the template file, else to the
    // working folder.
    const QString& base = !jobFile().isEmpty() ? jobFile() : m_template->templateFile();
    if (!base.isEmpty())
        settings.expansion.lookupFolder = QFileInfo(base).absolutePath();
    return settings;
}

std::optional<RunSettings> TForm1::settingsForRun() {
    m_lists.templateFields.clear();
    if (!m_template->checkPrefixSuffix())
        return std::nullopt;
    RunSettings settings = runSettings();
    // The run refuses a size that is no number; the user lands where it can be put right.
    if (!parseGroupSize(settings.groups.size))
        m_groups->showGroupSize();
    return settings;
}

void TForm1::refuseReplacingInput(const QString& file, Writing writing) const {
    // The window's own Quelbrix.tpl and .ini are its state, written when it likes: no input.
    std::vector<RunInput> inputs;
    if (m_csv->fromFile() && !m_csv->fileName().isEmpty())
        inputs.push_back({QStringLiteral("records"), m_csv->fileName()});
    if (writing != Writing::Template && !m_template->templateFile().isEmpty())
        inputs.push_back({QStringLiteral("template"), m_template->templateFile()});
    if (writing != Writing::Job && !m_jobs->jobFile().isEmpty())
        inputs.push_back({QStringLiteral("job"), m_jobs->jobFile()});
    refuseOutputOverInput(file, inputs);
}

std::unique_ptr<RecordInput> TForm1::recordSource(InputReach reach) const {
    return m_csv->recordSource(reach);
}

void TForm1::showGroupByField() {
    m_groups->showGroupBy();
}

void TForm1::selectTemplateFault(const RunSettings& settings, qsizetype at) {
    m_template->selectTemplateFault(settings, at);
}

void TForm1::refuseWritingCode(const QString& file) const {
    refuseReplacingInput(file, Writing::Code);
}

void TForm1::refuseWritingTemplate(const QString& file) const {
    refuseReplacingInput(file, Writing::Template);
}

void TForm1::refuseWritingJob(const QString& file) const {
    refuseReplacingInput(file, Writing::Job);
}

QStringList TForm1::inputFiles() const {
    QStringList inputs;
    if (m_csv->fromFile())
        inputs << m_csv->fileName();
    if (!m_template->templateFile().isEmpty())
        inputs << m_template->templateFile();
    if (m_jobs->jobOpen())
        inputs << m_jobs->jobFile();
    return inputs;
}

QString TForm1::recordsFileName() const {
    if (!m_csv->fromFile() || m_csv->fileName().trimmed().isEmpty())
        return {};
    return m_csv->fileName();
}

QString TForm1::codeBeginning() const {
    return m_groups->groupHeader() + QLatin1Char('\n') + m_template->editor()->toPlainText();
}

QString TForm1::recordsFolder() const {
    return m_csv->recordsFolder();
}

std::optional<QString> TForm1::recordsFileTyped() const {
    if (!m_csv->fromFile())
        return std::nullopt;
    return m_csv->fileName();
}

QStringList TForm1::liveHeaderFieldNames() const {
    return m_csv->liveHeaderFieldNames();
}

QStringList TForm1::liveFirstRecord() const {
    return m_csv->liveFirstRecord();
}

bool TForm1::noHeader() const {
    return m_csv->noHeader();
}

bool TForm1::sortsFieldNames() const {
    return m_csv->sortsFieldNames();
}

void TForm1::resetFieldNameMenu() {
    m_template->resetFieldNameMenu();
}

void TForm1::buildFieldNameMenu(const std::optional<QStringList>& allNames) {
    m_template->buildFieldNameMenu(allNames);
}

void TForm1::setExtractedHeader(const QStringList& header) {
    m_template->setExtractedHeader(header);
}

TRichEdit* TForm1::templateEditor() const {
    return m_template->editor();
}

QString TForm1::recordsFile() const {
    if (!m_csv->fromFile() || m_csv->fileName().isEmpty())
        return {};
    return QFileInfo(m_csv->fileName()).absoluteFilePath();
}

QString TForm1::chosenSheet() const {
    return m_csv->chosenSheet();
}

void TForm1::readRecordsFrom(const QString& file, const QString& sheet) {
    m_csv->selectCsvFile(file);
    m_csv->chooseSheet(sheet);
}

void TForm1::useTypedRecords() {
    m_csv->useTypedRecords();
}

std::vector<ColumnSetting> TForm1::columnSettings() const {
    return m_columns->columnSettings();
}

void TForm1::setColumnSettings(const std::vector<ColumnSetting>& columns) {
    m_columns->setColumnSettings(columns);
}

QList<QObject*> TForm1::jobInputs() const {
    return m_csv->jobInputs();
}

std::optional<TypedColumns> TForm1::typedColumns() {
    return m_columns->typedColumns();
}

void TForm1::useSqlTemplateSettings(const SqlTemplate& made) {
    RunSettings settings = componentSettings(*this);
    ::useSqlTemplateSettings(settings, made);
    setComponentSettings(*this, settings);
}

QString TForm1::profileInputs() const {
    // The records, how they are cut, and the template, whose date and decimal filters say how a
    // column is read.
    const RunSettings settings = runSettings();
    QStringList inputs{QString(settings.separator), QString::number(settings.standardCsv),
                       QString::number(settings.noHeader), settings.prefixSuffix,
                       QString::number(qHash(settings.templateText))};
    if (m_csv->fromFile()) {
        const QFileInfo file(m_csv->fileName());
        inputs << file.absoluteFilePath() << m_csv->sheetInUse() << QString::number(file.size())
               << QString::number(file.lastModified().toMSecsSinceEpoch());
    } else {
        inputs << QString::number(qHash(m_csv->recordsEditor()->toPlainText()));
    }
    return inputs.join(u'\n');
}
