// SPDX-License-Identifier: MIT
// Jobs in the window: the Job menu, the title and its unsaved mark, the questions before
// changes go, recent jobs, drops and arguments, and what a run leaves for quelbrix-gen.

#include "cli/gen_process.h"
#include "fake_dialogs.h"
#include "options/job_file.h"
#include "test_files.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace window_driver;

namespace {

// The window's own title. With a job open the tests expect "name - " before it, and "name* - "
// once the job has unsaved changes.
const QString Caption = QStringLiteral("Create code from CSV data");

/** A job as a user writes it by hand: some settings, a key of a newer version, a template. */
const QByteArray HandWritten = "quelbrix-job 1\n"
                               "# customers for the test database\n"
                               "separator = semicolon\n"
                               "comment = off\n"
                               "sort = by-name\n"
                               "between = \", \"\n"
                               "records = data/customers.csv\n"
                               "template:\n"
                               "(@@ID@@, '@@NAME@@')\n";

// The semicolons need the matching separator to give two columns, and the apostrophe in O'Hara
// shows whether quotes are doubled: the output then has O''Hara.
const QByteArray Records = "ID;NAME\r\n1;O'Hara\r\n2;Lee\r\n";

// The main window with a job and its records already on disk. The job names its records as
// data/customers.csv, relative to its own folder, so the two files must keep this layout in the
// temporary directory.
struct JobWindow : MainWindowFixture {
    QString job;
    JobWindow() {
        QDir().mkpath(dir.path(QStringLiteral("data")));
        dir.write(QStringLiteral("data/customers.csv"), Records);
        job = dir.write(QStringLiteral("customers.quelbrix"), HandWritten);
    }
    // Goes through the menu as a user does. The path has to be queued first, because the file
    // dialog is asked for while the menu entry is being handled.
    void openJob(const QString& path) {
        dialogs.openAnswers << path;
        choose(form, "MenuJobOpen");
    }
    void generate() { QTest::mouseClick(button(form, "ButtonGenerateCode"), Qt::LeftButton); }
    /** The output editor as "Save code..." writes it. */
    QByteArray savedCode() {
        // The same file is used by each call, so a later call replaces the earlier result; compare
        // or copy the returned bytes, not the file.
        const QString file = dir.path(QStringLiteral("saved-code.out"));
        dialogs.saveAnswers << file;
        QTest::mouseClick(button(form, "BitBtnSaveCode"), Qt::LeftButton);
        return bytesOf(file);
    }
};

// The caller owns the data, while the drag and drop events hold a plain pointer to it, so it must
// live until dropOn() has returned.
std::unique_ptr<QMimeData> fileDrag(const QString& path) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

// Plays a drag in the order Qt delivers it: first the enter event, then the drop. A target that
// refuses the enter never sees the drop, and the result is false; otherwise the drop's own
// acceptance decides.
bool dropOn(QWidget* target, const QMimeData* data) {
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// One job is opened over a window with other settings, then compared field by field: what the job
// gives, what it leaves out, and what it names but this version does not know. The second half
// opens it again for each kind of change and watches the mark in the title.
TEST(JobWindowTest, OpeningSetsEverythingAndAChangeMarksTheTitle) {
    JobWindow f;
    TForm1& w = *f.form;
    // The job has no key for this field. Filling it first makes the later check for an empty text
    // prove that opening resets what a job leaves out, instead of keeping the old value.
    lineEdit(w, "EditAfterLast")->setText(QStringLiteral(";"));
    EXPECT_EQ(w.windowTitle(), Caption);
    EXPECT_FALSE(menuItem(w, "MenuJobClose")->isEnabled());
    f.openJob(f.job);

    EXPECT_TRUE(f.dialogs.shown.isEmpty());
    // value() gives an empty entry when nothing was recorded, so a dialog that was not asked for
    // fails the comparison instead of stopping the program.
    EXPECT_EQ(f.dialogs.openFilters.value(0).value(0),
              QStringLiteral("Quelbrix jobs (*.quelbrix)"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("customers.quelbrix - ") + Caption);
    EXPECT_EQ(w.jobFile(), f.job);
    EXPECT_FALSE(w.jobModified());
    EXPECT_TRUE(menuItem(w, "MenuJobClose")->isEnabled());
    // Given by the job, and the defaults of what it leaves out.
    EXPECT_EQ(comboBox(w, "ComboBoxDelimiter")->currentIndex(), 1);
    EXPECT_FALSE(checkBox(w, "CheckBoxTemplateComment")->isChecked());
    EXPECT_EQ(lineEdit(w, "EditBetweenRecords")->text(), QStringLiteral(", "));
    EXPECT_EQ(lineEdit(w, "EditAfterLast")->text(), QString());
    EXPECT_TRUE(radioButton(w, "RadioButtonFile")->isChecked());
    // The job holds a path relative to its folder; the window shows the full one.
    EXPECT_EQ(lineEdit(w, "EditFileName")->text(),
              f.dir.path(QStringLiteral("data/customers.csv")));
    // The line break that ends the last line of the job file is not part of the template.
    EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->toPlainText(),
              QStringLiteral("(@@ID@@, '@@NAME@@')"));
    // The newer version's key is named, not lost.
    EXPECT_TRUE(w.runStatus().contains(QLatin1String("sort"))) << w.runStatus().toStdString();

    // Each kind of input counts as a change: option, template, records file.
    const std::function<void(TForm1&)> changes[] = {
        [](TForm1& form) { checkBox(form, "CheckBoxQuotes")->setChecked(false); },
        [](TForm1& form) { comboBox(form, "ComboBoxEscape")->setCurrentIndex(2); },
        [](TForm1& form) {
            // Typed key by key, so the change arrives as it would from a user.
            QTest::keyClicks(lineEdit(form, "EditGroupHeader"), QStringLiteral("["));
        },
        [](TForm1& form) {
            QTest::keyClicks(richEdit(form, "RichEditCodeTemplate"), QStringLiteral("x"));
        },
        [](TForm1& form) { radioButton(form, "RadioButtonMemo")->setChecked(true); },
    };
    // The first round finds the job unchanged and is asked nothing. Each later round opens it over
    // the change of the round before, and uses up the Discard queued at the end of that round; the
    // last one queued is left over.
    for (const auto& change : changes) {
        f.openJob(f.job);
        ASSERT_FALSE(w.jobModified());
        change(w);
        EXPECT_TRUE(w.jobModified());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("customers.quelbrix* - ") + Caption);
        // Nothing asks before the same job is opened again from its file: Discard.
        f.dialogs.questionAnswers << 1;
    }
}

// Saving is compared with what jobFileBytes() makes of the same job, then repeated: a second save
// of the window's own output must not change a byte. The same is asked of an example job that is
// already in that format.
TEST(JobWindowTest, SavingKeepsTheFileStableAndItsUnknownKeys) {
    JobWindow f;
    TForm1& w = *f.form;
    // Must be worked out before the save, which replaces the file it is read from.
    const QByteArray expected = jobFileBytes(readJob(f.job), f.job);
    f.openJob(f.job);
    choose(w, "MenuJobSave");
    const QByteArray once = bytesOf(f.job);
    // Written in the job format's own order, the newer key after the key it followed.
    EXPECT_EQ(once, expected);
    // The hand-written job had no quote-doubling line: a save writes out the defaults too, and the
    // unknown sort key stays right behind comment, where it was read.
    EXPECT_TRUE(once.contains("comment = off\nsort = by-name\nquote-doubling = on\n"));
    // The window shows the full path, but the save must bring back the relative one, or the job
    // could not be moved together with its records.
    EXPECT_TRUE(once.contains("records = data/customers.csv\n"));
    EXPECT_TRUE(once.endsWith("template:\n(@@ID@@, '@@NAME@@')\n"));
    choose(w, "MenuJobSave");
    EXPECT_EQ(bytesOf(f.job), once);

    // A job saved in its own format comes back byte for byte, also one of the examples.
    const QString example = f.dir.write(QStringLiteral("colors-switch.quelbrix"),
                                        bytesOf(examplePath("colors-switch.quelbrix")));
    // The records file is copied too, so that it lies beside the copied job as it does beside the
    // original.
    f.dir.write(QStringLiteral("colors.tsv"), bytesOf(examplePath("colors.tsv")));
    f.openJob(example);
    choose(w, "MenuJobSave");
    EXPECT_EQ(bytesOf(example), bytesOf(examplePath("colors-switch.quelbrix")));
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
}

TEST(JobWindowTest, SaveAsAndNewJobsAskForAFile) {
    JobWindow f;
    TForm1& w = *f.form;
    w.show();
    // Qt handles a keyboard shortcut only in the active window, so Ctrl+S below would be lost
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Without a job, Save asks where the window's settings go as a job.
    lineEdit(w, "EditFind1")->setText(QStringLiteral("N/A"));
    // Given without a suffix; the job is saved as mine.quelbrix.
    f.dialogs.saveAnswers << f.dir.path(QStringLiteral("mine"));
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    const QString mine = f.dir.path(QStringLiteral("mine.quelbrix"));
    ASSERT_EQ(w.jobFile(), mine);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("mine.quelbrix - ") + Caption);
    // The first row of the expansion settings is the one edited in EditFind1.
    EXPECT_EQ(readJob(mine).settings.expansion.rows[0].find, QStringLiteral("N/A"));

