// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include "app/message_catalog.h"
#include "app/run_controller.h"

#include "core/app_error.h"
#include "core/editor_lines.h"
#include "core/options_file.h"
#include "options/job_file.h"
#include "options/option_table.h"
#include "widgets/dialogs.h"
#include "widgets/editor_text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QObject* componentNamed(const QList<QObject*>& components, const QString& name) {
    for (QObject* component : components)
        if (component->objectName() == name)
            return component;
    return nullptr;
}

/** The name a job goes by in the title and the questions: its file's name. */
QString jobName(const QString& file) {
    return QFileInfo(file).fileName();
}

} // namespace

bool TForm1::isJobFile(const QString& name) {
    return name.endsWith(QLatin1String(JobFileExtension), Qt::CaseInsensitive);
}

void TForm1::openArguments(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument.startsWith(u'-'))
            continue;
        const QString file = QFileInfo(argument).absoluteFilePath();
        if (isJobFile(file))
            runGuarded([this, file] { openJob(file); });
        else
            selectCsvFile(file);
        return;
    }
}

void TForm1::connectJobMenu() {
    auto* menu = new QMenu(MainMenu1);
    MenuJob->setMenu(menu);
    MainMenu1->addAction(MenuJob);
    menu->addActions({MenuJobNew, MenuJobOpen, MenuJobSave, MenuJobSaveAs});
    menu->addSeparator();
    m_recentJobsEnd = menu->addSeparator();
    menu->addAction(MenuJobClose);
    // Jobs whose file went away meanwhile are not offered.
    connect(menu, &QMenu::aboutToShow, this, [this] { buildRecentJobsMenu(); });
    connect(MenuJobNew, &QAction::triggered, this, guarded([this] { jobNewClick(); }));
    connect(MenuJobOpen, &QAction::triggered, this, guarded([this] { jobOpenClick(); }));
    connect(MenuJobSave, &QAction::triggered, this, guarded([this] { jobSaveClick(); }));
    connect(MenuJobSaveAs, &QAction::triggered, this, guarded([this] { jobSaveAsClick(); }));
    connect(MenuJobClose, &QAction::triggered, this, guarded([this] { jobCloseClick(); }));

    // Every option, the template and the records' file belong to the job.
    const auto changed = [this] {
        if (m_jobOpen)
            setJobModified(true);
    };
    for (const OptionRow& row : optionTable()) {
        QObject* component = componentNamed(components(), row.component);
        if (auto* box = qobject_cast<QCheckBox*>(component))
            connect(box, &QCheckBox::toggled, this, changed);
        else if (auto* edit = qobject_cast<QLineEdit*>(component))
            connect(edit, &QLineEdit::textChanged, this, changed);
        else if (auto* combo = qobject_cast<QComboBox*>(component))
            connect(combo, &QComboBox::currentIndexChanged, this, changed);
    }
    connect(RadioButtonFile, &QRadioButton::toggled, this, changed);
    connect(EditFileName, &QLineEdit::textChanged, this, changed);
    // The document's own flag: the highlighter's formats are no change.
    connect(RichEditCodeTemplate->document(), &QTextDocument::modificationChanged, this,
            [this](bool modified) {
                if (modified && m_jobOpen)
                    setJobModified(true);
            });
    buildRecentJobsMenu();
    updateTitle();
}

void TForm1::setCaption(const QString& caption) {
    m_caption = caption;
    updateTitle();
}

void TForm1::updateTitle() {
    if (!m_jobOpen) {
        setWindowTitle(m_caption);
        MenuJobClose->setEnabled(false);
        return;
    }
    QString name =
        m_jobFile.isEmpty() ? m_messages->text(Message::CaptionNewJob) : jobName(m_jobFile);
    if (m_jobModified)
        name += u'*';
    setWindowTitle(m_messages->text(Message::CaptionJobTitle, {name, m_caption}));
    MenuJobClose->setEnabled(true);
}

void TForm1::setJobModified(bool modified) {
    if (m_jobModified == modified)
        return;
    m_jobModified = modified;
    updateTitle();
}

bool TForm1::settleJobChanges() {
    if (!jobModified())
        return true;
    const QString name =
        m_jobFile.isEmpty() ? m_messages->text(Message::CaptionNewJob) : jobName(m_jobFile);
    const int answer = environment().dialogs->question(
        applicationTitle(), m_messages->text(Message::MsgUnsavedJob, {name}),
        {MenuJobSave->text(), m_messages->text(Message::CaptionDiscard), m_runs->cancelCaption()});
    if (answer == 0) {
        jobSaveClick();
        return !jobModified(); // a cancelled "Save as" keeps the changes
    }
    return answer == 1;
}

