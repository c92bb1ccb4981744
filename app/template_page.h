// SPDX-License-Identifier: MIT
#pragma once

#include "app/column_choices.h"
#include "app/sql_template_dialog.h"
#include "app/window_parts.h"
#include "codegen/run_settings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class JobController;
class RecordInput;
class MessageCatalog;
class PlaceholderHighlighter;
class QAction;
class QMenu;
class QPoint;
class QSplitter;
class QWidget;
class RunController;
class TBitBtn;
class TCheckBox;
class TEdit;
class TForm;
class TLabel;
class TPageControl;
class TPanel;
class TPopupMenu;
class TRichEdit;
class TTabSheet;

/** What the Code Template page takes from the rest of the window. */
class TemplateWindow {
public:
    virtual ~TemplateWindow() = default;
    /** Every setting of a run as the controls hold them now. */
    virtual RunSettings runSettings() const = 0;
    /** The records as the input mode gives them. */
    virtual std::unique_ptr<RecordInput> recordSource(InputReach reach) const = 0;
    /** The records file's name as typed when the records are read from a file. */
    virtual std::optional<QString> recordsFileTyped() const = 0;
    /** The header's names as the run would read them now; none without a header. */
    virtual QStringList liveHeaderFieldNames() const = 0;
    /** The fields of the first record (the header, when there is one); none when unreadable. */
    virtual QStringList liveFirstRecord() const = 0;
    /** Whether the first line is a record too. */
    virtual bool noHeader() const = 0;
    /** Whether extracted field names are sorted. */
    virtual bool sortsFieldNames() const = 0;
    /** Throws AppError when writing the template as `file` would replace another input. */
    virtual void refuseWritingTemplate(const QString& file) const = 0;
    /**
     * The columns with the types and keys set on the Columns page, profiled first when need be;
     * nothing when that was cancelled.
     */
    virtual std::optional<TypedColumns> typedColumns() = 0;
    /** Sets the options that the SQL template `made` needs to give what it says. */
    virtual void useSqlTemplateSettings(const SqlTemplate& made) = 0;
};

/**
 * The Code Template page: the placeholders' marks, the template editor with its highlighting,
 * its menu of field names and filters, the preview below it, and the template's files.
 */
class TemplatePage {
public:
    /** Creates the page in `pages` and its components through `form`. */
    TemplatePage(TForm& form, TPageControl* pages, TemplateWindow& window,
                 const MessageCatalog& messages, RunController& runs, JobController& jobs,
                 const WindowLists& lists);
    ~TemplatePage();

    TTabSheet* page() const { return m_page; }
    TRichEdit* editor() const { return RichEditCodeTemplate; }
    /** The marks around a placeholder's name, as typed. */
    QString prefixSuffix() const;
    /** The template as a run reads it: the editor's lines joined by CR LF. */
    QString templateText() const;
    /**
     * Whether the placeholders' marks are given; if not, the user is told and taken there.
     */
    bool checkPrefixSuffix();
    /** Takes the user to the template fault of a run with `settings` at `at` (-1: none). */
    void selectTemplateFault(const RunSettings& settings, qsizetype at);

    /** Puts the template file `name` into the editor, as "Load template..." does. */
    void loadTemplateFile(const QString& name);
    /** The template file loaded or saved last; empty for none. */
    const QString& templateFile() const { return m_templateFile; }
    /** The folder of the template chosen last, where the file questions start. */
    const QString& templateFolder() const { return m_templateFolder; }
    void setTemplateFolder(const QString& folder) { m_templateFolder = folder; }

    /**
     * Brings the placeholders' marks and, when it shows, the preview up to date; gives the
     * header the preview's run read, if it read one.
     */
    std::optional<QStringList> updatePreview();
    /** Marks the placeholders of `names` as known. */
    void setFieldNames(const QStringList& names, bool noHeader);

    // The field-name menu that an extraction fills.
    void resetFieldNameMenu();
    /** "*All*" inserts `allNames`, or the window's list at the moment of the click. */
    void buildFieldNameMenu(const std::optional<QStringList>& allNames = std::nullopt);
    /** The header the extraction's menu was built from, in column order. */
    void setExtractedHeader(const QStringList& header) { m_extractedHeader = header; }