    f.openJob(f.job);
    // A change made before Save as goes to the new file only. The old one still has its
    // hand-written bytes afterwards, which also shows that opening a job writes nothing to it.
    checkBox(w, "CheckBoxCRLF")->setChecked(true);
    const QString other = f.dir.path(QStringLiteral("other.quelbrix"));
    f.dialogs.saveAnswers << other;
    choose(w, "MenuJobSaveAs");
    EXPECT_EQ(w.jobFile(), other);
    EXPECT_FALSE(w.jobModified());
    EXPECT_EQ(bytesOf(f.job), HandWritten); // the job it came from is untouched
    EXPECT_TRUE(readJob(other).settings.expansion.emptyLineAfter);
    // readJob() gives the full path, so this holds however the path is written in the file.
    EXPECT_EQ(readJob(other).records, f.dir.path(QStringLiteral("data/customers.csv")));
    // The newest comes first, and both saving under a new name and opening put a job there: mine
    // was saved, then customers opened, then other saved.
    EXPECT_EQ(w.recentJobs(), (QStringList{other, f.job, mine}));

    // New: the defaults, an empty template, the records of the editor; saved only when asked.
    choose(w, "MenuJobNew");
    EXPECT_EQ(w.windowTitle(), QStringLiteral("new job - ") + Caption);
    EXPECT_FALSE(checkBox(w, "CheckBoxCRLF")->isChecked());
    EXPECT_EQ(comboBox(w, "ComboBoxDelimiter")->currentIndex(), 0);
    EXPECT_TRUE(richEdit(w, "RichEditCodeTemplate")->toPlainText().isEmpty());
    EXPECT_TRUE(radioButton(w, "RadioButtonMemo")->isChecked());
    QTest::keyClicks(richEdit(w, "RichEditCodeTemplate"), QStringLiteral("@@A@@"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("new job* - ") + Caption);
    // No file chosen, as when the user cancels the dialog.
    f.dialogs.saveAnswers << std::nullopt;
    choose(w, "MenuJobSave");
    EXPECT_TRUE(w.jobModified()); // cancelled: nothing written, still changed
    EXPECT_EQ(f.dialogs.saveFilters.last().value(0), QStringLiteral("Quelbrix jobs (*.quelbrix)"));

    // No answer is queued, so the fake picks Cancel and the job with its changes stays open.
    choose(w, "MenuJobClose");
    ASSERT_EQ(f.dialogs.questions.size(), 1);
    EXPECT_TRUE(w.jobOpen()); // Cancel was the answer
    f.dialogs.questionAnswers << 1;
    choose(w, "MenuJobClose");
    EXPECT_FALSE(w.jobOpen());
    EXPECT_EQ(w.windowTitle(), Caption);
    EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->toPlainText(),
              QStringLiteral("@@A@@")); // the window keeps it
}

