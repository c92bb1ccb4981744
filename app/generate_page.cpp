// SPDX-License-Identifier: MIT
#include "app/generate_page.h"

#include "app/file_name_marks.h"
#include "resources/pictures.h"
#include "widgets/components.h"
#include "widgets/form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

// Builds the page's controls, lays them out and wires four buttons to the code that runs or saves.
// The constructor fixes the order: create fills the component pointers, which start without a
// value, and arrange and connectHandlers then use them. Afterwards the pointers are the shared
// state: the run and save handlers read the editor, dialog and fields through them. runInputs and
// tabOrder hand lists of the same controls to the caller, so a new control may need an entry there
// as well as in create and arrange.
GeneratePage::GeneratePage(TForm& form, TPageControl* pages, GenerateWindow& window,
                           const MessageCatalog& messages, RunController& runs, JobController& jobs,
                           WindowLists& lists)
    : m_form(form), m_window(window), m_messages(messages), m_runs(runs), m_lists(lists),
      m_jobs(jobs) {
    create(pages);
    arrange();
    connectHandlers();
    // Comes after create because it takes the finished edit field. updateFileNames uses this
    // pointer unchecked, so it may be called only once the constructor is through.
    m_fileNameMarks = new FileNameMarks(EditFileNameTemplate);
}

// Deletes no component: the members are plain pointers and references, apart from the folder name.
GeneratePage::~GeneratePage() = default;