    // What the window's first size and the kept splitter sizes need.
    QSplitter* splitter() const { return m_splitter; }
    int editorHeight(int lines) const;
    /** The preview's height for `lines` lines with its caption; 0 when it is hidden. */
    int previewHeight(int lines) const;
    int previewLeast() const;
    /** The height of the panel above the editor and the splitter's handle. */
    int aboveEditor() const;

    QList<QWidget*> runInputs() const;
    QList<QWidget*> tabOrder() const;

private:
    // The page's components.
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
    TPopupMenu* PopupMenuFieldNames;
    TCheckBox* CheckBoxPreview;
    TLabel* LabelPreview;
    TRichEdit* RichEditPreview;
    TBitBtn* BitBtnSaveCodeTemplate;
    TBitBtn* BitBtnNewSqlTemplate;

    enum class PreviewLook { Code, Error, Hint };
    void create(TPageControl* pages);
    void arrange();
    void connectHandlers();
    void loadClick();
    /** Writes the template editor's text to a file the user picks. */
    void saveAsClick();
    /**
     * Asks for a statement, a dialect and a table, and puts the template made from the columns
     * into the editor as one edit, asking first when the editor has changes no file holds.
     */
    void newSqlTemplateClick();
    void showPreview(QString text, PreviewLook look);

    void showContextMenu(const QPoint& pos);
    /** The "Insert filter" submenu; its entries are enabled when the caret is in a placeholder. */
    QMenu* insertFilterMenu(QWidget* parent);
    /** The menu entry that inserts a loop over the fields, its text selected to type over. */
    QAction* insertLoopAction(QWidget* parent);
    /** The "Insert computed value" submenu: the values every template knows. */
    QMenu* insertComputedMenu(QWidget* parent);
    /**
     * Whether the editor's caret stands where a filter may go: in a value placeholder before its
     * closing, or in a piece's opening mark before its operator.
     */
    bool caretInPlaceholder() const;
    /**
     * Inserts a filter at the caret; «» in `spec` mark what is selected after it (an example
     * argument to type over), or where the caret goes.
     */
    void insertFilter(const QString& spec);
    /**
     * Inserts `text` in place of the selection; then selects its characters from `from` to `to`
     * (an example to type over), or, for `from` -1, leaves the caret behind it.
     */
    void insertSelecting(const QString& text, qsizetype from, qsizetype to);
    /**
     * Puts `before` and `after` around the selection (or at the caret) as one edit; then selects
     * the characters of `before` from `from` to `to`, or, for `from` -1, the text between them.
     */
    void insertAround(const QString& before, const QString& after, qsizetype from, qsizetype to);
    /**
     * Appends the four insertion entries for `names` to `menu`, and the conditional pieces of
     * each; "*All*" inserts `allNames`, or the window's list at the moment of the click when none
     * are given.
     */
    void addFieldNameEntries(QMenu* menu, const QStringList& names,
                             const std::optional<QStringList>& allNames);
    void insertFieldMenuClick(const QAction* entry);
    /** Inserts the piece of `pieceForm` (an index of the piece entries) for the field `name`. */
    void insertPiece(const QString& name, std::size_t pieceForm);
    /**
     * How the marks `sign` + field + `test` and its closing name the field `name`: by its name,
     * or by its position where a mark with the name would read as another field or form.
     */
    QString pieceField(const QString& name, QChar sign, const QString& test) const;

    TForm& m_form;
    TemplateWindow& m_window;
    const MessageCatalog& m_messages;
    RunController& m_runs;
    JobController& m_jobs;
    const WindowLists& m_lists;
    TTabSheet* m_page = nullptr;
    PlaceholderHighlighter* m_highlighter = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_previewArea = nullptr; // the preview's caption and pane, below the editor
    PreviewLook m_previewLook = PreviewLook::Code;
    QString m_templateFolder;
    // The template file loaded or saved last: "Save template as..." offers its name.
    QString m_templateFile;
    // The header the extraction's menu was built from, in column order.
    QStringList m_extractedHeader;
    // "New SQL template..." starts where it was left (its table follows the records).
    SqlTemplateChoice m_sqlChoice;
};