// Runs the four ways of leaving a job against the three answers, twelve cases in all. Each must
// ask exactly once; only Save may change the file, and only Cancel may keep the job and its
// change.
TEST(JobWindowTest, UnsavedChangesAreAskedAboutBeforeTheyGo) {
    // The values are used as button indexes, so the order must stay that of the buttons checked
    // below: Save 0, Discard 1, Cancel 2.
    enum Answer { Save, Discard, Cancel };
    enum Action { New, Open, CloseJob, CloseWindow };
    for (const Action action : {New, Open, CloseJob, CloseWindow}) {
        for (const Answer answer : {Save, Discard, Cancel}) {
            SCOPED_TRACE(testing::Message() << "action " << action << ", answer " << answer);
            // Built anew for each pair, because an answer can rewrite the job file or close the
            // window.
            JobWindow f;
            TForm1& w = *f.form;
            // Shown first, so that the later check of isVisible() tells whether the window was
            // closed.
            w.show();
            // Its prefix-suffix value marks the second job, so the Open case can tell that it
            // really replaced the first.
            const QString second = f.dir.write(QStringLiteral("second.quelbrix"),
                                               "quelbrix-job 1\nprefix-suffix = $\n");
            f.openJob(f.job);
            lineEdit(w, "EditFind1")->setText(QStringLiteral("`"));
            f.dialogs.questionAnswers << answer;
            bool closed = false;
            switch (action) {
            case New:
                choose(w, "MenuJobNew");
                break;
            case Open:
                f.openJob(second);
                break;
            case CloseJob:
                choose(w, "MenuJobClose");
                break;
            case CloseWindow:
                // close() returns false when the window refuses to close, which is what Cancel
                // must lead to.
                closed = w.close();
                break;
            }
            ASSERT_EQ(f.dialogs.questions.size(), 1);
            EXPECT_EQ(f.dialogs.questions[0],
                      QStringLiteral("The job customers.quelbrix has changes that are not saved."));
            EXPECT_EQ(f.dialogs.questionButtons[0],
                      (QStringList{QStringLiteral("&Save"), QStringLiteral("&Discard"),
                                   QStringLiteral("Cancel")}));
            // The job file has no value for this field, so reading it without a save gives the
            // default 'NULL', quotes included. Discard and Cancel must both leave it that way.
            EXPECT_EQ(readJob(f.job).settings.expansion.rows[0].find,
                      answer == Save ? QStringLiteral("`") : QStringLiteral("'NULL'"));
            if (answer == Cancel) {
                // Nothing lost: the same job, its change, its mark.
                EXPECT_EQ(w.jobFile(), f.job);
                EXPECT_TRUE(w.jobModified());
                EXPECT_EQ(lineEdit(w, "EditFind1")->text(), QStringLiteral("`"));
                EXPECT_TRUE(w.isVisible());
                EXPECT_FALSE(closed);
                continue;
            }
            EXPECT_EQ(closed, action == CloseWindow);
            // A closed window has no job state left to check.
            if (closed)
                continue;
            // New and Open end with another job open, Close job with none.
            EXPECT_EQ(w.jobOpen(), action == New || action == Open);
            if (action == Open) {
                EXPECT_EQ(lineEdit(w, "EditPrefixSuffix")->text(), QStringLiteral("$"));
            }
            EXPECT_FALSE(w.jobModified());
        }
    }
}

