// SPDX-License-Identifier: MIT
#include "app/job_controller.h"

#include "app/component_settings.h"
#include "app/message_catalog.h"
#include "app/run_controller.h"
#include "core/app_error.h"
#include "core/editor_lines.h"
#include "core/options_file.h"
#include "options/option_table.h"
#include "widgets/components.h"
#include "widgets/dialogs.h"
#include "widgets/editor_text.h"
#include "widgets/form.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTextDocument>

namespace {

/** The name a job goes by in the title and the questions: its file's name. */
QString jobName(const QString& file) {
    return QFileInfo(file).fileName();
}

/** The digest of the file `path`'s bytes; empty when it cannot be read. */
QByteArray fileDigest(const QString& path) {
    QFile file(path);
    // Only a plain file is read: a pipe put in its place would never end.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    // The file is fed to the hash as a stream, so a large one is not held in memory. An empty file
    // still gives a 32-byte digest, so it differs from the empty result of a failed read.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    if (!digest.addData(&file))
        return {};
    return digest.result();
}

} // namespace

// Builds the Job menu and wires its commands. The inputs are wired by connectInputs instead, which
// looks components up by name and so needs them to exist. As a child of the form, the controller
// is deleted with it.
JobController::JobController(TForm& form, JobWindow& window, const MessageCatalog& messages,
                             RunController& runs, TMainMenu* mainMenu)
    : QObject(&form), m_form(form), m_window(window), m_messages(messages), m_runs(runs) {
    const auto menuItem = [&](const char* name, const char* caption) {
        TMenuItem* item = form.make<TMenuItem>(name, &form);
        item->setText(QString::fromUtf8(caption));
        return item;
    };
    m_menuJob = menuItem("MenuJob", "&Job");
    m_new = menuItem("MenuJobNew", "&New");
    m_open = menuItem("MenuJobOpen", "&Open...");
    m_open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_save = menuItem("MenuJobSave", "&Save");
    m_save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_saveAs = menuItem("MenuJobSaveAs", "Save &as...");
    m_close = menuItem("MenuJobClose", "&Close job");

    auto* menu = new QMenu(mainMenu);
    m_menuJob->setMenu(menu);
    mainMenu->addAction(m_menuJob);
    menu->addActions({m_new, m_open, m_save, m_saveAs});
    menu->addSeparator();
    m_recentJobsEnd = menu->addSeparator();
    menu->addAction(m_close);
    // Jobs whose file went away meanwhile are not offered.
    connect(menu, &QMenu::aboutToShow, this, [this] { buildRecentJobsMenu(); });
    connect(m_new, &QAction::triggered, this, form.guarded([this] { newJob(); }));
    connect(m_open, &QAction::triggered, this, form.guarded([this] { openClick(); }));
    connect(m_save, &QAction::triggered, this, form.guarded([this] { save(); }));
    connect(m_saveAs, &QAction::triggered, this, form.guarded([this] { saveAs(); }));
    connect(m_close, &QAction::triggered, this, form.guarded([this] { closeJob(); }));
}

// Whether a job is open is checked when a signal comes, not here, so the same connections serve
// whichever job is opened later.
void JobController::connectInputs() {
    // Every option, the template and the records' file belong to the job.
    const auto changed = [this] {
        if (m_jobOpen)
            setModified(true);
    };
    for (const OptionRow& row : optionTable()) {
        // A component that is missing or of another kind fails all three casts and stays
        // unconnected. A new kind of option component needs its own branch here, or its changes
        // would not mark the job.
        QObject* component = componentNamed(m_form, row.component);
        if (auto* box = qobject_cast<QCheckBox*>(component))
            connect(box, &QCheckBox::toggled, this, changed);
        else if (auto* edit = qobject_cast<QLineEdit*>(component))
            connect(edit, &QLineEdit::textChanged, this, changed);
        else if (auto* combo = qobject_cast<QComboBox*>(component))
            connect(combo, &QComboBox::currentIndexChanged, this, changed);
    }
    for (QObject* input : m_window.jobInputs()) {
        if (auto* button = qobject_cast<QAbstractButton*>(input))
            connect(button, &QAbstractButton::toggled, this, changed);
        else if (auto* edit = qobject_cast<QLineEdit*>(input))
            connect(edit, &QLineEdit::textChanged, this, changed);
    }
    // The document's own flag: the highlighter's formats are no change.
    connect(m_window.templateEditor()->document(), &QTextDocument::modificationChanged, this,
            [this](bool modified) {
                // The signal comes only when the flag flips, so opening and saving a job clear the
                // flag; otherwise the next edit would go unnoticed. A flip back, as by undo, is
                // ignored, since other inputs may have changed too.
                if (modified && m_jobOpen)
                    setModified(true);
            });
    buildRecentJobsMenu();
    stateChanged();
}

