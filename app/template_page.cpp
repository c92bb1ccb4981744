// SPDX-License-Identifier: MIT
#include "app/template_page.h"

#include "app/file_drop.h"
#include "app/file_filters.h"
#include "app/job_controller.h"
#include "app/message_catalog.h"
#include "app/placeholder_highlighter.h"
#include "app/run_controller.h"
#include "codegen/placeholders.h"
#include "codegen/sql_template.h"
#include "core/app_error.h"
#include "core/editor_lines.h"
#include "core/file_output.h"
#include "core/text_file.h"
#include "resources/pictures.h"
#include "widgets/components.h"
#include "widgets/dialogs.h"
#include "widgets/editor_text.h"
#include "widgets/form.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

namespace {

/**
 * Where the template's character `offset` is in `document`: the template is the editor's lines
 * joined by CR LF, two characters where the document has one break.
 */
int documentPosition(const QTextDocument* document, qsizetype offset) {
    // `lineStart` is the template offset at which the current block begins. With the lines "ab"
    // and "cd" the template is "ab", CR, LF, "cd": offset 4 is the "c", and the second block,
    // which starts at document position 3, gives 3.
    qsizetype lineStart = 0;
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        const qsizetype length = block.length() - 1; // without its break
        // An offset right behind a line's last character still belongs to that line. One between
        // CR and LF falls to the next block, where the difference is -1 and is clamped to that
        // line's start. Anything past the template's end lands at the end of the last block.
        if (offset <= lineStart + length || !block.next().isValid())
            return block.position() + int(std::clamp<qsizetype>(offset - lineStart, 0, length));
        // The break counts two here, while the block's own position moves on by one; this
        // difference is what the walk makes up for.
        lineStart += length + 2;
    }
    return 0;
}

} // namespace

TemplatePage::TemplatePage(TForm& form, TPageControl* pages, TemplateWindow& window,
                           const MessageCatalog& messages, RunController& runs, JobController& jobs,
                           const WindowLists& lists)
    : m_form(form), m_window(window), m_messages(messages), m_runs(runs), m_jobs(jobs),
      m_lists(lists) {
    // The order matters: arrange() lays out the components that create() makes, and
    // connectHandlers() needs the preview area that arrange() makes. The component pointers have
    // no value before create() has run.
    create(pages);
    arrange();
    connectHandlers();
}

// The page holds plain pointers and references, so nothing on the form is deleted here. The
// handlers capture `this`, so the object has to stay alive as long as the components can call
// them.
TemplatePage::~TemplatePage() = default;