// What counts is the content of the file, not its time: it is compared with what the window last
// read or wrote. The running number of questions shows which steps asked: 1 after the refused
// save, 3 after the refused close, 4 after "Save anyway", and still 4 at the end.
TEST(JobWindowTest, SaveAsksBeforeReplacingAJobChangedByAnotherProgram) {
    JobWindow f;
    TForm1& w = *f.form;
    f.openJob(f.job);
    lineEdit(w, "EditFind1")->setText(QStringLiteral("`"));
    // Written again as it was (a new time, the same bytes): nothing to ask about.
    f.dir.write(QStringLiteral("customers.quelbrix"), HandWritten);
    choose(w, "MenuJobSave");
    EXPECT_TRUE(f.dialogs.questions.isEmpty());
    EXPECT_FALSE(w.jobModified());

    // The window's last save left other bytes in the file, so this text, unlike the rewrite above,
    // is a change made by someone else.
    const QByteArray theirs = HandWritten + "# their note\n";
    f.dir.write(QStringLiteral("customers.quelbrix"), theirs);
    lineEdit(w, "EditFind1")->setText(QStringLiteral("~"));
    choose(w, "MenuJobSave"); // Cancel, the fake's default
    ASSERT_EQ(f.dialogs.questions.size(), 1);
    EXPECT_EQ(f.dialogs.questions[0],
              QStringLiteral("The job file %1 was changed by another program after it was opened "
                             "or saved here. Saving replaces those changes.")
                  .arg(QDir::toNativeSeparators(f.job)));
    EXPECT_EQ(f.dialogs.questionButtons[0],
              (QStringList{QStringLiteral("&Save anyway"), QStringLiteral("Cancel")}));
    // Cancel must leave the other program's text in the file and the window's own change unsaved.
    EXPECT_EQ(f.dir.read(QStringLiteral("customers.quelbrix")), theirs);
    EXPECT_TRUE(w.jobModified());

    // Closing asks about the unsaved changes, then about the file: Cancel keeps the window.
    f.dialogs.questionAnswers << 0; // Save
    // Two questions come up but only one answer is queued. The first takes Save, the second falls
    // back to Cancel, so nothing is written and the window stays: 1 + 2 = 3 questions.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(f.dialogs.questions.size(), 3);
    EXPECT_EQ(f.dir.read(QStringLiteral("customers.quelbrix")), theirs);

    // Here index 0 is the first button of the other question, which replaces the file.
    f.dialogs.questionAnswers << 0; // Save anyway
    choose(w, "MenuJobSave");
    EXPECT_EQ(readJob(f.job).settings.expansion.rows[0].find, QStringLiteral("~"));
    EXPECT_FALSE(w.jobModified());
    lineEdit(w, "EditFind1")->setText(QStringLiteral("`"));
    choose(w, "MenuJobSave");
    // After its own write the window must take the new bytes as the known ones; otherwise this
    // second save would ask about its own change, and the count would be 5.
    EXPECT_EQ(f.dialogs.questions.size(), 4);
}

