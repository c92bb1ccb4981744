// SPDX-License-Identifier: MIT
#pragma once

#include "app/columns_page.h"
#include "app/csv_input_page.h"
#include "app/generate_page.h"
#include "app/job_controller.h"
#include "app/live_update.h"
#include "app/template_page.h"
#include "app/window_parts.h"
#include "codegen/generation_run.h"
#include "codegen/run_settings.h"
#include "widgets/components.h"
#include "widgets/form.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GroupsPage;
class MessageCatalog;
class RunController;
class TFormAbout2;
class WindowPlace;
class WindowSettings;

/**
 * The main window: the pages (CSV Input, Code Template, Generate Code, Records in groups,
 * Columns), the
 * run and job controllers and the hidden message page, put together. It keeps the main menu,
 * the window's own settings and captions and its place; each page owns its components.
 */
class TForm1 : public TForm,
               private CsvInputWindow,
               private TemplateWindow,
               private GenerateWindow,
               private JobWindow,
               private ColumnsWindow {
    Q_OBJECT
public:
    explicit TForm1(const Environment& env, QWidget* parent = nullptr);
    ~TForm1() override;

    /** The About window that ButtonAbout opens; the window does not own it. */
    void setAboutWindow(TFormAbout2* about);

    /** The separator chosen on the CSV Input page (TAB when nothing is selected). */
    QChar separatorInUse() const;
    /** Every setting of a run as the controls hold them now, for Generate and the preview. */
    RunSettings runSettings() const override;

    /** Reads the records from the file `name` from now on, as "Select..." does. */
    void selectCsvFile(const QString& name);
    /** Puts the template file `name` into the template editor, as "Load template..." does. */
    void loadTemplateFile(const QString& name);

    void loadOptions();
    void saveOptions();
    void loadCaptions(const QString& fileName);
    void saveCaptions(const QString& fileName);
    /** Brings the placeholder highlighting and the preview up to date with every input. */
    void liveUpdate();
    /** Whether a change waits for its liveUpdate. */
    bool liveUpdatePending() const;
    /** The pause after the last change of an input before liveUpdate runs. */
    static constexpr int LiveUpdateDelayMs = LiveUpdate::DelayMs;

    /** Whether a run is going (its progress shows once it has taken a moment). */
    bool runGoing() const;
    /**
     * While `hold` says so, a run waits at its progress reports until it is cancelled: a run
     * held part-way can be looked at however fast the machine.
     */
    void setRunHold(std::function<bool(const RunProgress&)> hold);
    /** The most the records editor keeps for the next start, in bytes of UTF-8. */
    static constexpr qint64 KeptRecordsBytes = CsvInputPage::KeptRecordsBytes;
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

    // The window's lists: header field names and the template's names.
    const QStringList& fieldNames() const { return m_lists.fieldNames; }
    const QStringList& templateFields() const { return m_lists.templateFields; }

    QString caption() const override { return m_caption; }
    void setCaption(const QString& caption) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createComponents();
    void arrangeControls();
    void arrangeTabOrder();
    void connectHandlers();
    /** Files of jobs dropped anywhere on the window open as jobs. */
    void connectJobDrops();
    void formShow();
    void buttonSaveCaptionsClick();
    void buttonLoadCaptionsClick();
    /** The title: the window's caption, with the open job's name and its unsaved mark. */
    void updateTitle();

    /** What a write that must not replace an input writes. */
    enum class Writing { Code, Job, Template };
    /**
     * Throws AppError when writing `file` would replace the records file, the template file or
     * the open job the window works with, before the write; the job's Save may replace the job
     * and "Save template as..." the template.
     */
    void refuseReplacingInput(const QString& file, Writing writing) const;

    // What the pages and the jobs take from the rest of the window.
    std::optional<RunSettings> settingsForRun() override;
    std::unique_ptr<RecordInput> recordSource(InputReach reach) const override;
    void selectTemplateFault(const RunSettings& settings, qsizetype at) override;
    void showGroupByField() override;
    void refuseWritingCode(const QString& file) const override;
    QStringList inputFiles() const override;
    QString recordsFileName() const override;
    QString codeBeginning() const override;
    QString recordsFolder() const override;
    std::optional<QString> recordsFileTyped() const override;
    QStringList liveHeaderFieldNames() const override;
    QStringList liveFirstRecord() const override;
    bool noHeader() const override;
    bool sortsFieldNames() const override;
    void refuseWritingTemplate(const QString& file) const override;
    void resetFieldNameMenu() override;
    void buildFieldNameMenu(const std::optional<QStringList>& allNames) override;
    void setExtractedHeader(const QStringList& header) override;
    TRichEdit* templateEditor() const override;
    QString recordsFile() const override;
    QString chosenSheet() const override;
    void readRecordsFrom(const QString& file, const QString& sheet) override;
    void useTypedRecords() override;
    QList<QObject*> jobInputs() const override;
    std::vector<ColumnSetting> columnSettings() const override;
    void setColumnSettings(const std::vector<ColumnSetting>& columns) override;
    void refuseWritingJob(const QString& file) const override;
    void saveWindowSettings(QStringList& failures) override;
    std::optional<TypedColumns> typedColumns() override;
    void useSqlTemplateSettings(const SqlTemplate& made) override;
    QString profileInputs() const override;

    // The window's own components; the pages and controllers own theirs.
    TPanel* Panel1 = nullptr;
    TButton* ButtonAbout = nullptr; // in the bottom strip
    TPageControl* PageControl1 = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;
    TMainMenu* MainMenu1 = nullptr;
    WindowLists m_lists;
    std::unique_ptr<MessageCatalog> m_messages;
    RunController* m_runs = nullptr;
    JobController* m_jobs = nullptr;
    std::unique_ptr<CsvInputPage> m_csv;
    std::unique_ptr<TemplatePage> m_template;
    std::unique_ptr<GeneratePage> m_generate;
    std::unique_ptr<GroupsPage> m_groups;
    std::unique_ptr<ColumnsPage> m_columns;
    std::unique_ptr<WindowPlace> m_place;
    std::unique_ptr<WindowSettings> m_settings;
    LiveUpdate* m_live = nullptr;
    QPointer<TFormAbout2> m_aboutWindow;
    bool m_shownOnce = false;
    // The window's own caption; the title adds the open job to it.
    QString m_caption;
};
