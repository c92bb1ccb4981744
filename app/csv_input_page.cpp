// SPDX-License-Identifier: MIT
#include "app/csv_input_page.h"

#include "app/file_drop.h"
#include "app/file_filters.h"
#include "app/job_controller.h"
#include "app/run_controller.h"
#include "csv/separators.h"
#include "resources/pictures.h"
#include "widgets/components.h"
#include "widgets/dialogs.h"
#include "widgets/form.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextDocumentLayout>
#include <QVBoxLayout>

namespace {
// Stands in the editor while a file is the source. It has its own document, apart from the
// records, so it can never be read as a record.
const QString FileModeNotice = QStringLiteral("(records are read from file, not displayed here)");

// Takes the colour from the application's palette, not from the editor's own. An earlier call may
// have replaced the editor's Base colour, and asking the editor for it would then bring back the
// changed one.
void setEditorBackground(QPlainTextEdit* editor, QPalette::ColorRole role) {
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Base, QApplication::palette(editor).color(role));
    editor->setPalette(pal);
}
} // namespace

// Everything passed by reference is kept as a reference and must outlive the page.
CsvInputPage::CsvInputPage(TForm& form, TPageControl* pages, CsvInputWindow& window,
                           const MessageCatalog& messages, RunController& runs, JobController& jobs,
                           WindowLists& lists)
    : m_form(form), m_window(window), m_messages(messages), m_runs(runs), m_jobs(jobs),
      m_lists(lists) {
    // The order matters: arrange() places widgets that create() made, and the handlers come last
    // so that the initial values set in create() trigger none of them.
    create(pages);
    arrange();
    connectHandlers();
}

CsvInputPage::~CsvInputPage() = default;

void CsvInputPage::create(TPageControl* pages) {
    m_page = m_form.make<TTabSheet>("TabSheetCSV", pages);
    m_page->setCaption(QStringLiteral("CSV Input"));
    RichEditRecords = m_form.make<TRichEdit>("RichEditRecords", m_page);
    // Needs RichEditRecords to exist, because the records document takes over its font and is then
    // put into it.
    createRecordsDocuments();
    Panel2 = m_form.make<TPanel>("Panel2", m_page);
    Label3 = m_form.make<TLabel>("Label3", Panel2);
    Label3->setText(QStringLiteral("CSV &separator"));
    Label1 = m_form.make<TLabel>("Label1", Panel2);
    Label1->setText(QStringLiteral("Recor&ds in CSV format (with field names as header line)"));
    ComboBoxDelimiter = m_form.make<TComboBox>("ComboBoxDelimiter", Panel2);
    ComboBoxDelimiter->addItems(separatorItemTexts());
    // The buddy receives the focus when the label's shortcut is pressed: Alt+S leads to the
    // separator box, and Alt+D of Label1 to the records editor.
    Label3->setBuddy(ComboBoxDelimiter);
    Label1->setBuddy(RichEditRecords);
    RadioButtonMemo = m_form.make<TRadioButton>("RadioButtonMemo", Panel2);
    RadioButtonMemo->setText(QStringLiteral("read from &memo below"));
    // No handler is connected yet, and none is needed: createRecordsDocuments() has already put
    // the records document into the editor, which matches this choice.
    RadioButtonMemo->setChecked(true);
    RadioButtonFile = m_form.make<TRadioButton>("RadioButtonFile", Panel2);
    RadioButtonFile->setText(QStringLiteral("read from &file:"));
    EditFileName = m_form.make<TEdit>("EditFileName", Panel2);
    BitBtnSelectCSVFile = m_form.make<TBitBtn>("BitBtnSelectCSVFile", Panel2);
    BitBtnSelectCSVFile->setText(QStringLiteral("Selec&t..."));
    BitBtnSelectCSVFile->setIcon(openFolderPicture());
    ButtonSaveCaptions = m_form.make<TButton>("ButtonSaveCaptions", Panel2);
    ButtonSaveCaptions->setText(QStringLiteral("#ButtonSaveCaptions"));
    ButtonLoadCaptions = m_form.make<TButton>("ButtonLoadCaptions", Panel2);
    ButtonLoadCaptions->setText(QStringLiteral("#ButtonLoadCaptions"));
    // For translators only: a caption file that gives them a caption shows them.
    ButtonSaveCaptions->hide();
    ButtonLoadCaptions->hide();
    Panel3 = m_form.make<TPanel>("Panel3", m_page);
    Label5 = m_form.make<TLabel>("Label5", Panel3);
    Label5->setText(
        QStringLiteral("After extracting field names, you can insert them into the code "
                       "template using the right mouse button"));
    QFont small = Label5->font();
    small.setBold(true);
    // Seven eighths of the normal size: a 12 point font becomes 10.5 points.
    small.setPointSizeF(small.pointSizeF() * 7.0 / 8.0);
    Label5->setFont(small);
    ButtonExtractFieldNames = m_form.make<TButton>("ButtonExtractFieldNames", Panel3);
    ButtonExtractFieldNames->setText(
        QStringLiteral("&Check CSV separator and extract field names"));
    CheckBoxSortFieldNames = m_form.make<TCheckBox>("CheckBoxSortFieldNames", Panel3);
    CheckBoxSortFieldNames->setText(QStringLiteral("sort &extracted field names"));

    CheckBoxStandardCsv = m_form.make<TCheckBox>("CheckBoxStandardCsv", Panel2);
    CheckBoxStandardCsv->setText(QStringLiteral("standard CSV quoting (&RFC 4180)"));

    // The look at the first lines of new records: a hint with its button, shown as a whole.
    m_csvLookArea = new QWidget(Panel2);
    LabelCsvLook = m_form.make<TLabel>("LabelCsvLook", m_csvLookArea);
    ButtonUseCsvLook = m_form.make<TButton>("ButtonUseCsvLook", m_csvLookArea);

    CheckBoxNoHeader = m_form.make<TCheckBox>("CheckBoxNoHeader", Panel2);
    CheckBoxNoHeader->setText(QStringLiteral("the first &line is a record too"));

    // A workbook's sheets: shown only when there is a choice.
    LabelSheet = m_form.make<TLabel>("LabelSheet", Panel2);
    LabelSheet->setText(QStringLiteral("S&heet:"));
    ComboBoxSheet = m_form.make<TComboBox>("ComboBoxSheet", Panel2);
    LabelSheet->setBuddy(ComboBoxSheet);
    LabelSheet->hide();
    ComboBoxSheet->hide();
}