// The records editor shows only a notice while records come from a file, so the typed text has to
// be kept elsewhere. The test looks for it in three places: not in the editor by undo, in the
// saved file after closing, and back in the editor with a new job.
TEST(JobWindowTest, RecordsTypedStayWhenAJobReadsItsRecordsFromAFile) {
    JobWindow f;
    TForm1& w = *f.form;
    w.show();
    richEdit(w, "RichEditRecords")->setFocus();
    QTest::keyClicks(richEdit(w, "RichEditRecords"), QStringLiteral("ID;NAME"));
    QTest::keyClick(richEdit(w, "RichEditRecords"), Qt::Key_Return);
    QTest::keyClicks(richEdit(w, "RichEditRecords"), QStringLiteral("7;typed"));
    f.openJob(f.job);
    ASSERT_TRUE(radioButton(w, "RadioButtonFile")->isChecked());
    // Typed records without an open job are not unsaved changes, so opening one asks nothing.
    EXPECT_TRUE(f.dialogs.questions.isEmpty());
    // Undo must not bring the typed text back behind the notice, where it would look like the
    // records in use.
    QTest::keyClick(richEdit(w, "RichEditRecords"), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(richEdit(w, "RichEditRecords")->toPlainText(),
              QStringLiteral("(records are read from file, not displayed here)"));
    // The job's run reads the file, not the records typed.
    f.generate();
    // O'Hara occurs only in the file, and comes out with its quote doubled.
    EXPECT_TRUE(output(w).contains(QStringLiteral("O''Hara")));

    // Kept for the next start too, and back with a new job.
    w.close();
    f.close();
    // The file has CRLF between the lines and none after the last one; the editor below gives the
    // same text with a plain line feed.
    EXPECT_EQ(f.dir.read(QStringLiteral("Quelbrix.csv")), QByteArray("ID;NAME\r\n7;typed"));
    f.open();
    // The form is asked of the fixture again, since w refers to the window from before the
    // restart.
    choose(f.form, "MenuJobNew");
    EXPECT_EQ(richEdit(f.form, "RichEditRecords")->toPlainText(),
              QStringLiteral("ID;NAME\n7;typed"));
}

// Goes through the steps that could ask, each at a moment when nothing would be lost: settings
// changed with no job open, a job just saved, and a new job not yet edited.
TEST(JobWindowTest, NoQuestionWithoutUnsavedChanges) {
    JobWindow f;
    TForm1& w = *f.form;
    w.show();
    lineEdit(w, "EditFind1")->setText(QStringLiteral("`")); // the window's own settings, no job
    f.openJob(f.job);
    choose(w, "MenuJobSave");
    choose(w, "MenuJobNew");
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(f.dialogs.questions.isEmpty());
}

// After ten jobs are opened in turn, the list holds job10 down to job3. Opening job6 again moves
// it to the front: job6, job10, job9, job8, job7, job5, job4, job3.
TEST(JobWindowTest, RecentJobsStayInOrderUpToEightAndComeBack) {
    JobWindow f;
    QStringList jobs;
    for (int i = 1; i <= 10; ++i)
        jobs << f.dir.write(QStringLiteral("job%1.quelbrix").arg(i), "quelbrix-job 1\n");
    for (const QString& job : jobs)
        f.openJob(job);
    // The index counts from 0, so jobs[5] is job6.quelbrix.
    f.openJob(jobs[5]); // opened again: first once more, not twice
    const QStringList expected{jobs[5], jobs[9], jobs[8], jobs[7],
                               jobs[6], jobs[4], jobs[3], jobs[2]};
    EXPECT_EQ(f.form->recentJobs(), expected);
    QStringList entries;
    // Recent jobs are told from the other entries by a digit after the mnemonic sign, as in "&1
    // path". A separator has no text, so the first test ends the condition before at(1) is
    // reached.
    for (QAction* entry : menuItem(f.form, "MenuJob")->menu()->actions())
        if (entry->text().startsWith(u'&') && entry->text().at(1).isDigit())
            entries << entry->text();
    EXPECT_EQ(entries.size(), 8);
    EXPECT_EQ(entries.value(0), QStringLiteral("&1 ") + jobs[5]);

    // Kept with the window's options; a job gone meanwhile is left out.
    f.close();
    // Removed while no window is open, so the next start has to find out that the file is gone.
    QFile::remove(jobs[9]);
    f.open();
    QStringList kept = expected;
    kept.removeAll(jobs[9]);
    EXPECT_EQ(f.form->recentJobs(), kept);
    EXPECT_TRUE(bytesOf(f.dir.path(QStringLiteral("Quelbrix.ini"))).contains("[Jobs]\r\nJob1=\\"));

    // One that goes while the window runs is reported when chosen, and leaves the list.
    QFile::remove(jobs[8]);
    QAction* second = nullptr;
    for (QAction* entry : menuItem(f.form, "MenuJob")->menu()->actions())
        if (entry->text().startsWith(QLatin1String("&2 ")))
            second = entry;
    // An assertion, because the next line would call through a null pointer if the entry were not
    // found.
    ASSERT_NE(second, nullptr);
    second->trigger();
    ASSERT_EQ(f.dialogs.shown.size(), 1);
    EXPECT_TRUE(f.dialogs.shown[0].text.contains(jobs[8]));
    EXPECT_FALSE(f.form->recentJobs().contains(jobs[8]));
    EXPECT_FALSE(f.form->jobOpen());
}

TEST(JobWindowTest, AJobOpensByDropAndByTheProgramsArgument) {
    JobWindow f;
    TForm1& w = *f.form;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Wherever it lands, also where records or a template would be taken.
    for (QWidget* target : {static_cast<QWidget*>(tabSheet(w, "TabSheetGenerateCode")),
                            richEdit(w, "RichEditRecords")->viewport(),
                            richEdit(w, "RichEditCodeTemplate")->viewport()}) {
        // Closed before each drop, so that the file name checked afterwards comes from this drop
        // and not from the round before.
        choose(w, "MenuJobClose");
        // Set while no job is open, so the drop has no unsaved job to ask about, and the text must
        // give way to the job's template.
        setTemplate(w, QStringLiteral("kept"));
        // The temporary drag data lives to the end of this expression, which is long enough for
        // both events.
        ASSERT_TRUE(dropOn(target, fileDrag(f.job).get()));
        EXPECT_EQ(w.jobFile(), f.job);
        EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->toPlainText(),
                  QStringLiteral("(@@ID@@, '@@NAME@@')"));
    }
    // Any other file on the Generate page is still refused.
    EXPECT_FALSE(dropOn(tabSheet(w, "TabSheetGenerateCode"),
                        fileDrag(f.dir.path(QStringLiteral("data/customers.csv"))).get()));

    JobWindow started;
    const QString before = QDir::currentPath();
    // The argument is a bare file name, found through the current directory. That directory
    // belongs to the whole process, so it is put back right after the call, before a check can
    // fail.
    QDir::setCurrent(QFileInfo(started.job).absolutePath());
    // The option in front must be passed over without a message and not be taken for a job.
    started.form->openArguments({QStringLiteral("--debug"), QStringLiteral("customers.quelbrix")});
    QDir::setCurrent(before);
    EXPECT_EQ(started.form->jobFile(), started.job);
    EXPECT_TRUE(started.dialogs.shown.isEmpty());
}