void TemplatePage::create(TPageControl* pages) {
    m_page = m_form.make<TTabSheet>("TabSheetTemplate", pages);
    m_page->setCaption(QStringLiteral("Code Template"));
    RichEditCodeTemplate = m_form.make<TRichEdit>("RichEditCodeTemplate", m_page);
    Panel4 = m_form.make<TPanel>("Panel4", m_page);
    Label4 = m_form.make<TLabel>("Label4", Panel4);
    Label4->setText(QStringLiteral("&Prefix/suffix for field value placeholders:"));
    Label2 = m_form.make<TLabel>("Label2", Panel4);
    Label2->setText(QStringLiteral("Code template with field value placeholders marked with above "
                                   "prefix/suffix, e.g. @@ID@@ "));
    Label9 = m_form.make<TLabel>("Label9", Panel4);
    Label9->setText(QStringLiteral("&Quote for field value placeholders as string:"));
    Label10 = m_form.make<TLabel>("Label10", Panel4);
    Label10->setText(
        QStringLiteral("&User defined prefix for field value placeholders user-defined:"));
    Label11 = m_form.make<TLabel>("Label11", Panel4);
    Label11->setText(QStringLiteral("&Suffix:"));
    Label12 = m_form.make<TLabel>("Label12", Panel4);
    Label12->setText(QStringLiteral("Separator for menu item all fields/field values:"));
    EditPrefixSuffix = m_form.make<TEdit>("EditPrefixSuffix", Panel4);
    // The marks start out filled because an empty field makes checkPrefixSuffix() refuse.
    EditPrefixSuffix->setText(QStringLiteral("@@"));
    BitBtnLoadCodeTemplate = m_form.make<TBitBtn>("BitBtnLoadCodeTemplate", Panel4);
    BitBtnLoadCodeTemplate->setText(QStringLiteral("&Load template from file..."));
    BitBtnLoadCodeTemplate->setIcon(openFolderPicture());
    EditQuote = m_form.make<TEdit>("EditQuote", Panel4);
    EditQuote->setText(QStringLiteral("'"));
    EditPrefixUserDef = m_form.make<TEdit>("EditPrefixUserDef", Panel4);
    EditPrefixUserDef->setText(QStringLiteral("<td>"));
    EditSuffixUserDef = m_form.make<TEdit>("EditSuffixUserDef", Panel4);
    EditSuffixUserDef->setText(QStringLiteral("</td>"));
    EditSepAllFields = m_form.make<TEdit>("EditSepAllFields", Panel4);
    EditSepAllFields->setText(QStringLiteral(", "));
    // The ampersand in a label's text works as a shortcut only through a buddy: Alt+P goes to the
    // marks' field. Label12 has no ampersand and so needs none.
    Label4->setBuddy(EditPrefixSuffix);
    Label9->setBuddy(EditQuote);
    Label10->setBuddy(EditPrefixUserDef);
    Label11->setBuddy(EditSuffixUserDef);

    CheckBoxPreview = m_form.make<TCheckBox>("CheckBoxPreview", Panel4);
    CheckBoxPreview->setText(QStringLiteral("show pre&view"));
    // Checked before the toggled signal is connected, so connectHandlers() has to apply this first
    // state itself.
    CheckBoxPreview->setChecked(true);
    LabelPreview = m_form.make<TLabel>("LabelPreview", m_page);
    RichEditPreview = m_form.make<TRichEdit>("RichEditPreview", m_page);
    RichEditPreview->setReadOnly(true);
    LabelPreview->setText(m_messages.text(Message::CaptionPreviewMemo));

    BitBtnSaveCodeTemplate = m_form.make<TBitBtn>("BitBtnSaveCodeTemplate", Panel4);
    BitBtnSaveCodeTemplate->setText(QStringLiteral("Save &template as..."));
    BitBtnSaveCodeTemplate->setIcon(diskettePicture());
    BitBtnNewSqlTemplate = m_form.make<TBitBtn>("BitBtnNewSqlTemplate", Panel4);
    BitBtnNewSqlTemplate->setText(QStringLiteral("&New SQL template..."));
    PopupMenuFieldNames = m_form.make<TPopupMenu>("PopupMenuFieldNames", &m_form);
    LabelPreview->setText(m_messages.text(Message::CaptionPreviewMemo));
}