// A QPlainTextEdit accepts only a document whose layout is a QPlainTextDocumentLayout, so each
// document gets one before it can be shown. The records document is shown first;
// radioButtonMemoFileClick() swaps the two later.
void CsvInputPage::createRecordsDocuments() {
    // The window owns both: the editor deletes only a document of its own when it changes.
    for (QTextDocument** document : {&m_records, &m_fileNotice}) {
        *document = new QTextDocument(m_page);
        (*document)->setDocumentLayout(new QPlainTextDocumentLayout(*document));
    }
    m_fileNotice->setPlainText(FileModeNotice);
    m_fileNotice->setUndoRedoEnabled(false);
    m_records->setDefaultFont(RichEditRecords->font());
    RichEditRecords->setDocument(m_records);
}

void CsvInputPage::arrange() {
    auto* layout = new QVBoxLayout(m_page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel2);
    // The only widget with a stretch factor, so the editor takes all the height that the two
    // panels leave.
    layout->addWidget(RichEditRecords, 1);
    layout->addWidget(Panel3);
    // A grid of four columns. Rows 0 to 5 hold the separator settings, the hint, the memo choice,
    // the file choice, the sheet choice and the label above the editor.
    auto* csvTop = new QGridLayout(Panel2);
    csvTop->setContentsMargins(8, 8, 8, 4);
    csvTop->addWidget(Label3, 0, 0);
    auto* separatorRow = new QHBoxLayout;
    separatorRow->addWidget(ComboBoxDelimiter);
    separatorRow->addSpacing(12);
    separatorRow->addWidget(CheckBoxStandardCsv);
    separatorRow->addStretch(1);
    separatorRow->addWidget(ButtonSaveCaptions);
    separatorRow->addWidget(ButtonLoadCaptions);
    csvTop->addLayout(separatorRow, 0, 1, 1, 3);
    // What the first lines of new records look like, under the settings it would change.
    auto* lookRow = new QHBoxLayout(m_csvLookArea);
    lookRow->setContentsMargins(0, 0, 0, 0);
    lookRow->addWidget(LabelCsvLook, 1);
    lookRow->addWidget(ButtonUseCsvLook);
    // One line where there is room; a long translation wraps rather than widen the window.
    LabelCsvLook->setAutoSize(false);
    LabelCsvLook->setWordWrap(true);
    m_csvLookArea->hide();
    // The hint has row 1 to itself across all four columns. While the area is hidden the row takes
    // no height for it, so the rows below move up.
    csvTop->addWidget(m_csvLookArea, 1, 0, 1, 4);
    csvTop->addWidget(RadioButtonMemo, 2, 0, 1, 2);
    // Beside the records' source: it says how the records begin, wherever they come from.
    csvTop->addWidget(CheckBoxNoHeader, 2, 2, 1, 2, Qt::AlignRight);
    csvTop->addWidget(RadioButtonFile, 3, 0);
    csvTop->addWidget(EditFileName, 3, 1, 1, 2);
    csvTop->addWidget(BitBtnSelectCSVFile, 3, 3);
    auto* sheetRow = new QHBoxLayout;
    sheetRow->addWidget(LabelSheet);
    sheetRow->addWidget(ComboBoxSheet, 1);
    csvTop->addLayout(sheetRow, 4, 1, 1, 2);
    csvTop->addWidget(Label1, 5, 0, 1, 4);
    // Column 2 takes the spare width. The file name spans columns 1 and 2 and grows with the
    // window, while the button in column 3 does not.
    csvTop->setColumnStretch(2, 1);

    auto* csvBottom = new QVBoxLayout(Panel3);
    csvBottom->setContentsMargins(8, 4, 8, 8);
    csvBottom->addWidget(Label5);
    auto* extractRow = new QHBoxLayout;
    extractRow->addWidget(ButtonExtractFieldNames);
    extractRow->addSpacing(12);
    extractRow->addWidget(CheckBoxSortFieldNames);
    extractRow->addStretch(1);
    csvBottom->addLayout(extractRow);
}