void TForm1::jobNewClick() {
    // A run's inputs stay as they are until it ends (a shortcut reaches here meanwhile too).
    if (runGoing() || !settleJobChanges())
        return;
    applyJob(Job{}, QString());
    // A new job starts from the records the user has typed, not from a file.
    RadioButtonMemo->setChecked(true);
    m_jobFile.clear();
    setJobModified(false);
    RichEditCodeTemplate->document()->setModified(false);
    updateTitle();
}

void TForm1::jobOpenClick() {
    QString start = m_jobFile;
    if (start.isEmpty() && !m_recentJobs.isEmpty())
        start = QFileInfo(m_recentJobs.constFirst()).absolutePath();
    const auto name = environment().dialogs->openFile(
        start, {m_messages->text(Message::FilterJobs), m_messages->text(Message::FilterAll)});
    if (name)
        openJob(*name);
}

void TForm1::openJob(const QString& path) {
    if (runGoing())
        return;
    const QString file = QFileInfo(path).absoluteFilePath();
    // Read and checked before anything is asked or changed: a job that cannot be used leaves
    // the window as it was.
    const Job job = readJob(file);
    for (const OptionRow& row : optionTable()) {
        if (row.kind != ComponentKind::ComboBox || row.itemOf(job.settings))
            continue;
        // Only a value that the job gives can lack an item: the defaults all have one.
        throw AppError(m_messages->text(Message::ErrJobValue,
                                        {QDir::toNativeSeparators(file),
                                         qlonglong(job.keyLines.value(row.jobKey().toLower())),
                                         row.jobKey(), row.valueText(job.settings)}));
    }
    if (!settleJobChanges())
        return;
    applyJob(job, file);
    noteJobFileContent();
}

void TForm1::applyJob(const Job& job, const QString& path) {
    for (const OptionRow& row : optionTable()) {
        QObject* component = componentNamed(components(), row.component);
        RunSettings settings = job.settings;
        if (auto* box = qobject_cast<QCheckBox*>(component))
            box->setChecked(row.flag(settings));
        else if (auto* edit = qobject_cast<QLineEdit*>(component))
            edit->setText(row.text(settings));
        else if (auto* combo = qobject_cast<QComboBox*>(component))
            combo->setCurrentIndex(row.itemOf(settings).value_or(0));
    }
    // One edit: Ctrl+Z brings back the template that was there.
    replaceAsEdit(RichEditCodeTemplate, job.hasTemplate ? job.templateText : QString());
    if (!job.records.isEmpty()) {
        selectCsvFile(job.records);
        chooseSheet(job.sheet);
    }
    m_jobOpen = true;
    m_jobFile = path;
    m_jobOutput = job.output;
    m_jobHadTemplate = job.hasTemplate;
    m_jobUnknownKeys = job.unknownKeys;
    RichEditCodeTemplate->document()->setModified(false);
    m_jobModified = false;
    if (!path.isEmpty())
        rememberJob(path);
    updateTitle();
    // The keys of a newer version are not lost, but the user should know they do nothing here.
    QStringList unknown;
    for (const JobUnknownKey& key : job.unknownKeys)
        unknown << key.key;
    m_runs->setStatus(unknown.isEmpty() ? QString()
                                        : m_messages->text(Message::MsgJobUnknownKeys,
                                                           {unknown.join(QLatin1String(", "))}));
}

Job TForm1::windowJob() const {
    Job job;
    job.settings = componentSettings();
    job.templateText = editorLines(RichEditCodeTemplate).join(u'\n');
    // A job opened without a template gets none unless one has been written since.
    job.hasTemplate = m_jobHadTemplate || !job.templateText.isEmpty();
    if (RadioButtonFile->isChecked() && !EditFileName->text().isEmpty()) {
        job.records = QFileInfo(EditFileName->text()).absoluteFilePath();
        // The first sheet goes without saying.
        if (ComboBoxSheet->currentIndex() > 0)
            job.sheet = sheetInUse();
    }
    job.output = m_jobOutput;
    job.unknownKeys = m_jobUnknownKeys;
    return job;
}

void TForm1::writeJob(const QString& path) {
    const QString file = QFileInfo(path).absoluteFilePath();
    refuseReplacingInput(file, Writing::Job);
    const Job job = windowJob();
    saveJob(job, file, SaveMessage::CannotCreate);
    m_jobOpen = true;
    m_jobFile = file;
    noteJobFileContent();
    m_jobHadTemplate = job.hasTemplate;
    RichEditCodeTemplate->document()->setModified(false);
    m_jobModified = false;
    rememberJob(file);
    updateTitle();
}