bool JobController::isJobFile(const QString& name) {
    return name.endsWith(QLatin1String(JobFileExtension), Qt::CaseInsensitive);
}

QString JobController::shownName() const {
    return m_jobFile.isEmpty() ? m_messages.text(Message::CaptionNewJob) : jobName(m_jobFile);
}

QString JobController::title(const QString& caption) const {
    if (!m_jobOpen)
        return caption;
    QString name = shownName();
    if (m_jobModified)
        name += u'*';
    return m_messages.text(Message::CaptionJobTitle, {name, caption});
}

// Whoever handles changed() may ask for title() at once, so callers set their fields before they
// call this.
void JobController::stateChanged() {
    m_close->setEnabled(m_jobOpen);
    emit changed();
}

// Inputs call this at each change, but the signal goes out only when the mark flips. Code that
// changes the job's name as well therefore calls stateChanged itself.
void JobController::setModified(bool modified) {
    if (m_jobModified == modified)
        return;
    m_jobModified = modified;
    stateChanged();
}

// Tells whether the caller may go on. The answer is the button's index: 0 saves, 1 discards,
// anything else stops the caller. Discarding resets nothing here; the caller's own steps clear the
// mark. An error thrown by the save ends the caller's action too.
bool JobController::settleChanges() {
    if (!jobModified())
        return true;
    const int answer = m_form.environment().dialogs->question(
        m_form.applicationTitle(), m_messages.text(Message::MsgUnsavedJob, {shownName()}),
        {m_save->text(), m_messages.text(Message::CaptionDiscard), m_runs.cancelCaption()});
    if (answer == 0) {
        save();
        return !jobModified(); // a cancelled "Save as" keeps the changes
    }
    return answer == 1;
}

void JobController::newJob() {
    // A run's inputs stay as they are until it ends (a shortcut reaches here meanwhile too).
    if (m_runs.going() || !settleChanges())
        return;
    applyJob(Job{}, QString());
    // A new job starts from the records the user has typed, not from a file.
    m_window.useTypedRecords();
    m_jobFile.clear();
    // Switching to typed records can set off the connected inputs while applyJob has already
    // opened the job, so the mark is cleared again after it.
    setModified(false);
    m_window.templateEditor()->document()->setModified(false);
    stateChanged();
}

void JobController::openClick() {
    QString start = m_jobFile;
    if (start.isEmpty() && !m_recentJobs.isEmpty())
        start = QFileInfo(m_recentJobs.constFirst()).absolutePath();
    const auto name = m_form.environment().dialogs->openFile(
        start, {m_messages.text(Message::FilterJobs), m_messages.text(Message::FilterAll)});
    if (name)
        openJob(*name);
}

void JobController::openJob(const QString& path) {
    if (m_runs.going())
        return;
    // The recent list compares paths as text, so the absolute path gives a file one entry whether
    // it was named in full or relative to the current folder.
    const QString file = QFileInfo(path).absoluteFilePath();
    // Read and checked before anything is asked or changed: a job that cannot be used leaves
    // the window as it was.
    const Job job = readJob(file);
    for (const OptionRow& row : optionTable()) {
        if (row.kind != ComponentKind::ComboBox || row.itemOf(job.settings))
            continue;
        // Only a value that the job gives can lack an item: the defaults all have one.
        throw AppError(m_messages.text(Message::ErrJobValue,
                                       {QDir::toNativeSeparators(file),
                                        qlonglong(job.keyLines.value(row.jobKey().toLower())),
                                        row.jobKey(), row.valueText(job.settings)}));
    }
    if (!settleChanges())
        return;
    applyJob(job, file);
    // applyJob has set m_jobFile by now. The digest taken here is what fileMayBeReplaced compares
    // with at the next save.
    noteFileContent();
}