void TemplatePage::arrange() {
    // Code Template: the preview shares the editor's space below it.
    auto* templateSplitter = m_splitter = new QSplitter(Qt::Vertical, m_page);
    // Dragging the handle can make the editor or the preview small but cannot squeeze either to
    // nothing.
    templateSplitter->setChildrenCollapsible(false);
    templateSplitter->addWidget(RichEditCodeTemplate);
    // Caption and pane share one widget, so that hiding it removes both and the splitter gives
    // their space to the editor.
    m_previewArea = new QWidget(templateSplitter);
    auto* previewLayout = new QVBoxLayout(m_previewArea);
    // The 4 above the caption and the spacing of 2 below it are the 6 that previewHeight() and
    // previewLeast() add. Change them together.
    previewLayout->setContentsMargins(0, 4, 0, 0);
    previewLayout->setSpacing(2);
    LabelPreview->setIndent(4);
    previewLayout->addWidget(LabelPreview);
    previewLayout->addWidget(RichEditPreview, 1);
    templateSplitter->addWidget(m_previewArea);
    templateSplitter->setStretchFactor(0, 1);
    templateSplitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(m_page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel4);
    // Only the splitter stretches: extra height goes to the editor and the preview, and the panel
    // keeps the height it asks for.
    layout->addWidget(templateSplitter, 1);
    auto* templatePanel = new QVBoxLayout(Panel4);
    templatePanel->setContentsMargins(8, 8, 8, 4);
    auto* templateTop = new QGridLayout;
    templateTop->addWidget(Label4, 0, 0);
    templateTop->addWidget(EditPrefixSuffix, 0, 1);
    templateTop->addWidget(CheckBoxPreview, 0, 2, 1, 2);
    templateTop->addWidget(Label9, 1, 0);
    templateTop->addWidget(EditQuote, 1, 1);
    // A template made from the columns replaces what the editor holds, as a load does.
    templateTop->addWidget(BitBtnNewSqlTemplate, 1, 2, 1, 3, Qt::AlignRight);
    templateTop->addWidget(Label10, 2, 0);
    templateTop->addWidget(EditPrefixUserDef, 2, 1);
    templateTop->addWidget(Label11, 2, 2, Qt::AlignRight);
    templateTop->addWidget(EditSuffixUserDef, 2, 3);
    templateTop->addWidget(Label12, 3, 0);
    templateTop->addWidget(EditSepAllFields, 3, 1);
    // The file buttons sit at the right edge one above the other, close above the editor they
    // fill and save.
    templateTop->addWidget(BitBtnLoadCodeTemplate, 3, 2, 1, 3, Qt::AlignRight);
    // The otherwise empty column 4 takes the spare width. The buttons that span columns 2 to 4
    // thus reach the panel's right edge while the fields stay beside their labels.
    templateTop->setColumnStretch(4, 1);
    templatePanel->addLayout(templateTop);
    auto* captionRow = new QHBoxLayout;
    captionRow->addWidget(Label2, 0, Qt::AlignBottom);
    captionRow->addStretch(1);
    captionRow->addWidget(BitBtnSaveCodeTemplate);
    templatePanel->addLayout(captionRow);
    for (TEdit* e :
         {EditPrefixSuffix, EditQuote, EditPrefixUserDef, EditSuffixUserDef, EditSepAllFields})
        e->setMinimumWidth(90);
}

void TemplatePage::connectHandlers() {
    // Loading and saving can throw AppError, so the click handlers go through the form's guard and
    // not straight into Qt's signal call.
    QObject::connect(BitBtnLoadCodeTemplate, &QPushButton::clicked, m_page,
                     m_form.guarded([this] { loadClick(); }));
    QObject::connect(BitBtnSaveCodeTemplate, &QPushButton::clicked, m_page,
                     m_form.guarded([this] { saveAsClick(); }));
    QObject::connect(BitBtnNewSqlTemplate, &QPushButton::clicked, m_page,
                     m_form.guarded([this] { newSqlTemplateClick(); }));
    // With this policy Qt emits customContextMenuRequested in place of showing the editor's
    // standard menu.
    RichEditCodeTemplate->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        RichEditCodeTemplate, &QWidget::customContextMenuRequested, m_page,
        [this](const QPoint& pos) { m_form.runGuarded([this, pos] { showContextMenu(pos); }); });
    m_highlighter = new PlaceholderHighlighter(RichEditCodeTemplate->document());
    QObject::connect(CheckBoxPreview, &QCheckBox::toggled, m_previewArea, &QWidget::setVisible);
    // toggled is emitted only on a change, so the starting state is set by hand.
    m_previewArea->setVisible(CheckBoxPreview->isChecked());
    // A template file dropped on the editor is loaded; a job opens.
    auto* drop = new FileDrop(
        m_page, [this] { return !m_runs.going(); },
        [this](const QString& name) {
            // The name is captured by value, so each guarded call holds its own copy. These calls
            // use runGuarded() directly because no signal is connected here.
            if (JobController::isJobFile(name))
                m_form.runGuarded([this, name] { m_jobs.openJob(name); });
            else
                m_form.runGuarded([this, name] { loadTemplateFile(name); });
        });
    // In a scrolling editor the viewport receives the drag and drop events, so a filter on the
    // editor itself would miss drops on the text.
    RichEditCodeTemplate->viewport()->installEventFilter(drop);
}

QString TemplatePage::prefixSuffix() const {
    return EditPrefixSuffix->text();
}

QString TemplatePage::templateText() const {
    // The leading `::` picks the free function; without it the member of the same name would hide
    // it. The CR LF joins of the result are what documentPosition() counts with.
    return ::templateText(editorLines(RichEditCodeTemplate));
}

