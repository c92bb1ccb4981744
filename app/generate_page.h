// SPDX-License-Identifier: MIT
#pragma once

#include "app/window_parts.h"
#include "codegen/code_sinks.h"
#include "codegen/generation_run.h"
#include "codegen/run_settings.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class FileNameMarks;
class JobController;
class RecordInput;
class MessageCatalog;
class QPushButton;
class QWidget;
class RunController;
class TBitBtn;
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TForm;
class TLabel;
class TPageControl;
class TPanel;
class TRichEdit;
class TSaveDialog;
class TTabSheet;

/** What a run of the Generate Code page takes from the rest of the window. */
class GenerateWindow {
public:
    virtual ~GenerateWindow() = default;
    /**
     * The settings for a run started by a button; nothing when the empty prefix/suffix refuses
     * it (the user is told and taken there).
     */
    virtual std::optional<RunSettings> settingsForRun() = 0;
    /** Every setting of a run as the controls hold them now. */
    virtual RunSettings runSettings() const = 0;
    /** The records as the input mode gives them. */
    virtual std::unique_ptr<RecordInput> recordSource(InputReach reach) const = 0;
    /** Takes the user to the template fault of a run with `settings` at `at` (-1: none). */
    virtual void selectTemplateFault(const RunSettings& settings, qsizetype at) = 0;
    /** Takes the user to the field of groups by value, which a run refused. */
    virtual void showGroupByField() = 0;
    /** Throws AppError when writing code as `file` would replace an input of the window. */
    virtual void refuseWritingCode(const QString& file) const = 0;
    /** The files a run into a folder must not replace: the records, template and job files. */
    virtual QStringList inputFiles() const = 0;
    /** The records file's name as typed when the records are read from a file; else empty. */
    virtual QString recordsFileName() const = 0;
    /** What the code begins with: the groups' header line, a line break, then the template. */
    virtual QString codeBeginning() const = 0;
    /** The folder records were chosen from last. */
    virtual QString recordsFolder() const = 0;
};

/**
 * The Generate Code page: the options that shape the code, the output editor, and the runs into
 * it, into a file and into a folder, with the first names of that folder's files.
 */
class GeneratePage {
public:
    /** Creates the page in `pages` and its components through `form`. */
    GeneratePage(TForm& form, TPageControl* pages, GenerateWindow& window,
                 const MessageCatalog& messages, RunController& runs, JobController& jobs,
                 WindowLists& lists);
    ~GeneratePage();

    TTabSheet* page() const { return m_page; }
    /** The button that Enter presses where no control takes it. */
    QPushButton* defaultButton() const;
    /** The controls besides the options' components that feed or start a run. */
    QList<QWidget*> runInputs() const;
    /** The page's controls in tab order. */
    QList<QWidget*> tabOrder() const;
    /**
     * Brings the file names' placeholder marks up to date with `prefixSuffix` and the names a
     * file name may take, then shows the first names the records give now.
     */
    void updateFileNames(const QString& prefixSuffix, const QStringList& nameFields);

    void generateClick();
    /** Asks for a file and runs the generation straight into it, never through the editor. */
    void generateToFileClick();
    /**
     * Asks for a folder and runs the generation into one file per record (group) there, named
     * by the file-name template; asks once before files already there are replaced.
     */
    void generateToFolderClick();
    void saveCodeClick();

private:
    // The page's components.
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
    TSaveDialog* SaveDialog1;
    TLabel* LabelEscape;
    TComboBox* ComboBoxEscape;
    TCheckBox* CheckBoxEmptyNull;
    TLabel* LabelLineEnds;
    TComboBox* ComboBoxLineEnds;
    TBitBtn* BitBtnGenerateToFile;
    TBitBtn* BitBtnGenerateToFolder;
    TLabel* LabelFileNameTemplate;
    TEdit* EditFileNameTemplate;
    TLabel* LabelFileNames;
    TLabel* LabelWhere;
    TEdit* EditWhere;

    void create(TPageControl* pages);
    void arrange();
    void connectHandlers();
    /**
     * runGeneration in the run controller, returning what that returns; a failure calls
     * `onFailure` (what the run did stays) and, for a template fault, selects it, then goes on.
     */
    bool generateInWindow(const RunSettings& settings, RecordInput& source, CodeSink& sink,
                          GenerationResult& result, const RunMessages& messages,
                          const std::function<void()>& onFailure,
                          const std::function<void()>& handOver = {});
    /** The window's lists as a run leaves them, also after a failure. */
    void keepRunLists(const GenerationResult& result);
    /** How the output editor's text ends, which is where appended code joins on. */
    OutputBefore outputEnding() const;
    /**
     * The code (or a `line` of it) outgrew the output editor's `limit`: offers "Generate to
     * file..." instead.
     */
    void offerFileInstead(qint64 limit, bool line);
    /** Where "Save code..." starts: named after the records file, else the name saved to last. */
    QString suggestedCodeFile() const;
    /**
     * Asks for the file the code goes to; nothing when the user cancels. Throws AppError when it
     * is an input of the window's, before anything is written.
     */
    std::optional<QString> askCodeFile();
    /** Shows the first file names the file-name template gives for the records now. */
    void showFileNames();

    TForm& m_form;
    GenerateWindow& m_window;
    const MessageCatalog& m_messages;
    RunController& m_runs;
    WindowLists& m_lists;
    JobController& m_jobs;
    TTabSheet* m_page = nullptr;
    FileNameMarks* m_fileNameMarks = nullptr;
    // The folder "Generate to folder..." wrote to last, where its question starts.
    QString m_outFolder;
};