void CsvInputPage::connectHandlers() {
    // A switch emits toggled twice, once from the button that goes off and once from the one that
    // goes on. Acting only on the checked one runs the handler once per switch.
    for (TRadioButton* radio : {RadioButtonMemo, RadioButtonFile}) {
        // Runs when either button becomes selected, however that happens.
        QObject::connect(radio, &QRadioButton::toggled, m_page, [this](bool checked) {
            if (checked)
                m_form.runGuarded([this] { radioButtonMemoFileClick(); });
        });
    }
    QObject::connect(BitBtnSelectCSVFile, &QPushButton::clicked, m_page,
                     m_form.guarded([this] { selectClick(); }));
    // A name typed in: its sheets are listed once it is complete.
    QObject::connect(EditFileName, &QLineEdit::editingFinished, m_page, [this] { showSheets(); });
    QObject::connect(ButtonUseCsvLook, &QPushButton::clicked, m_page,
                     m_form.guarded([this] { useCsvLookClick(); }));
    QObject::connect(ButtonExtractFieldNames, &QPushButton::clicked, m_page,
                     m_form.guarded([this] { extractFieldNamesClick(); }));

    // Pasted records are looked at once the paste is in; typing is not a reason to.
    QObject::connect(RichEditRecords, &TRichEdit::pasted, m_page, [this] {
        if (RadioButtonMemo->isChecked())
            lookAtRecords();
    });
    // A changed separator or quoting only compares the look already taken with the new settings;
    // the records are not read again.
    QObject::connect(ComboBoxDelimiter, &QComboBox::currentIndexChanged, m_page,
                     [this] { showCsvLook(); });
    QObject::connect(CheckBoxStandardCsv, &QCheckBox::toggled, m_page, [this] { showCsvLook(); });
    QObject::connect(RadioButtonMemo, &QRadioButton::toggled, m_page, [this](bool memo) {
        // The editor starts empty: nothing is known about records still to come.
        if (memo) {
            // A look taken from a file says nothing about typed records. It has to go before
            // showCsvLook(), which would otherwise show the hint for it again. Switching to the
            // file needs no such step here, as selectCsvFile() takes a new look itself.
            m_csvLook.reset();
            showCsvLook();
        }
    });

    // Files dropped on the page are read as the records; a job opens.
    auto* drop = new FileDrop(
        m_page, [this] { return !m_runs.going(); },
        [this](const QString& name) {
            if (JobController::isJobFile(name))
                m_form.runGuarded([this, name] { m_jobs.openJob(name); });
            else
                m_form.runGuarded([this, name] { selectCsvFile(name); });
        });
    // The page takes drops for its labels, buttons and panels, which take none themselves.
    m_page->setAcceptDrops(true);
    // The name field and the editor would handle a drop themselves, so the filter has to see their
    // events first. For the editor it sits on the viewport, because a scroll area receives its
    // drop events there.
    for (QObject* target : {static_cast<QObject*>(m_page), static_cast<QObject*>(EditFileName),
                            static_cast<QObject*>(RichEditRecords->viewport())})
        target->installEventFilter(drop);
}