bool TemplatePage::checkPrefixSuffix() {
    // The text is not trimmed: marks made of spaces count as given.
    if (!EditPrefixSuffix->text().isEmpty())
        return true;
    m_form.showMessage(m_messages.text(Message::ErrNoPrefixSuffix));
    // The page comes to the front first, so that the field that gets the focus can be seen.
    m_page->pageControl()->setCurrentWidget(m_page);
    EditPrefixSuffix->setFocus();
    return false;
}

void TemplatePage::selectTemplateFault(const RunSettings& settings, qsizetype at) {
    // A negative offset means no fault, and the user's selection and page stay as they are.
    if (at < 0)
        return;
    // `at` counts in the template the run was given, so the search uses that text and those marks,
    // not what the controls hold now.
    const QString& text = settings.templateText;
    const QString& marks = settings.prefixSuffix;
    // The placeholder up to its closing mark; an unclosed one up to the end of its line.
    const PlaceholderMatch match = nextPlaceholder(text, at + 1, marks);
    // The match counts from 1 and `at` from 0, hence the `- 1`. For @@ID@@ at offset 0, a
    // `nextFrom` of 5 with marks of two characters gives 5 - 1 + 2 = 6, just behind the closing
    // mark.
    qsizetype end = match.valueStart > 0 ? match.nextFrom - 1 + marks.size()
                                         : text.indexOf(QLatin1String("\r\n"), at);
    // The last line has no CR LF behind it, so an unclosed placeholder there runs to the end of
    // the template.
    if (end < 0)
        end = text.size();
    QTextCursor cursor(RichEditCodeTemplate->document());
    // The first call sets the anchor and the second moves only the caret, which selects the text
    // between them.
    cursor.setPosition(documentPosition(RichEditCodeTemplate->document(), at));
    cursor.setPosition(documentPosition(RichEditCodeTemplate->document(), end),
                       QTextCursor::KeepAnchor);
    m_page->pageControl()->setCurrentWidget(m_page);
    RichEditCodeTemplate->setTextCursor(cursor);
    RichEditCodeTemplate->setFocus();
}

void TemplatePage::loadClick() {
    // Templates and data usually live apart; a CSV file's name is never offered as a template.
    const auto name = m_form.environment().dialogs->openFile(
        m_templateFolder, fileFilters(m_messages, FileKind::Template));
    if (!name)
        return;
    loadTemplateFile(*name);
}

void TemplatePage::saveAsClick() {
    // The question starts at the last template file, else at its folder, else with nothing.
    QString initial = m_templateFile;
    if (initial.isEmpty() && !m_templateFolder.isEmpty())
        initial = m_templateFolder;
    const auto name = m_form.environment().dialogs->saveFile(
        initial, fileFilters(m_messages, FileKind::Template));
    if (!name)
        return;
    // This throws when the file is another input, so it has to come before the write, while that
    // file is still intact.
    m_window.refuseWritingTemplate(*name);
    saveWholeFile(*name, editorSavedText(RichEditCodeTemplate).toUtf8(), SaveMessage::CannotCreate);
    // A file holds the template now: replacing it loses nothing.
    RichEditCodeTemplate->document()->setModified(false);
    m_templateFile = *name;
    m_templateFolder = QFileInfo(*name).absolutePath();
}

void TemplatePage::loadTemplateFile(const QString& name) {
    // Remembered before the read, so the next file question starts in this folder even when the
    // file cannot be read. The file's name is kept only after success.
    m_templateFolder = QFileInfo(name).absolutePath();
    QString text;
    // The whole text is read before the editor is touched: a failed read leaves the old template
    // in place.
    try {
        text = TextFileReader::readWholeText(name);
    } catch (const FileError& e) {
        throw AppError(QStringLiteral("Cannot open file \"%1\". %2").arg(name, e.message()));
    }
    // One edit: Ctrl+Z brings back the template that was there.
    replaceAsEdit(RichEditCodeTemplate, text);
    // A file holds this text, so newSqlTemplateClick() can replace it without asking until it is
    // edited.
    RichEditCodeTemplate->document()->setModified(false);
    m_templateFile = name;
}