// The window offers no choice for this separator. A job that is opened halfway would mix two sets
// of settings, so the test looks for traces of the job in the options, the template and the recent
// list.
TEST(JobWindowTest, AValueTheWindowCannotShowRefusesTheWholeJob) {
    JobWindow f;
    TForm1& w = *f.form;
    const QString pipe =
        f.dir.write(QStringLiteral("pipe.quelbrix"),
                    "quelbrix-job 1\ncomment = off\n\nseparator = |\ntemplate:\nx\n");
    // Marks the window's own template, which the refused job must not replace.
    setTemplate(w, QStringLiteral("mine"));
    f.openJob(pipe);
    // The empty line counts as well: header 1, comment 2, empty 3, separator 4.
    ASSERT_EQ(f.dialogs.errors().size(), 1);
    EXPECT_EQ(f.dialogs.errors()[0],
              pipe + QStringLiteral(", line 4: the window cannot show separator \"|\"; the job is "
                                    "not opened."));
    EXPECT_FALSE(w.jobOpen());
    // "comment = off" stands before the bad value and is valid by itself, yet it must not have
    // been applied: the values have to be checked before the first one is set.
    EXPECT_TRUE(checkBox(w, "CheckBoxTemplateComment")->isChecked());
    EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->toPlainText(), QStringLiteral("mine"));
    EXPECT_TRUE(w.recentJobs().isEmpty());
}

TEST(JobWindowTest, NothingIsWrittenOverTheRecordsTheTemplateOrTheJobOfTheWindow) {
    JobWindow f;
    TForm1& w = *f.form;
    f.openJob(f.job);
    const QString records = f.dir.path(QStringLiteral("data/customers.csv"));
    ASSERT_TRUE(radioButton(w, "RadioButtonFile")->isChecked());
    const QString tpl = f.dir.write(QStringLiteral("t.tpl"), "(@@ID@@)\r\n");
    f.dialogs.openAnswers << tpl;
    // Loading through the button makes t.tpl the template file the window knows of, which the
    // later refusals depend on.
    QTest::mouseClick(button(w, "BitBtnLoadCodeTemplate"), Qt::LeftButton);
    // A second name for the records file. The refusal must compare the files themselves, as the
    // two paths differ.
    const QString link = f.dir.path(QStringLiteral("link.csv"));
    ASSERT_TRUE(QFile::link(records, link));

    // Answers the save dialog with the target, runs one way of writing, and expects one more error
    // that names the chosen path first and the file in use after it. It also reads the three files
    // again, since a message alone would not show that nothing was written.
    const auto refused = [&](const std::function<void()>& write, const QString& target,
                             const QString& what) {
        SCOPED_TRACE((target + u' ' + what).toStdString());
        // Errors pile up over the whole test, so only the difference counts.
        const qsizetype before = f.dialogs.errors().size();
        f.dialogs.saveAnswers << target;
        write();
        ASSERT_EQ(f.dialogs.errors().size(), before + 1);
        EXPECT_TRUE(f.dialogs.errors().last().startsWith(
            target + QStringLiteral(" is the same file as the ") + what))
            << f.dialogs.errors().last().toStdString();
        EXPECT_EQ(bytesOf(records), Records);
        EXPECT_EQ(bytesOf(tpl), QByteArray("(@@ID@@)\r\n"));
        EXPECT_EQ(bytesOf(f.job), HandWritten);
    };
    const std::function<void()> toFile = [&] {
        QTest::mouseClick(button(w, "BitBtnGenerateToFile"), Qt::LeftButton);
    };
    const std::function<void()> saveCode = [&] {
        QTest::mouseClick(button(w, "BitBtnSaveCode"), Qt::LeftButton);
    };
    const std::function<void()> saveJobAs = [&] { choose(w, "MenuJobSaveAs"); };
    // Both ways of writing code are tried on each of the three files, with the records reached
    // through the link.
    for (const auto& write : {toFile, saveCode}) {
        refused(write, link, QStringLiteral("records ") + records);
        refused(write, tpl, QStringLiteral("template ") + tpl);
        refused(write, f.job, QStringLiteral("job ") + f.job);
    }
    // Saving a job has its own rule: records and template are refused, but the job's own file is
    // not tried here, as saving over it is allowed.
    refused(saveJobAs, records, QStringLiteral("records ") + records);
    refused(saveJobAs, tpl, QStringLiteral("template ") + tpl);
    EXPECT_EQ(w.jobFile(), f.job);
    const std::function<void()> saveTemplateAs = [&] {
        QTest::mouseClick(button(w, "BitBtnSaveCodeTemplate"), Qt::LeftButton);
    };
    refused(saveTemplateAs, link, QStringLiteral("records ") + records);
    refused(saveTemplateAs, f.job, QStringLiteral("job ") + f.job);
    // Saving the template over its own file is what "Save template as..." is for.
    const qsizetype errors = f.dialogs.errors().size();
    f.dialogs.saveAnswers << tpl;
    saveTemplateAs();
    // The count is unchanged, so this write was accepted although the target is the template file
    // in use.
    EXPECT_EQ(f.dialogs.errors().size(), errors);

    // Saving the job over itself is what Save is for.
    checkBox(w, "CheckBoxCRLF")->setChecked(true);
    choose(w, "MenuJobSave");
    EXPECT_FALSE(w.jobModified());
    EXPECT_TRUE(readJob(f.job).settings.expansion.emptyLineAfter);
}