// Filling the components sets off the same signals as the user's input, which mark an already open
// job as changed. So the mark is cleared only after settings, template, records and columns are in
// place; cleared earlier, a job just opened could show as changed.
void JobController::applyJob(const Job& job, const QString& path) {
    setComponentSettings(m_form, job.settings);
    // One edit: Ctrl+Z brings back the template that was there.
    replaceAsEdit(m_window.templateEditor(), job.hasTemplate ? job.templateText : QString());
    if (!job.records.isEmpty())
        m_window.readRecordsFrom(job.records, job.sheet);
    m_jobOpen = true;
    m_jobFile = path;
    m_jobOutput = job.output;
    m_jobNullText = job.settings.expansion.nullText;
    m_window.setColumnSettings(job.settings.columns);
    m_jobHadTemplate = job.hasTemplate;
    // Kept so that windowJob can put them into the job when it is saved again.
    m_jobUnknownKeys = job.unknownKeys;
    m_window.templateEditor()->document()->setModified(false);
    m_jobModified = false;
    if (!path.isEmpty())
        rememberJob(path);
    stateChanged();
    // The keys of a newer version are not lost, but the user should know they do nothing here.
    QStringList unknown;
    for (const JobUnknownKey& key : job.unknownKeys)
        unknown << key.key;
    m_runs.setStatus(unknown.isEmpty() ? QString()
                                       : m_messages.text(Message::MsgJobUnknownKeys,
                                                         {unknown.join(QLatin1String(", "))}));
}

// Adds the two settings that are kept outside componentSettings. In windowJob this has to follow
// the assignment from componentSettings, which replaces the whole struct.
void JobController::addJobSettings(RunSettings& settings) const {
    settings.expansion.nullText = m_jobNullText;
    settings.columns = m_window.columnSettings();
}

void JobController::jobSettingChanged() {
    if (m_jobOpen)
        setModified(true);
}

// Gathers the job from the window as it is now, plus what applyJob kept in fields: the output, the
// null text and the unknown keys. Without these, saving an opened job would drop them.
Job JobController::windowJob() const {
    Job job;
    job.settings = componentSettings(m_form);
    job.templateText = editorLines(m_window.templateEditor()).join(u'\n');
    // A job opened without a template gets none unless one has been written since.
    job.hasTemplate = m_jobHadTemplate || !job.templateText.isEmpty();
    job.records = m_window.recordsFile();
    if (!job.records.isEmpty())
        job.sheet = m_window.chosenSheet();
    job.output = m_jobOutput;
    addJobSettings(job.settings);
    job.unknownKeys = m_jobUnknownKeys;
    return job;
}

// The fields change only after saveJob returns: if it throws, the job keeps its old name and its
// mark. The digest is taken once m_jobFile is set, since noteFileContent reads that file.
void JobController::writeJob(const QString& path) {
    const QString file = QFileInfo(path).absoluteFilePath();
    m_window.refuseWritingJob(file);
    const Job job = windowJob();
    saveJob(job, file, SaveMessage::CannotCreate);
    m_jobOpen = true;
    m_jobFile = file;
    noteFileContent();
    // A job saved with a template goes on having one, even if the text is emptied later.
    m_jobHadTemplate = job.hasTemplate;
    m_window.templateEditor()->document()->setModified(false);
    m_jobModified = false;
    rememberJob(file);
    stateChanged();
}

void JobController::save() {
    if (m_jobFile.isEmpty())
        saveAs();
    else if (fileMayBeReplaced())
        writeJob(m_jobFile);
}

void JobController::noteFileContent() {
    m_jobFileDigest = m_jobFile.isEmpty() ? QByteArray() : fileDigest(m_jobFile);
}

// Contents are compared, not times: a file rewritten with the same bytes raises no question, and
// one that is gone is simply written again. Any answer but the first button leaves the file alone.
bool JobController::fileMayBeReplaced() {
    if (!QFileInfo::exists(m_jobFile) || fileDigest(m_jobFile) == m_jobFileDigest)
        return true;
    const int answer = m_form.environment().dialogs->question(
        m_form.applicationTitle(),
        m_messages.text(Message::MsgJobChangedOnDisk, {QDir::toNativeSeparators(m_jobFile)}),
        {m_messages.text(Message::CaptionSaveAnyway), m_runs.cancelCaption()});
    return answer == 0;
}

