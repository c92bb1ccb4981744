// SPDX-License-Identifier: MIT
#include "app/file_name_marks.h"
#include "app/placeholder_highlighter.h"
#include "fake_dialogs.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace window_driver;

namespace {

/** A window with a few records and a file-name template, writing into the folder "out". */
struct FolderWindow : MainWindowFixture {
    // Needs dir, which belongs to the base class and is therefore built before this member. This
    // forms only the name; the constructor creates the folder.
    QString out = dir.path(QStringLiteral("out"));

    // The default has four records, one more than the three file names the label lists, so the
    // "..." at its end can be checked.
    explicit FolderWindow(const QString& records = QStringLiteral("ID;NAME\n1;ann\n2;bob\n3;cy\n4;"
                                                                  "dee")) {
        QDir().mkpath(out);
        comboBox(form, "ComboBoxDelimiter")->setCurrentIndex(1); // ";"
        // Without the template comment, a file holds nothing but the code of its record, which
        // keeps the expected contents short.
        checkBox(form, "CheckBoxTemplateComment")->setChecked(false);
        setRecords(form, records);
        setTemplate(form, QStringLiteral("INSERT @@ID@@, '@@NAME@@';"));
        // The name makes a subfolder and the padded record number the file: record 1 with the name
        // ann goes to ann/r001.sql.
        lineEdit(form, "EditFileNameTemplate")
            ->setText(QStringLiteral("@@NAME@@/r@@#record|zfill(3)@@.sql"));
        // Brings the name preview and its marks up to date at once. Tests that change the
        // file-name template afterwards call it again.
        form->liveUpdate();
    }
    // Queues the answer to the folder question and starts the run. Questions about replacing files
    // are answered separately through questionAnswers.
    void generate(const QString& folder) {
        dialogs.folderAnswers << folder;
        QTest::mouseClick(button(form, "BitBtnGenerateToFolder"), Qt::LeftButton);
    }
    /** Every entry below the folder, hidden ones too, with its contents. */
    QStringList tree() const {
        // Gives "name=content" for files in the folder and "folder/name=content" for those one
        // level down; a subfolder shows only through the files in it. QDir sorts by name by
        // default, so two results can be compared as lists.
        QStringList entries;
        QDir root(out);
        for (const QString& f :
             QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QFileInfo info(root.filePath(f));
            if (info.isDir()) {
                for (const QString& g : QDir(info.filePath()).entryList(QDir::Files | QDir::Hidden))
                    entries << f + '/' + g + '=' + dir.read("out/" + f + '/' + g);
            } else {
                entries << f + '=' + dir.read("out/" + f);
            }
        }
        return entries;
    }
};

/** The colour the file-name edit shows its character `at` in; none when unmarked. */
QBrush lookAt(const FolderWindow& w, int at) {
    // Each mark covers the characters from start up to, but not including, start + length. The
    // first mark that holds the position decides, and an empty brush stands for no mark.
    for (const QTextLayout::FormatRange& mark : w.form->findChild<FileNameMarks*>()->marks())
        if (at >= mark.start && at < mark.start + mark.length)
            return mark.format.foreground();
    return QBrush();
}

TEST(FolderWindowTest, TheFirstNamesShowWithTheirMarks) {
    FolderWindow w;
    EXPECT_EQ(label(w.form, "LabelFileNames")->text(),
              QStringLiteral("Files: ann/r001.sql, bob/r002.sql, cy/r003.sql, ..."));
    // The field and the record's number are known names, the filter shows as one.
    EXPECT_EQ(lookAt(w, 2), PlaceholderHighlighter::knownFormat().foreground());
    // Counted from 0 in @@NAME@@/r@@#record|zfill(3)@@.sql, 2 lies in NAME, 14 in #record, 23 in
    // zfill, and 8 is the slash between the placeholders.
    EXPECT_EQ(lookAt(w, 14), PlaceholderHighlighter::knownFormat().foreground());
    EXPECT_EQ(lookAt(w, 23), PlaceholderHighlighter::filterFormat().foreground());
    EXPECT_EQ(lookAt(w, 8), QBrush());
    // A name the header lacks is marked as the template editor marks it; a name that cannot be
    // used says which record gives it, before any run.
    lineEdit(w.form, "EditFileNameTemplate")->setText(QStringLiteral("@@NAMES@@x"));
    w.form->liveUpdate();
    // In @@NAMES@@x, position 3 lies in the unknown name and 9 is the x after the closing @@.
    EXPECT_EQ(lookAt(w, 3), PlaceholderHighlighter::unknownFormat().foreground());
    EXPECT_EQ(lookAt(w, 9), QBrush());
    lineEdit(w.form, "EditFileNameTemplate")->setText(QStringLiteral("../@@NAME@@"));
    w.form->liveUpdate();
    EXPECT_TRUE(label(w.form, "LabelFileNames")
                    ->text()
                    .startsWith(QStringLiteral("Error in line 2: the file name \"../ann\"")))
        << label(w.form, "LabelFileNames")->text().toStdString();
}

TEST(FolderWindowTest, ARunWritesOneFileARecordAndAsksOnceBeforeReplacing) {
    FolderWindow w;
    // A file that no record names: it must neither cause a question nor be touched by the runs.
    w.dir.write(QStringLiteral("out/keep.txt"), "mine");
    w.generate(w.out);
    EXPECT_TRUE(w.dialogs.shown.isEmpty()) << w.dialogs.shown.value(0).text.toStdString();
    // No question comes up, because none of the four names exists in the folder yet.
    EXPECT_TRUE(w.dialogs.questions.isEmpty());
    const QStringList written{QStringLiteral("ann/r001.sql=INSERT 1, 'ann';\r\n"),
                              QStringLiteral("bob/r002.sql=INSERT 2, 'bob';\r\n"),
                              QStringLiteral("cy/r003.sql=INSERT 3, 'cy';\r\n"),
                              QStringLiteral("dee/r004.sql=INSERT 4, 'dee';\r\n"),
                              QStringLiteral("keep.txt=mine")};
    EXPECT_EQ(w.tree(), written);
    EXPECT_EQ(w.form->runStatus(), QStringLiteral("4 files written to %1.").arg(w.out));
    EXPECT_EQ(w.dialogs.folderInitials, QStringList{QString()});

    // Two of the names are there now: asked once, and Cancel leaves the folder as it was.
    setRecords(w.form, QStringLiteral("ID;NAME\n1;ann\n2;new\n3;cy"));
    // The new records give ann/r001.sql, new/r002.sql and cy/r003.sql. The first and the third
    // exist from the run before, hence the 2 in the question.
    setTemplate(w.form, QStringLiteral("UPDATE @@ID@@;"));
    w.generate(w.out);
    ASSERT_EQ(w.dialogs.questions.size(), 1);
    EXPECT_EQ(w.dialogs.questions[0], QStringLiteral("2 files in %1 will be replaced.").arg(w.out));
    EXPECT_EQ(w.dialogs.questionButtons[0], (QStringList{"&Yes", "Cancel"}));
    EXPECT_EQ(w.tree(), written);
    EXPECT_EQ(w.dialogs.folderInitials.last(), w.out); // where it wrote last

    // The index of the button to press: 0 is "&Yes" in the button list checked above.
    w.dialogs.questionAnswers << 0;
    w.generate(w.out);
    EXPECT_EQ(w.dialogs.questions.size(), 2);
    // A run replaces files of the same name but does not clear the folder, so bob/r002.sql and
    // dee/r004.sql keep the code of the first run.
    EXPECT_EQ(w.tree(), (QStringList{QStringLiteral("ann/r001.sql=UPDATE 1;\r\n"),
                                     QStringLiteral("bob/r002.sql=INSERT 2, 'bob';\r\n"),
                                     QStringLiteral("cy/r003.sql=UPDATE 3;\r\n"),
                                     QStringLiteral("dee/r004.sql=INSERT 4, 'dee';\r\n"),
                                     QStringLiteral("keep.txt=mine"),
                                     QStringLiteral("new/r002.sql=UPDATE 2;\r\n")}));
    EXPECT_EQ(w.form->runStatus(), QStringLiteral("3 files written to %1.").arg(w.out));
}

TEST(FolderWindowTest, AFaultOrACancelLeavesTheFolderAsItWas) {
    // A name that leaves the folder far into the records: the message names its line.
    QString records = QStringLiteral("ID;NAME\n");
    for (int i = 1; i <= 200000; ++i)
        records += QStringLiteral("%1;n%2\n").arg(i).arg(i % 50);
    FolderWindow w(records + QStringLiteral("200001;../up\n"));
    lineEdit(w.form, "EditFileNameTemplate")->setText(QStringLiteral("@@NAME@@.sql"));
    // Record 1 would replace this file, so the comparison with the tree taken before the run shows
    // whether anything was written too early.
    w.dir.write(QStringLiteral("out/n1.sql"), "old");
    const QStringList before = w.tree();
    w.generate(w.out);
    ASSERT_EQ(w.dialogs.errors().size(), 1);
    EXPECT_EQ(w.dialogs.errors()[0],
              QStringLiteral("Error in line 200002: the file name \"../up.sql\" holds a \"..\" "
                             "part; nothing was written."));
    EXPECT_EQ(w.tree(), before);
    // out/../up.sql would be a file next to the folder out, where tree() does not look.
    EXPECT_FALSE(QFile::exists(w.dir.path(QStringLiteral("up.sql"))));

    // Cancelled while it runs.
    w.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.form.get()));
    // With more than 2000 characters for each of about 200000 records, the run has some 400
    // million characters to produce, which leaves time to press the button.
    setTemplate(w.form, QStringLiteral("@@ID@@ ") + QString(2000, u'x'));
    EXPECT_TRUE(whileRunning(
        *w.form, 1000, [&] { w.generate(w.out); },
        [&] { QTest::mouseClick(button(w.form, "ButtonCancelRun"), Qt::LeftButton); }))
        << "no progress showed";
    // The one error is still that of the first run, so Cancel took effect before the faulty last
    // record was reported.
    EXPECT_EQ(w.dialogs.errors().size(), 1);
    // Although n1.sql exists, a cancelled run must not go on to ask about replacing it.
    EXPECT_TRUE(w.dialogs.questions.isEmpty());
    EXPECT_TRUE(w.form->runStatus().startsWith(QStringLiteral("Cancelled after ")));
    EXPECT_EQ(w.tree(), before);
}