void GeneratePage::create(TPageControl* pages) {
    TForm& form = m_form;
    m_page = form.make<TTabSheet>("TabSheetGenerateCode", pages);
    m_page->setCaption(QStringLiteral("Generate Code"));
    RichEditCode = form.make<TRichEdit>("RichEditCode", m_page);
    // A tab typed into generated code is never wanted: Tab leaves the editor instead.
    RichEditCode->setTabChangesFocus(true);
    // Made before the labels, check boxes and fields below, which take it as their parent.
    Panel5 = form.make<TPanel>("Panel5", m_page);
    // The numbers do not follow the rows: arrange puts Label7 in the first replacement row, Label6
    // in the second and Label8 in the third.
    Label7 = form.make<TLabel>("Label7", Panel5);
    Label6 = form.make<TLabel>("Label6", Panel5);
    Label8 = form.make<TLabel>("Label8", Panel5);
    for (TLabel* by : {Label7, Label6, Label8})
        by->setText(QStringLiteral("by"));
    const auto checkBox = [&](const char* name, const char* caption, bool ticked) {
        TCheckBox* box = form.make<TCheckBox>(name, Panel5);
        box->setText(QString::fromUtf8(caption));
        box->setChecked(ticked);
        return box;
    };
    const auto edit = [&](const char* name, const char* text) {
        TEdit* e = form.make<TEdit>(name, Panel5);
        e->setText(QString::fromUtf8(text));
        return e;
    };
    CheckBoxTemplateComment =
        checkBox("CheckBoxTemplateComment", "Insert template as /* &comment */", true);
    CheckBoxQuotes = checkBox("CheckBoxQuotes", "duplicate single &quotes in field values", true);
    CheckBoxCodeClear = checkBox("CheckBoxCodeClear", "&delete previously created code", true);
    CheckBoxCRLF = checkBox("CheckBoxCRLF", "add &empty line after each record", false);
    // The one replacement that starts ticked turns the quoted word into the bare keyword: ('x',
    // 'NULL') becomes ('x', NULL). The other two start unticked with empty fields.
    CheckBoxReplace1 = checkBox("CheckBoxReplace1", "&Replace in code line", true);
    EditFind1 = edit("EditFind1", "'NULL'");
    EditReplace1 = edit("EditReplace1", "NULL");
    CheckBoxReplace2 = checkBox("CheckBoxReplace2", "Re&place in code line", false);
    EditFind2 = edit("EditFind2", "");
    EditReplace2 = edit("EditReplace2", "");
    CheckBoxReplace3 = checkBox("CheckBoxReplace3", "Replace &in code line", false);
    EditFind3 = edit("EditFind3", "");
    EditReplace3 = edit("EditReplace3", "");
    ButtonGenerateCode = form.make<TButton>("ButtonGenerateCode", Panel5);
    ButtonGenerateCode->setText(QStringLiteral("&Generate code!"));
    ButtonGenerateCode->setDefault(true);
    BitBtnSaveCode = form.make<TBitBtn>("BitBtnSaveCode", Panel5);
    BitBtnSaveCode->setText(QStringLiteral("&Save code..."));
    BitBtnSaveCode->setIcon(diskettePicture());
    // The name the code was saved to last, where the next question starts.
    SaveDialog1 = form.make<TSaveDialog>("SaveDialog1", &form);

    // Output for the target language and saved code's line ends.
    LabelEscape = form.make<TLabel>("LabelEscape", Panel5);
    LabelEscape->setText(QStringLiteral("escape &values for"));
    ComboBoxEscape = form.make<TComboBox>("ComboBoxEscape", Panel5);
    // Qt selects the first item added to an empty combo box, so the page starts with no escaping,
    // and with CR LF in the line ends below.
    ComboBoxEscape->addItems({QStringLiteral("no escaping"), QStringLiteral("HTML / XML"),
                              QStringLiteral("JSON string"),
                              QStringLiteral("C / C++ / Java / C# string")});
    // A label cannot take the focus, so its Alt key works only through a buddy: Alt+V goes to the
    // combo box.
    LabelEscape->setBuddy(ComboBoxEscape);
    CheckBoxEmptyNull = checkBox("CheckBoxEmptyNull", "empty values as &NULL", false);
    LabelLineEnds = form.make<TLabel>("LabelLineEnds", Panel5);
    LabelLineEnds->setText(QStringLiteral("&line ends of saved code"));
    ComboBoxLineEnds = form.make<TComboBox>("ComboBoxLineEnds", Panel5);
    ComboBoxLineEnds->addItems({QStringLiteral("CR LF"), QStringLiteral("LF")});
    LabelLineEnds->setBuddy(ComboBoxLineEnds);

    BitBtnGenerateToFile = form.make<TBitBtn>("BitBtnGenerateToFile", Panel5);
    BitBtnGenerateToFile->setText(QStringLiteral("Generate to &file..."));
    BitBtnGenerateToFile->setIcon(diskettePicture());

    // The code into one file per record or group: the names' template and the first names it
    // gives.
    BitBtnGenerateToFolder = form.make<TBitBtn>("BitBtnGenerateToFolder", Panel5);
    BitBtnGenerateToFolder->setText(QStringLiteral("Generate to f&older..."));
    BitBtnGenerateToFolder->setIcon(diskettePicture());
    LabelFileNameTemplate = form.make<TLabel>("LabelFileNameTemplate", Panel5);
    LabelFileNameTemplate->setText(QStringLiteral("file na&mes"));
    EditFileNameTemplate = form.make<TEdit>("EditFileNameTemplate", Panel5);
    LabelFileNameTemplate->setBuddy(EditFileNameTemplate);
    // Stays blank until showFileNames fills it with names, a notice or an error in red.
    LabelFileNames = form.make<TLabel>("LabelFileNames", Panel5);

    // The records to take: a condition as in a conditional piece; empty takes them all.
    LabelWhere = form.make<TLabel>("LabelWhere", Panel5);
    LabelWhere->setText(QStringLiteral("ta&ke only records where"));
    EditWhere = form.make<TEdit>("EditWhere", Panel5);
    // A placeholder is not the field's text: while the example shows, the condition is still
    // empty.
    EditWhere->setPlaceholderText(QStringLiteral("COUNTRY in(DE,AT)"));
    LabelWhere->setBuddy(EditWhere);
}