TEST(JobWindowTest, AFifoGivenAsAJobIsRefusedAtOnce) {
    // Waiting for a writer would freeze the window.
    JobWindow f;
    TForm1& w = *f.form;
    // The name has the suffix of a job, so the refusal has to come from the kind of file and not
    // from its name.
    const QString fifo = f.dir.path(QStringLiteral("pipe.quelbrix"));
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    // Menu, drop and program argument each lead to opening a job, and each has to refuse before it
    // opens the FIFO for reading, which would wait for as long as nobody writes.
    const std::function<void()> ways[] = {
        [&] { f.openJob(fifo); },
        [&] { dropOn(tabSheet(w, "TabSheetGenerateCode"), fileDrag(fifo).get()); },
        [&] { w.openArguments({fifo}); },
    };
    for (const auto& open : ways) {
        const qsizetype before = f.dialogs.errors().size();
        open();
        ASSERT_EQ(f.dialogs.errors().size(), before + 1);
        EXPECT_EQ(f.dialogs.errors().last(),
                  fifo + QStringLiteral(": a job is read from a file, not from a FIFO."));
        EXPECT_FALSE(w.jobOpen());
    }
}

/** A copy of quelbrix-gen beside the fixture's program file: it reads the window's files. */
QString genBesideWindow(const MainWindowFixture& f) {
    // Needs one call per fixture: QFile::copy() does not replace an existing file, and it takes
    // over the permissions, so the copy can be run.
    const QString gen = f.dir.path(QStringLiteral("quelbrix-gen"));
    QFile::copy(QStringLiteral(QUELBRIX_GEN), gen);
    return gen;
}

// The command line gets nothing but the records file, so equal output shows that the window wrote
// the settings and template of its run where quelbrix-gen looks for them. This is repeated with a
// job open, then with a change the job file does not have.
TEST(JobWindowTest, ARunLeavesItsSettingsForTheCommandLineAndSaysWhichItUsed) {
    JobWindow f;
    TForm1& w = *f.form;
    const QString gen = genBesideWindow(f);
    const QString csv = f.dir.path(QStringLiteral("data/customers.csv"));
    w.selectCsvFile(csv);
    // Index 1 is the semicolon, which the records need.
    comboBox(w, "ComboBoxDelimiter")->setCurrentIndex(1);
    comboBox(w, "ComboBoxLineEnds")->setCurrentIndex(1);
    lineEdit(w, "EditBetweenRecords")->setText(QStringLiteral(","));
    setTemplate(w, QStringLiteral("(@@ID@@, '@@NAME@@')"));
    f.generate();
    EXPECT_EQ(w.settingsStatus(), QStringLiteral("Settings: the window's saved settings"));
    const QByteArray code = f.savedCode();
    GenRun run({csv});
    // The copy beside the window is run, as it finds the settings there. The same run object
    // serves for the later comparisons, because the settings are read anew at each start.
    run.program = gen;
    EXPECT_EQ(RunGen(run).out, code);

    // With a job open the window's files get what ran too; the strip names the job.
    f.openJob(f.job);
    f.generate();
    EXPECT_EQ(w.settingsStatus(), QStringLiteral("Settings: job customers.quelbrix"));
    EXPECT_EQ(RunGen(run).out, f.savedCode());
    // Not saved in the job, but used by the next run, so the files for the command line must
    // follow the window and not the job file.
    checkBox(w, "CheckBoxQuotes")->setChecked(false);
    f.generate();
    EXPECT_EQ(w.settingsStatus(),
              QStringLiteral("Settings: job customers.quelbrix with changes not saved in it"));
    EXPECT_EQ(RunGen(run).out, f.savedCode());
    EXPECT_EQ(bytesOf(f.job), HandWritten); // a run never writes the job
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
}

// The values are picked to be hard to store in a line of text: spaces at both ends, a backslash,
// quotes, and a template of two lines that has quotes itself. The job file alone has to carry them
// to the command line.
TEST(JobWindowTest, AJobSavedByTheWindowRunsOnTheCommandLineByteForByte) {
    JobWindow f;
    TForm1& w = *f.form;
    w.selectCsvFile(f.dir.path(QStringLiteral("data/customers.csv")));
    comboBox(w, "ComboBoxDelimiter")->setCurrentIndex(1);
    checkBox(w, "CheckBoxEmptyNull")->setChecked(true);
    comboBox(w, "ComboBoxEscape")->setCurrentIndex(2);
    // The spaces around the bracket are part of the value and must survive the "key = value" form.
    lineEdit(w, "EditGroupHeader")->setText(QStringLiteral("  [  "));
    lineEdit(w, "EditGroupFooter")->setText(QStringLiteral("]"));
    // In the field this is a comma, a backslash and the letter n, three characters and no real
    // line break.
    lineEdit(w, "EditBetweenRecords")->setText(QStringLiteral(",\\n"));
    lineEdit(w, "EditFind2")->setText(QStringLiteral("Lee"));
    lineEdit(w, "EditReplace2")->setText(QStringLiteral("\"Li\""));
    checkBox(w, "CheckBoxReplace2")->setChecked(true);
    setTemplate(w, QStringLiteral("{\"id\": @@ID@@,\n \"n\": \"@@NAME@@\"}"));
    // The job is saved in a folder next to data, not above it, so its records are not below the
    // folder of the job. The folder has to exist before the save.
    const QString job = f.dir.path(QStringLiteral("jobs/round.quelbrix"));
    QDir().mkpath(f.dir.path(QStringLiteral("jobs")));
    f.dialogs.saveAnswers << job;
    choose(w, "MenuJobSaveAs");
    f.generate();
    const QByteArray code = f.savedCode();
    // Without this, two empty outputs would also count as equal.
    ASSERT_FALSE(code.isEmpty());
    const GenResult run = RunGen({QStringLiteral("--job"), job});
    EXPECT_EQ(run.err, QByteArray());
    EXPECT_EQ(run.out, code);
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
}