void TForm1::jobSaveClick() {
    if (m_jobFile.isEmpty())
        jobSaveAsClick();
    else if (jobFileMayBeReplaced())
        writeJob(m_jobFile);
}

namespace {

/** The digest of the file `path`'s bytes; empty when it cannot be read. */
QByteArray fileDigest(const QString& path) {
    QFile file(path);
    // Only a plain file is read: a pipe put in its place would never end.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash digest(QCryptographicHash::Sha256);
    if (!digest.addData(&file))
        return {};
    return digest.result();
}

} // namespace

void TForm1::noteJobFileContent() {
    m_jobFileDigest = m_jobFile.isEmpty() ? QByteArray() : fileDigest(m_jobFile);
}

bool TForm1::jobFileMayBeReplaced() {
    if (!QFileInfo::exists(m_jobFile) || fileDigest(m_jobFile) == m_jobFileDigest)
        return true;
    const int answer = environment().dialogs->question(
        applicationTitle(),
        m_messages->text(Message::MsgJobChangedOnDisk, {QDir::toNativeSeparators(m_jobFile)}),
        {m_messages->text(Message::CaptionSaveAnyway), m_runs->cancelCaption()});
    return answer == 0;
}

void TForm1::jobSaveAsClick() {
    QString initial = m_jobFile;
    if (initial.isEmpty()) {
        const QString folder = m_recentJobs.isEmpty()
                                   ? m_csvFolder
                                   : QFileInfo(m_recentJobs.constFirst()).absolutePath();
        if (!folder.isEmpty())
            initial = folder + u'/';
    }
    auto name = environment().dialogs->saveFile(
        initial, {m_messages->text(Message::FilterJobs), m_messages->text(Message::FilterAll)});
    if (!name)
        return;
    // A name typed without its type gets it, so Open finds the job among jobs.
    if (QFileInfo(*name).suffix().isEmpty())
        *name += QLatin1String(JobFileExtension);
    writeJob(*name);
}

void TForm1::jobCloseClick() {
    if (!settleJobChanges())
        return;
    // The window keeps what it shows: from now on its settings are its own again.
    m_jobOpen = false;
    m_jobFile.clear();
    m_jobOutput.clear();
    m_jobHadTemplate = false;
    m_jobUnknownKeys.clear();
    m_jobModified = false;
    updateTitle();
}

void TForm1::rememberJob(const QString& path) {
    m_recentJobs.removeAll(path);
    m_recentJobs.prepend(path);
    while (m_recentJobs.size() > OptionsFile::RecentJobsKept)
        m_recentJobs.removeLast();
    buildRecentJobsMenu();
}

void TForm1::buildRecentJobsMenu() {
    QStringList kept;
    for (const QString& job : std::as_const(m_recentJobs))
        if (QFileInfo(job).isFile())
            kept << job;
    m_recentJobs = kept;
    qDeleteAll(m_recentJobActions);
    m_recentJobActions.clear();
    QMenu* menu = MenuJob->menu();
    for (qsizetype i = 0; i < m_recentJobs.size(); ++i) {
        const QString job = m_recentJobs[i];
        auto* entry =
            new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(
                            QDir::toNativeSeparators(job).replace(u'&', QLatin1String("&&"))),
                        menu);
        connect(entry, &QAction::triggered, this, guarded([this, job] { openRecentJob(job); }));
        menu->insertAction(m_recentJobsEnd, entry);
        m_recentJobActions << entry;
    }
    m_recentJobsEnd->setVisible(!m_recentJobs.isEmpty());
}

void TForm1::openRecentJob(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        m_recentJobs.removeAll(path);
        buildRecentJobsMenu();
        showMessage(m_messages->text(Message::MsgJobMissing, {QDir::toNativeSeparators(path)}));
        return;
    }
    openJob(path);
}

void TForm1::noteRunSettings() {
    // What the window ran is what quelbrix-gen without a job runs next.
    QStringList failures;
    saveWindowSettings(failures);
    if (!m_jobOpen || m_jobFile.isEmpty())
        m_runs->setSettingsNote(m_messages->text(Message::MsgSettingsWindow));
    else
        m_runs->setSettingsNote(m_messages->text(m_jobModified ? Message::MsgSettingsJobChanged
                                                               : Message::MsgSettingsJob,
                                                 {jobName(m_jobFile)}));
    if (!failures.isEmpty())
        throw AppError(failures.join(QLatin1String("\r\n")));
}