TEST(FolderWindowTest, AKilledRunsStagingFolderGoesAndTheStatusSaysSo) {
    FolderWindow w;
    const QString leftover = w.out + QStringLiteral("/.quelbrix-staging-Ab12Cd");
    // Builds what an interrupted run leaves: a staging folder with "new" and "old" in it and a
    // half-written file under "new".
    ASSERT_TRUE(QDir().mkpath(leftover + QStringLiteral("/new/ann")));
    ASSERT_TRUE(QDir().mkpath(leftover + QStringLiteral("/old")));
    w.dir.write(QStringLiteral("out/.quelbrix-staging-Ab12Cd/new/ann/r001.sql"), "half");
    w.generate(w.out);
    EXPECT_FALSE(QFile::exists(leftover));
    // The status names the removed folder in full, after the usual count of files written.
    EXPECT_EQ(w.form->runStatus(),
              QStringLiteral("4 files written to %1. Removed the staging folder \"%2\" that a "
                             "run ended before it could clean up had left.")
                  .arg(w.out, leftover));
    EXPECT_EQ(w.tree().size(), 4);
}

// The input lies in the output folder, and its only record is named list, so the run would write
// list.csv over the file it reads. That must end in an error and not in the usual question about
// replacing.
TEST(FolderWindowTest, ARecordsFileIsNeverReplacedByAFileOfTheRun) {
    FolderWindow w;
    const QString records = w.dir.write(QStringLiteral("out/list.csv"), "ID;NAME\n1;list\n");
    radioButton(w.form, "RadioButtonFile")->setChecked(true);
    // The name is put in directly; the delimiter set by the constructor also applies to records
    // read from a file.
    lineEdit(w.form, "EditFileName")->setText(records);
    lineEdit(w.form, "EditFileNameTemplate")->setText(QStringLiteral("@@NAME@@.csv"));
    w.generate(w.out);
    ASSERT_EQ(w.dialogs.errors().size(), 1);
    EXPECT_EQ(w.dialogs.errors()[0], "Error in line 2: the file \"" + w.out +
                                         "/list.csv\" is the input \"" + records +
                                         "\"; nothing was written.");
    // The input must be unchanged to the byte after the refused run.
    EXPECT_EQ(w.dir.read(QStringLiteral("out/list.csv")), "ID;NAME\n1;list\n");
}

} // namespace