void TemplatePage::newSqlTemplateClick() {
    // The template's placeholders are written with the marks.
    if (!checkPrefixSuffix())
        return;
    // A copy of the last choice: cancelling the dialog leaves the kept one unchanged.
    SqlTemplateChoice initial = m_sqlChoice;
    // The window's dialect, where one is set, as the statement's.
    if (const SqlDialect set = m_window.runSettings().expansion.sqlDialect;
        set != SqlDialect::Standard)
        initial.dialect = set;
    const std::optional<QString> records = m_window.recordsFileTyped();
    // The table is named after the records file without its folder and last extension:
    // "in/orders.new.csv" gives "orders.new". A blank name, or records that do not come from a
    // file, give "records".
    initial.table = records && !records->trimmed().isEmpty()
                        ? QFileInfo(records->trimmed()).completeBaseName()
                        : QStringLiteral("records");
    const std::optional<SqlTemplateChoice> choice = askSqlTemplate(
        *m_form.environment().dialogs, m_messages, &m_form, initial, m_runs.cancelCaption());
    if (!choice)
        return;
    // Kept before the columns are fetched, so the answers are there next time even if that step is
    // cancelled.
    m_sqlChoice = *choice;
    // Fetched only after the dialog is accepted, since it may have to profile the records first.
    const std::optional<TypedColumns> columns = m_window.typedColumns();
    if (!columns)
        return;
    SqlTemplateRequest request;
    request.statement = choice->statement;
    request.dialect = choice->dialect;
    request.table = choice->table;
    request.columns = columns->columns;
    request.keys = columns->keys;
    request.prefixSuffix = prefixSuffix();
    // Made before anything is asked or changed: a statement that lacks its keys says so.
    const SqlTemplate made = makeSqlTemplate(request, m_messages.runMessages());
    // The question comes up only for a non-empty editor with changes. Answer 0 is the first
    // button, Replace; any other result keeps the template and the window's settings.
    if (RichEditCodeTemplate->document()->isModified() &&
        !RichEditCodeTemplate->toPlainText().isEmpty() &&
        m_form.environment().dialogs->question(
            m_form.applicationTitle(), m_messages.text(Message::MsgReplaceTemplate),
            {m_messages.text(Message::CaptionReplace), m_runs.cancelCaption()}) != 0)
        return;
    // One edit: Ctrl+Z brings back the template that was there.
    replaceAsEdit(RichEditCodeTemplate, made.text);
    // Made again with a click: choosing another statement next need not ask.
    RichEditCodeTemplate->document()->setModified(false);
    // Done after the last point where the user can back out, so a declined template changes no
    // options.
    m_window.useSqlTemplateSettings(made);
    m_page->pageControl()->setCurrentWidget(m_page);
}

int TemplatePage::editorHeight(int lines) const {
    return RichEditCodeTemplate->heightForLines(lines);
}

int TemplatePage::previewHeight(int lines) const {
    // A hidden preview takes no height, so callers can add this value without looking at the check
    // box.
    if (!CheckBoxPreview->isChecked())
        return 0;
    return LabelPreview->sizeHint().height() + 6 + RichEditPreview->heightForLines(lines);
}

int TemplatePage::previewLeast() const {
    // Unlike previewHeight(), this does not look at the check box: it gives the least height even
    // while the preview is hidden.
    return LabelPreview->sizeHint().height() + 6 + RichEditPreview->minimumSizeHint().height();
}

int TemplatePage::aboveEditor() const {
    return Panel4->sizeHint().height() + m_splitter->handleWidth();
}

QList<QWidget*> TemplatePage::runInputs() const {
    return {BitBtnLoadCodeTemplate, BitBtnSaveCodeTemplate, BitBtnNewSqlTemplate,
            RichEditCodeTemplate};
}

QList<QWidget*> TemplatePage::tabOrder() const {
    // Follows the rows that arrange() lays out, left to right and top to bottom, then the editor
    // and the preview. Moving a component there calls for the same move here.
    return {EditPrefixSuffix,       CheckBoxPreview,      EditQuote,        BitBtnNewSqlTemplate,
            EditPrefixUserDef,      EditSuffixUserDef,    EditSepAllFields, BitBtnLoadCodeTemplate,
            BitBtnSaveCodeTemplate, RichEditCodeTemplate, RichEditPreview};
}
