// SPDX-License-Identifier: MIT
#include "app/fake_dialogs.h"
#include "app/job_controller.h"
#include "app/message_catalog.h"
#include "app/run_controller.h"
#include "widgets/components.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

/** The window as a job sees it: a template editor, records typed, nothing else. */
class FakeJobWindow : public JobWindow {
public:
    // The editor is a child of the given parent, so Qt deletes it together with the form and the
    // fake needs no destructor.
    explicit FakeJobWindow(QWidget* parent) : editor(new TRichEdit(parent)) {}
    TRichEdit* templateEditor() const override { return editor; }
    QString recordsFile() const override { return records; }
    QString chosenSheet() const override { return {}; }
    void readRecordsFrom(const QString& file, const QString&) override { records = file; }
    void useTypedRecords() override { records.clear(); }
    QString recordsFolder() const override { return {}; }
    QList<QObject*> jobInputs() const override { return {}; }
    void refuseWritingJob(const QString&) const override {}
    void saveWindowSettings(QStringList&) override {}
    std::vector<ColumnSetting> columnSettings() const override { return columns; }
    void setColumnSettings(const std::vector<ColumnSetting>& given) override { columns = given; }

    TRichEdit* editor;
    // Empty stands for records typed in the window: useTypedRecords() clears it, readRecordsFrom()
    // sets it and drops the sheet name.
    QString records;
    std::vector<ColumnSetting> columns;
};

// The order of the members matters. The later ones are given references or pointers to earlier
// ones (the form gets the address of dialogs, jobs gets four of the others), so they must be built
// after them and destroyed before them.
struct JobFixture {
    TempDir dir;
    FakeDialogs dialogs;
    TForm form{Environment{dir.path(QStringLiteral("Quelbrix")), &dialogs, nullptr, {}}};
    TPageControl* pages = form.make<TPageControl>("PageControl1", &form);
    MessageCatalog messages{form, pages};
    RunController runs{form, messages, new QWidget(&form)};
    FakeJobWindow window{&form};
    JobController jobs{form, window, messages, runs, form.make<TMainMenu>("MainMenu1", &form)};

    // Called in the constructor body, when the members exist, so a test starts with its edits
    // already counted as changes.
    JobFixture() { jobs.connectInputs(); }
};

} // namespace

TEST(JobControllerTest, ASavedJobIsTheOpenOneUntilItIsClosed) {
    JobFixture f;
    EXPECT_EQ(f.jobs.title(QStringLiteral("Quelbrix")), QStringLiteral("Quelbrix"));
    f.window.editor->setPlainText(QStringLiteral("INSERT @@ID@@;"));
    f.window.records = f.dir.path(QStringLiteral("people.csv"));
    const QString file = f.dir.path(QStringLiteral("people"));
    // The answer has no suffix, and saveAs() is expected to add it: "people" becomes
    // people.quelbrix.
    f.dialogs.saveAnswers << file;
    f.jobs.saveAs();
    ASSERT_TRUE(QFileInfo(file + QStringLiteral(".quelbrix")).isFile());
    EXPECT_EQ(f.jobs.jobFile(), file + QStringLiteral(".quelbrix"));
    EXPECT_EQ(f.jobs.recentJobs(), QStringList{f.jobs.jobFile()});
    EXPECT_EQ(f.jobs.title(QStringLiteral("Quelbrix")),
              QStringLiteral("people.quelbrix - Quelbrix"));

    // An edit of the template is a change of the job; closing asks, and Discard closes it.
    f.window.editor->insertPlainText(QStringLiteral("x"));
    EXPECT_TRUE(f.jobs.jobModified());
    EXPECT_EQ(f.jobs.title(QStringLiteral("Q")), QStringLiteral("people.quelbrix* - Q"));
    // The answer is queued before the call that asks for it. It is a button index, here the second
    // button.
    f.dialogs.questionAnswers << 1;
    f.jobs.closeJob();
    EXPECT_EQ(f.dialogs.questions.size(), 1);
    EXPECT_FALSE(f.jobs.jobOpen());

    // Opened again, the job gives back its template and records file.
    f.window.editor->clear();
    // Template and records are both emptied first, so the values checked below can only come from
    // the job file.
    f.window.records.clear();
    f.jobs.openJob(file + QStringLiteral(".quelbrix"));
    EXPECT_EQ(f.window.editor->toPlainText(), QStringLiteral("INSERT @@ID@@;"));
    EXPECT_EQ(f.window.records, f.dir.path(QStringLiteral("people.csv")));
    // Opening fills the watched editor, which must not count as an edit of the job.
    EXPECT_FALSE(f.jobs.jobModified());
}
