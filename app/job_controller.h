// SPDX-License-Identifier: MIT
#pragma once

#include "options/job_file.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <vector>

class MessageCatalog;
class QAction;
class RunController;
class TForm;
class TMainMenu;
class TMenuItem;
class TRichEdit;

/** What a job takes from the window and gives it, besides the options' components. */
class JobWindow {
public:
    virtual ~JobWindow() = default;
    /** The template editor: its text, and its document's modified flag, belong to the job. */
    virtual TRichEdit* templateEditor() const = 0;
    /** The records file, absolute, when the records are read from one; else empty. */
    virtual QString recordsFile() const = 0;
    /** The sheet chosen in the records file; empty for the first (or none). */
    virtual QString chosenSheet() const = 0;
    /** Reads the records from `file` from now on, its sheet `sheet` (a name or number). */
    virtual void readRecordsFrom(const QString& file, const QString& sheet) = 0;
    /** Takes the records typed or pasted from now on. */
    virtual void useTypedRecords() = 0;
    /** The folder records were chosen from last, where a new job's question starts. */
    virtual QString recordsFolder() const = 0;
    /** The components whose changes are the job's besides the options' (the records' source). */
    virtual QList<QObject*> jobInputs() const = 0;
    /** Throws AppError when writing the job as `file` would replace another input. */
    virtual void refuseWritingJob(const QString& file) const = 0;
    /** Writes the options and the template file; the failures' messages join `failures`. */
    virtual void saveWindowSettings(QStringList& failures) = 0;
    /** The column types and keys the window shows (the Columns page), and a job's into it. */
    virtual std::vector<ColumnSetting> columnSettings() const = 0;
    virtual void setColumnSettings(const std::vector<ColumnSetting>& columns) = 0;
};

/**
 * The Job menu and the open job: its file, whether it has unsaved changes, what of it the window
 * does not show but writes back, the digest that tells another program's change, and the recent
 * jobs. Every option, the template and the records' file belong to the job.
 */
class JobController : public QObject {
    Q_OBJECT
public:
    /** Creates the Job menu's items through `form` and puts the menu into `mainMenu`. */
    JobController(TForm& form, JobWindow& window, const MessageCatalog& messages,
                  RunController& runs, TMainMenu* mainMenu);

    /** Connects the job's inputs, once every component is there. */
    void connectInputs();

    void newJob();
    void openClick();
    /** Saves the job where it came from; a job without a file (or none) asks for one. */
    void save();
    void saveAs();
    void closeJob();
    /**
     * Opens the job file `path`: every option, the template and the records file it names. A
     * job the window cannot show is refused whole; unsaved changes are asked about first.
     */
    void openJob(const QString& path);
    /**
     * Asks what happens to the open job's unsaved changes: saved (true once they are), discarded
     * (true) or kept by cancelling (false). True at once when there are none.
     */
    bool settleChanges();
    /**
     * The open job's settings that the window shows no control of (the text of NULL) and its
     * column types and keys (the Columns page's), into `settings`: runs and saves keep them.
     */
    void addJobSettings(RunSettings& settings) const;
    /** A setting of the job that is no option changed: an open job has unsaved changes. */
    void jobSettingChanged();
    /** After a run that went through: the window's files get its settings, the strip says so. */
    void noteRunSettings();

    bool jobOpen() const { return m_jobOpen; }
    /** The open job's file, absolute; empty for none or a new one. */
    const QString& jobFile() const { return m_jobFile; }
    bool jobModified() const { return m_jobOpen && m_jobModified; }
    /** The jobs opened or saved last, most recent first. */
    const QStringList& recentJobs() const { return m_recentJobs; }
    void setRecentJobs(const QStringList& jobs);
    /** The window's title for its caption `caption`, with the open job and its unsaved mark. */
    QString title(const QString& caption) const;

    /** Whether the file `name` is taken for a job (by its extension). */
    static bool isJobFile(const QString& name);

signals:
    /** The open job, its file or its unsaved mark changed: the title follows. */
    void changed();

private:
    void setModified(bool modified);
    void stateChanged();
    /** Sets the window from `job` as the job file `path`; checks everything before it changes. */
    void applyJob(const Job& job, const QString& path);
    /** The job the window shows now, with what it keeps of the job it opened. */
    Job windowJob() const;
    /** Writes the window's job as `path`; it is the open job from then on. */
    void writeJob(const QString& path);
    /** Notes what the open job's file holds now, as it was read or written here. */
    void noteFileContent();
    /**
     * Whether the open job's file may be written over: yes when it holds what was read or
     * written here last (or is gone); else the user is asked.
     */
    bool fileMayBeReplaced();
    /** Puts `path` first among the recent jobs. */
    void rememberJob(const QString& path);
    /** The recent jobs' entries of the Job menu; jobs whose file is gone leave it. */
    void buildRecentJobsMenu();
    void openRecentJob(const QString& path);
    QString shownName() const;

    TForm& m_form;
    JobWindow& m_window;
    const MessageCatalog& m_messages;
    RunController& m_runs;
    TMenuItem* m_menuJob;
    TMenuItem* m_new;
    TMenuItem* m_open;
    TMenuItem* m_save;
    TMenuItem* m_saveAs;
    TMenuItem* m_close;
    // The open job: its file (empty for a new one), whether it changed since it was opened or
    // saved, and what the window does not show of it but writes back.
    bool m_jobOpen = false;
    bool m_jobModified = false;
    QString m_jobFile;
    QString m_jobOutput;
    QString m_jobNullText;
    bool m_jobHadTemplate = false;
    std::vector<JobUnknownKey> m_jobUnknownKeys;
    // A digest of the open job's file as read or written here last: another program's change
    // since is not written over without a question.
    QByteArray m_jobFileDigest;
    QStringList m_recentJobs;
    QList<QAction*> m_recentJobActions;
    QAction* m_recentJobsEnd = nullptr;
};