// Ties the example jobs to the output files kept with them: a change in how code is generated or a
// job is read shows up as a difference in bytes.
TEST(JobWindowTest, EachExampleJobGivesItsCheckedInOutputInTheWindow) {
    const std::pair<const char*, const char*> examples[] = {
        {"customers-insert.quelbrix", "customers-insert.sql"},
        {"products-rows.quelbrix", "products-rows.html"},
        {"colors-switch.quelbrix", "colors-switch.inc"},
        {"events-jsonl.quelbrix", "events.jsonl"},
        {"customers-multirow.quelbrix", "customers-multirow.sql"},
        {"products-json.quelbrix", "products.json"},
    };
    // The name output hides the helper of the same name inside the loop, which is why that one is
    // called with its namespace below.
    for (const auto& [job, output] : examples) {
        SCOPED_TRACE(job);
        // A fresh window each time, so no setting of one example can reach the next.
        JobWindow f;
        f.openJob(examplePath(job));
        f.generate();
        EXPECT_EQ(f.savedCode(), bytesOf(examplePath(output)));
        // The editor holds it as it shows code: line breaks without their CR.
        EXPECT_EQ(window_driver::output(f.form).toUtf8(),
                  bytesOf(examplePath(output)).replace("\r\n", "\n"));
        EXPECT_TRUE(f.dialogs.shown.isEmpty());
    }
}

TEST(JobWindowTest, TheGermanCaptionsNameTheMenuAndTheTitle) {
    JobWindow f;
    TForm1& w = *f.form;
    f.openJob(f.job);
    // Gives the title its mark before the captions change, to show that loading them keeps both
    // the job's name and the asterisk.
    checkBox(w, "CheckBoxQuotes")->setChecked(false);
    w.loadCaptions(QStringLiteral(QUELBRIX_SOURCE_DIR "/translations/Quelbrix.de"));
    EXPECT_EQ(menuItem(w, "MenuJobOpen")->text(), QStringLiteral("Ö&ffnen..."));
    EXPECT_EQ(menuItem(w, "MenuJobClose")->text(), QStringLiteral("Job s&chließen"));
    EXPECT_TRUE(w.windowTitle().startsWith(QLatin1String("customers.quelbrix* - ")));
    // Only the part after the job's name is translated, so the English caption must be gone from
    // the end.
    EXPECT_FALSE(w.windowTitle().endsWith(Caption));
    // The caption file gets the window's own caption, not the job's title.
    const QString saved = f.dir.path(QStringLiteral("saved.en"));
    w.saveCaptions(saved);
    EXPECT_FALSE(bytesOf(saved).contains("customers.quelbrix"));
}

// A job's SQL dialect and column types are the Columns page's: its runs use them, its saves keep
// them, and a closed job leaves them, as the window keeps what it shows.
TEST(JobWindowTest, TheJobsDialectAndColumnTypesStayWithIt) {
    JobWindow f;
    TForm1& w = *f.form;
    // ID holds numbers, but the job calls the column text, so its values must come out quoted: '1'
    // and not 1.
    const QString job = f.dir.write(QStringLiteral("typed.quelbrix"),
                                    "quelbrix-job 1\nseparator = semicolon\ncomment = off\n"
                                    "dialect = mysql\nrecords = data/customers.csv\n"
                                    "column ID = text, key\ntemplate:\n"
                                    "(@@ID|sql@@, @@NAME|sql@@, @@NAME|ident@@)\n");
    f.openJob(job);
    f.generate();
    // The same name is written in two ways. As a value, O'Hara is quoted with its apostrophe
    // doubled; as a MySQL identifier it goes between backticks, where the apostrophe stays as it
    // is.
    EXPECT_EQ(richEdit(w, "RichEditCode")->toPlainText(),
              "('1', 'O''Hara', `O'Hara`)\n('2', 'Lee', `Lee`)\n");
    choose(w, "MenuJobSave");
    const QByteArray saved = bytesOf(job);
    EXPECT_TRUE(saved.contains("dialect = mysql\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("column ID = text, key\n")) << saved.toStdString();
    // Index 2 is the entry for mysql.
    EXPECT_EQ(comboBox(w, "ComboBoxDialect")->currentIndex(), 2);
    choose(w, "MenuJobClose");
    // With no job open, the run takes dialect, column types, template and records from the window,
    // and must give the same code as before.
    f.generate();
    EXPECT_EQ(richEdit(w, "RichEditCode")->toPlainText(),
              "('1', 'O''Hara', `O'Hara`)\n('2', 'Lee', `Lee`)\n");
}

} // namespace