void JobController::saveAs() {
    QString initial = m_jobFile;
    if (initial.isEmpty()) {
        const QString folder = m_recentJobs.isEmpty()
                                   ? m_window.recordsFolder()
                                   : QFileInfo(m_recentJobs.constFirst()).absolutePath();
        if (!folder.isEmpty())
            initial = folder + u'/';
    }
    auto name = m_form.environment().dialogs->saveFile(
        initial, {m_messages.text(Message::FilterJobs), m_messages.text(Message::FilterAll)});
    if (!name)
        return;
    // A name typed without its type gets it, so Open finds the job among jobs.
    if (QFileInfo(*name).suffix().isEmpty())
        *name += QLatin1String(JobFileExtension);
    writeJob(*name);
}

void JobController::closeJob() {
    if (!settleChanges())
        return;
    // The window keeps what it shows: from now on its settings are its own again.
    m_jobOpen = false;
    m_jobFile.clear();
    m_jobOutput.clear();
    // If this stayed, addJobSettings would go on applying the closed job's null text.
    m_jobNullText.clear();
    m_jobHadTemplate = false;
    m_jobUnknownKeys.clear();
    m_jobModified = false;
    stateChanged();
}

void JobController::setRecentJobs(const QStringList& jobs) {
    m_recentJobs.clear();
    for (const QString& job : jobs)
        if (QFileInfo(job).isFile())
            m_recentJobs << job;
}

// The newest comes first and each path appears once: with a, b, c in the list, opening c gives c,
// a, b. Entries beyond the limit drop off the end.
void JobController::rememberJob(const QString& path) {
    m_recentJobs.removeAll(path);
    m_recentJobs.prepend(path);
    while (m_recentJobs.size() > OptionsFile::RecentJobsKept)
        m_recentJobs.removeLast();
    buildRecentJobsMenu();
}

void JobController::buildRecentJobsMenu() {
    QStringList kept;
    for (const QString& job : std::as_const(m_recentJobs))
        if (QFileInfo(job).isFile())
            kept << job;
    m_recentJobs = kept;
    qDeleteAll(m_recentJobActions);
    m_recentJobActions.clear();
    QMenu* menu = m_menuJob->menu();
    for (qsizetype i = 0; i < m_recentJobs.size(); ++i) {
        const QString job = m_recentJobs[i];
        // The number after & is the entry's key, 1 for the newest job. An & in the path is doubled
        // so that it shows as itself: R&D is written R&&D. The path goes in last, so a %1 in it is
        // not taken for a place to fill.
        auto* entry =
            new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(
                            QDir::toNativeSeparators(job).replace(u'&', QLatin1String("&&"))),
                        menu);
        connect(entry, &QAction::triggered, this,
                m_form.guarded([this, job] { openRecentJob(job); }));
        menu->insertAction(m_recentJobsEnd, entry);
        m_recentJobActions << entry;
    }
    m_recentJobsEnd->setVisible(!m_recentJobs.isEmpty());
}

void JobController::openRecentJob(const QString& path) {
    // The menu was checked when it opened, but the file can go away before the click.
    if (!QFileInfo(path).isFile()) {
        m_recentJobs.removeAll(path);
        buildRecentJobsMenu();
        m_form.showMessage(
            m_messages.text(Message::MsgJobMissing, {QDir::toNativeSeparators(path)}));
        return;
    }
    openJob(path);
}

void JobController::noteRunSettings() {
    // What the window ran is what quelbrix-gen without a job runs next.
    QStringList failures;
    // Failures are collected, not thrown at once, so the note on the settings is set first and
    // they are reported together at the end.
    m_window.saveWindowSettings(failures);
    if (!m_jobOpen || m_jobFile.isEmpty())
        m_runs.setSettingsNote(m_messages.text(Message::MsgSettingsWindow));
    else
        m_runs.setSettingsNote(m_messages.text(m_jobModified ? Message::MsgSettingsJobChanged
                                                             : Message::MsgSettingsJob,
                                               {jobName(m_jobFile)}));
    if (!failures.isEmpty())
        throw AppError(failures.join(QLatin1String("\r\n")));
}