void GeneratePage::arrange() {
    auto* layout = new QVBoxLayout(m_page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel5);
    // The stretch gives the editor the spare height; the panel above has none.
    layout->addWidget(RichEditCode, 1);
    auto* generateTop = new QGridLayout(Panel5);
    generateTop->setContentsMargins(8, 8, 8, 4);
    generateTop->addWidget(CheckBoxTemplateComment, 0, 0);
    generateTop->addWidget(CheckBoxQuotes, 1, 0);
    generateTop->addWidget(CheckBoxCodeClear, 2, 0);
    generateTop->addWidget(CheckBoxCRLF, 3, 0);
    const struct {
        TCheckBox* check;
        TEdit* find;
        TLabel* by;
        TEdit* replace;
    } rows[] = {{CheckBoxReplace1, EditFind1, Label7, EditReplace1},
                {CheckBoxReplace2, EditFind2, Label6, EditReplace2},
                {CheckBoxReplace3, EditFind3, Label8, EditReplace3}};
    // Rows 0 to 2 stand beside the first three check boxes; the fourth has nothing to its right.
    int row = 0;
    for (const auto& r : rows) {
        generateTop->addWidget(r.check, row, 2);
        generateTop->addWidget(r.find, row, 3);
        generateTop->addWidget(r.by, row, 4);
        generateTop->addWidget(r.replace, row, 5);
        ++row;
    }
    // Column 1 holds no control and only keeps the two groups apart. Columns 3 and 5 share the
    // spare width equally.
    generateTop->setColumnMinimumWidth(1, 16);
    generateTop->setColumnStretch(3, 1);
    generateTop->setColumnStretch(5, 1);
    // What the values become in the code, below the options that shape it.
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(LabelEscape);
    valueRow->addWidget(ComboBoxEscape);
    valueRow->addSpacing(12);
    valueRow->addWidget(CheckBoxEmptyNull);
    valueRow->addSpacing(12);
    valueRow->addWidget(LabelWhere);
    valueRow->addWidget(EditWhere, 1);
    // Row 4 is the first below the check boxes. Spanning all six columns, 0 to 5, frees its
    // controls from the column widths above.
    generateTop->addLayout(valueRow, 4, 0, 1, 6);
    // The names of the files "Generate to folder..." writes, its button, and the first names
    // below them; a long name is cut rather than widen the window.
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(LabelFileNameTemplate);
    nameRow->addWidget(EditFileNameTemplate, 1);
    nameRow->addWidget(BitBtnGenerateToFolder);
    generateTop->addLayout(nameRow, 5, 0, 1, 6);
    // The names may contain record values, which Qt could otherwise take for rich text and show as
    // markup.
    LabelFileNames->setTextFormat(Qt::PlainText);
    // showFileNames puts the full text in the tooltip too, so a cut name can still be read.
    LabelFileNames->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    generateTop->addWidget(LabelFileNames, 6, 0, 1, 6);
    // The line ends sit beside the buttons they apply to.
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(ButtonGenerateCode);
    buttonRow->addStretch(1);
    buttonRow->addWidget(LabelLineEnds);
    buttonRow->addWidget(ComboBoxLineEnds);
    buttonRow->addSpacing(12);
    buttonRow->addWidget(BitBtnSaveCode);
    buttonRow->addWidget(BitBtnGenerateToFile);
    generateTop->addLayout(buttonRow, 7, 0, 1, 6);
}

void GeneratePage::connectHandlers() {
    // The handlers let exceptions out, as generateInWindow rethrows what it catches, and Qt does
    // not support one leaving a slot, so a new handler needs guarded too. With m_page as context,
    // the connection ends when the page widget goes.
    QObject::connect(BitBtnSaveCode, &QPushButton::clicked, m_page,
                     m_form.guarded([this] { saveCodeClick(); }));
    QObject::connect(ButtonGenerateCode, &QPushButton::clicked, m_page,
                     m_form.guarded([this] { generateClick(); }));
    QObject::connect(BitBtnGenerateToFile, &QPushButton::clicked, m_page,
                     m_form.guarded([this] { generateToFileClick(); }));
    QObject::connect(BitBtnGenerateToFolder, &QPushButton::clicked, m_page,
                     m_form.guarded([this] { generateToFolderClick(); }));
}

QPushButton* GeneratePage::defaultButton() const {
    return ButtonGenerateCode;
}

// The editor belongs here because generateClick measures its text and its ending before an
// appending run and adds the code afterwards; an edit in between would make both stale.
QList<QWidget*> GeneratePage::runInputs() const {
    return {ButtonGenerateCode, BitBtnSaveCode, RichEditCode, BitBtnGenerateToFile,
            BitBtnGenerateToFolder};
}

// Follows the grid of arrange row by row, left to right, and ends with the editor below it. A
// control moved there has to move here as well.
QList<QWidget*> GeneratePage::tabOrder() const {
    return {CheckBoxTemplateComment,
            CheckBoxReplace1,
            EditFind1,
            EditReplace1,
            CheckBoxQuotes,
            CheckBoxReplace2,
            EditFind2,
            EditReplace2,
            CheckBoxCodeClear,
            CheckBoxReplace3,
            EditFind3,
            EditReplace3,
            CheckBoxCRLF,
            ComboBoxEscape,
            CheckBoxEmptyNull,
            EditWhere,
            EditFileNameTemplate,
            BitBtnGenerateToFolder,
            ButtonGenerateCode,
            ComboBoxLineEnds,
            BitBtnSaveCode,
            BitBtnGenerateToFile,
            RichEditCode};
}