// Each call adds connections and removes none, so a second call would make one click run both the
// old and the new functions.
void CsvInputPage::onCaptionButtons(std::function<void()> save, std::function<void()> load) {
    QObject::connect(ButtonSaveCaptions, &QPushButton::clicked, m_page, m_form.guarded(save));
    QObject::connect(ButtonLoadCaptions, &QPushButton::clicked, m_page, m_form.guarded(load));
}

// Brings the editor in line with the selected source. It reads the state of the file button rather
// than being told which button changed, so running it again does no harm.
void CsvInputPage::radioButtonMemoFileClick() {
    const bool fromFile = RadioButtonFile->isChecked();
    QTextDocument* shown = fromFile ? m_fileNotice : m_records;
    // The document is swapped only when it differs, since setting it again would lose the cursor
    // and scroll position. The font is copied first, because the editor's font may have changed
    // while the other document was shown.
    if (RichEditRecords->document() != shown) {
        shown->setDefaultFont(RichEditRecords->font());
        RichEditRecords->setDocument(shown);
    }
    // The notice is no text to edit: nothing typed there could be taken for records.
    RichEditRecords->setReadOnly(fromFile);
    setEditorBackground(RichEditRecords, fromFile ? QPalette::Button : QPalette::Base);
}

void CsvInputPage::selectClick() {
    // The question starts in the folder used last. Without one, it starts in the folder of the
    // name typed: "/data/in/a.csv" gives "/data/in". With neither, the start stays empty.
    QString start = m_csvFolder;
    if (start.isEmpty() && !EditFileName->text().isEmpty())
        start = QFileInfo(EditFileName->text()).absolutePath();
    const auto name =
        m_form.environment().dialogs->openFile(start, fileFilters(m_messages, FileKind::Records));
    // A cancelled question changes nothing, not even the remembered folder.
    if (!name)
        return;
    selectCsvFile(*name);
}

// Common path for the file question, a dropped file and callers outside the page. The name and the
// file choice are set first because showSheets() and lookAtRecords() read them back from the
// components, and the sheets are listed before the look because the file is opened with the sheet
// chosen.
void CsvInputPage::selectCsvFile(const QString& name) {
    m_csvFolder = QFileInfo(name).absolutePath();
    EditFileName->setText(name);
    // If the memo was selected, this runs the toggled handler, which puts the notice into the
    // editor. If the file was already selected nothing is emitted, and the editor shows the notice
    // already.
    RadioButtonFile->setChecked(true);
    // Setting the text from code does not emit editingFinished, so the sheets must be listed
    // explicitly.
    showSheets();
    lookAtRecords();
}

void CsvInputPage::useTypedRecords() {
    // The toggled handlers do the rest: they bring the records document back and drop the look
    // taken from a file. Nothing happens when the memo is selected already.
    RadioButtonMemo->setChecked(true);
}

// One radio button is enough: the two share a parent and exclude each other, so each switch
// changes this one too.
QList<QObject*> CsvInputPage::jobInputs() const {
    return {RadioButtonFile, EditFileName};
}

QList<QWidget*> CsvInputPage::runInputs() const {
    return {RadioButtonMemo, RadioButtonFile, EditFileName,     BitBtnSelectCSVFile,
            ComboBoxSheet,   RichEditRecords, ButtonUseCsvLook, ButtonLoadCaptions};
}

// Hidden widgets can stay in the list, because Qt passes over them when the Tab key moves the
// focus.
QList<QWidget*> CsvInputPage::tabOrder() const {
    return {ComboBoxDelimiter,       CheckBoxStandardCsv,   ButtonSaveCaptions,
            ButtonUseCsvLook,        ButtonLoadCaptions,    RadioButtonMemo,
            CheckBoxNoHeader,        RadioButtonFile,       EditFileName,
            BitBtnSelectCSVFile,     ComboBoxSheet,         RichEditRecords,
            ButtonExtractFieldNames, CheckBoxSortFieldNames};
}
