// SPDX-License-Identifier: MIT
#include "fake_dialogs.h"
#include "sheets/record_file.h"
#include "widgets/editor_text.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace window_driver;

namespace {

TEST(SelectCsvFileTest, ConfirmedFileSwitchesToFileModeCancelChangesNothing) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    setRecords(w, QStringLiteral("ID\n1"));

    // An empty optional stands for Cancel. It has to be queued before the click, because the
    // question is asked while the click is being handled.
    f.dialogs.openAnswers << std::nullopt;
    QTest::mouseClick(button(w, "BitBtnSelectCSVFile"), Qt::LeftButton);
    EXPECT_TRUE(radioButton(w, "RadioButtonMemo")->isChecked());
    EXPECT_EQ(richEdit(w, "RichEditRecords")->toPlainText(), QStringLiteral("ID\n1"));
    EXPECT_TRUE(lineEdit(w, "EditFileName")->text().isEmpty());

    // path() only forms a name and no a.csv is written, so choosing a file must work without the
    // file being opened.
    const QString first = f.dir.path(QStringLiteral("a.csv"));
    f.dialogs.openAnswers << first;
    QTest::mouseClick(button(w, "BitBtnSelectCSVFile"), Qt::LeftButton);
    EXPECT_EQ(lineEdit(w, "EditFileName")->text(), first);
    EXPECT_TRUE(radioButton(w, "RadioButtonFile")->isChecked());
    EXPECT_EQ(richEdit(w, "RichEditRecords")->toPlainText(),
              QStringLiteral("(records are read from file, not displayed here)"));

    // Already in file mode: only the name changes.
    setRecords(w, QStringLiteral("kept"));
    // The text "kept" set just before is a marker: had the second choice gone through the whole
    // switch to file mode again, the notice would have replaced it.
    const QString second = f.dir.path(QStringLiteral("b.csv"));
    f.dialogs.openAnswers << second;
    QTest::mouseClick(button(w, "BitBtnSelectCSVFile"), Qt::LeftButton);
    EXPECT_EQ(lineEdit(w, "EditFileName")->text(), second);
    EXPECT_EQ(richEdit(w, "RichEditRecords")->toPlainText(), QStringLiteral("kept"));
    // The dialog opens in the folder chosen last.
    EXPECT_EQ(f.dialogs.openInitials,
              (QStringList{QString(), QString(), QFileInfo(first).absolutePath()}));
    // Neither the cancelled question nor the two names without a file behind them may bring up a
    // message.
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
}

// Alternates the two questions so that a folder shared between them would show up at once, then
// repeats the check in a second window that knows the folders only from the options file.
TEST(FileQuestionsTest, CsvAndTemplateEachStartInTheirOwnLastFolderAcrossRuns) {
    MainWindowFixture f;
    QDir(f.dir.path(QString())).mkpath(QStringLiteral("data"));
    // The blank at the end of the folder name is the hard case: INI readers commonly trim values,
    // and a trimmed path would name a different folder after the restart.
    QDir(f.dir.path(QString())).mkpath(QStringLiteral("my templates "));
    const QString csv = f.dir.write(QStringLiteral("data/orders.csv"), "ID\r\n1\r\n");
    const QString tpl = f.dir.write(QStringLiteral("my templates /insert.tpl"), "@@ID@@\r\n");
    const QString dataFolder = f.dir.path(QStringLiteral("data"));
    const QString templateFolder = f.dir.path(QStringLiteral("my templates "));
    // Looks the button up through f.form at each call, so the same lambda also serves the window
    // that is opened again further down.
    const auto select = [&f](const std::optional<QString>& answer) {
        f.dialogs.openAnswers << answer;
        QTest::mouseClick(button(f.form, "BitBtnSelectCSVFile"), Qt::LeftButton);
    };
    const auto load = [&f](const std::optional<QString>& answer) {
        f.dialogs.openAnswers << answer;
        QTest::mouseClick(button(f.form, "BitBtnLoadCodeTemplate"), Qt::LeftButton);
    };
    // The order matters: both choices come first, then both cancelled questions. The four start
    // folders are therefore none, none, the template's and the CSV file's.
    select(csv);
    load(tpl);  // never offered the CSV file
    load({});   // cancelled: starts in the template's folder
    select({}); // and the CSV question in the data folder
    EXPECT_EQ(f.dialogs.openInitials,
              (QStringList{QString(), QString(), templateFolder, dataFolder}));

    // Both folders come back with the options, blanks and all.
    f.close();
    // Checked between the two windows, while the file on disk is all that carries the folders
    // over.
    EXPECT_TRUE(f.dir.read(QStringLiteral("Quelbrix.ini")).contains("[Options_Folders]"));
    // Forgets the first window's four entries, so that the list below holds just the two questions
    // of the second one.
    f.dialogs.openInitials.clear();
    f.open();
    // Cancelled questions are enough here, since the start folder is recorded whatever the answer
    // is.
    load({});
    select({});
    EXPECT_EQ(f.dialogs.openInitials, (QStringList{templateFolder, dataFolder}));
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
}

// An options file with a CSV file name but no folders section must still give the CSV question a
// start, here /srv/exports from /srv/exports/orders.csv. The template question has nothing to go
// by and starts with no folder.
TEST(FileQuestionsTest, AnOlderOptionsFileStartsTheCsvQuestionAtItsFile) {
    MainWindowFixture f;
    // The window is closed before its options file is replaced, so that closing cannot write over
    // the planted content and the next open() reads it.
    f.close();
    // In the file the value stands between two single backslashes, which the C++ literal doubles.
    // They frame the value and are not part of the path, as the expected start folder shows.
    const QByteArray old = "[Options_Edit]\r\nEditFileName=\\/srv/exports/orders.csv\\\r\n";
    f.dir.write(QStringLiteral("Quelbrix.ini"), old);
    f.open();
    // One Cancel for each of the two buttons clicked below.
    f.dialogs.openAnswers << std::nullopt << std::nullopt;
    QTest::mouseClick(button(f.form, "BitBtnSelectCSVFile"), Qt::LeftButton);
    QTest::mouseClick(button(f.form, "BitBtnLoadCodeTemplate"), Qt::LeftButton);
    EXPECT_EQ(f.dialogs.openInitials, (QStringList{QStringLiteral("/srv/exports"), QString()}));
    // Nothing chosen, nothing new written.
    f.close();
    // The folder worked out from the old file name served only as a start. Because both questions
    // were cancelled, it must not be stored as if the user had chosen it.
    EXPECT_FALSE(f.dir.read(QStringLiteral("Quelbrix.ini")).contains("Folders"));
}

TEST(LoadTemplateTest, LoadsEveryKindOfTextFileWholeAndExact) {
    // Each case gives the bytes on disk and the text the editor must then hold, with LF between
    // its lines. The LF case ends without a line break, and none may be added.
    const struct {
        const char* name;
        // The Windows-1252 bytes FC and DF do not form valid UTF-8, so the loader has to recognise
        // the encoding. The literal is split after \xDF because a hex escape takes in all hex
        // digits that follow, and the next letter is an e.
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"CR LF", "INSERT INTO T VALUES (@@ID@@, '@@NAME@@');\r\n-- end\r\n",
         "INSERT INTO T VALUES (@@ID@@, '@@NAME@@');\n-- end\n"},
        {"LF", "<tr>\n  <td>@@ID@@</td>\n</tr>", "<tr>\n  <td>@@ID@@</td>\n</tr>"},
        {"Windows-1252",
         "-- Gr\xFC\xDF"
         "e \x80\r\n\t@@A@@\xA0;\r\n",
         QString::fromUtf8("-- Grüße €\n\t@@A@@\u00a0;\n")},
    };
    // One window serves all cases, so each load must also replace the whole text of the case
    // before.
    MainWindowFixture f;
    for (const auto& c : cases) {
        const QString path = f.dir.write(QStringLiteral("t.tpl"), c.bytes);
        f.dialogs.openAnswers << path;
        QTest::mouseClick(button(f.form, "BitBtnLoadCodeTemplate"), Qt::LeftButton);
        // Qt's toPlainText() gives a no-break space back as an ordinary blank, which would hide a
        // loss in the Windows-1252 case; editorText() is used to compare the exact characters.
        EXPECT_EQ(editorText(richEdit(f.form, "RichEditCodeTemplate"), QStringLiteral("\n")),
                  c.text)
            << c.name;
    }
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
}

TEST(LoadTemplateTest, MissingFileNamesItAndKeepsTheEditor) {
    MainWindowFixture f;
    // Gives the editor something to lose, both to the failed load and to the cancelled one.
    setTemplate(f.form, QStringLiteral("keep me"));
    const QString missing = f.dir.path(QStringLiteral("gone.tpl"));
    f.dialogs.openAnswers << missing << std::nullopt;
    QTest::mouseClick(button(f.form, "BitBtnLoadCodeTemplate"), Qt::LeftButton);
    QTest::mouseClick(button(f.form, "BitBtnLoadCodeTemplate"), Qt::LeftButton); // cancelled
    // The list holds one entry after two clicks: the missing file is reported once, and Cancel
    // adds no message.
    EXPECT_EQ(f.dialogs.errors(),
              QStringList{QStringLiteral("Cannot open file \"%1\". File not found.").arg(missing)});
    EXPECT_EQ(f.dialogs.shown[0].title, QStringLiteral("Quelbrix"));
    EXPECT_EQ(richEdit(f.form, "RichEditCodeTemplate")->toPlainText(), QStringLiteral("keep me"));
}

// Qt's text editors clear their undo history when the whole text is set anew with setPlainText().
// Loading has to go in as an ordinary edit instead, and this test would fail otherwise.
TEST(LoadTemplateTest, LoadingIsOneEditThatUndoBringsBack) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    w.show();
    QApplication::setActiveWindow(&w);
    // Keyboard focus is given only within an active window, so the test stops here if the window
    // does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    showPage(w, "TabSheetTemplate");
    richEdit(w, "RichEditCodeTemplate")->setFocus();
    // Typed key by key, so that the text enters the undo history as a user's own work would.
    QTest::keyClicks(richEdit(w, "RichEditCodeTemplate"), QStringLiteral("my own"));
    f.dialogs.openAnswers << f.dir.write(QStringLiteral("t.tpl"), "loaded @@ID@@\r\n");
    QTest::mouseClick(button(w, "BitBtnLoadCodeTemplate"), Qt::LeftButton);
    EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->toPlainText(),
              QStringLiteral("loaded @@ID@@\n"));
    // The click on the button may have moved the focus, so the editor gets it back before the
    // shortcut is pressed.
    richEdit(w, "RichEditCodeTemplate")->setFocus();
    // A single Ctrl+Z must lead straight back to the typed text. If loading were a deletion
    // followed by an insertion, an empty editor would appear in between.
    QTest::keyClick(richEdit(w, "RichEditCodeTemplate"), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->toPlainText(), QStringLiteral("my own"));
    QTest::keyClick(richEdit(w, "RichEditCodeTemplate"), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(richEdit(w, "RichEditCodeTemplate")->toPlainText(),
              QStringLiteral("loaded @@ID@@\n"));
}

TEST(SaveTemplateTest, WritesTheTemplateExactlyAndOffersTheFileLoadedLast) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    const QString loaded = f.dir.write(QStringLiteral("rows.tpl"), "<tr>\r\n");
    f.dialogs.openAnswers << loaded;
    QTest::mouseClick(button(w, "BitBtnLoadCodeTemplate"), Qt::LeftButton);
    // Differs from the loaded file, so the saved bytes can come only from the editor.
    setTemplate(w, QString::fromUtf8("<tr>\n\t<td>@@Zürich@@</td>\n</tr>"));

    const QString target = f.dir.path(QStringLiteral("saved.tpl"));
    // The first click saves to the target, the second one is cancelled.
    f.dialogs.saveAnswers << target << std::nullopt;
    QTest::mouseClick(button(w, "BitBtnSaveCodeTemplate"), Qt::LeftButton);
    // Each LF becomes CR LF, the ü is written as the UTF-8 bytes C3 BC, no byte-order mark
    // precedes the text and no line break is added after the last line.
    EXPECT_EQ(f.dir.read(QStringLiteral("saved.tpl")),
              QByteArray("<tr>\r\n\t<td>@@Z\xC3\xBCrich@@</td>\r\n</tr>"));
    QTest::mouseClick(button(w, "BitBtnSaveCodeTemplate"),
                      Qt::LeftButton); // cancelled: nothing changes
    // Full paths are offered, not just folders: first the file loaded, then the file just saved.
    EXPECT_EQ(f.dialogs.saveInitials, (QStringList{loaded, target}));
    EXPECT_EQ(f.dialogs.saveFilters.first(),
              (QStringList{"Templates (*.tpl *.txt)", "All files (*)"}));

    // A folder cannot be written over: the error names the file, the template stays.
    f.dialogs.saveAnswers << f.dir.path(QString());
    QTest::mouseClick(button(w, "BitBtnSaveCodeTemplate"), Qt::LeftButton);
    // An ASSERT, because first() on an empty list is not allowed in Qt.
    ASSERT_EQ(f.dialogs.errors().size(), 1);
    EXPECT_TRUE(f.dialogs.errors().first().startsWith(QStringLiteral("Cannot create file")));
}

TEST(FileQuestionsTest, EachQuestionOffersItsFileTypesAndAllFiles) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    f.dialogs.openAnswers << std::nullopt << std::nullopt;
    QTest::mouseClick(button(w, "BitBtnSelectCSVFile"), Qt::LeftButton);
    QTest::mouseClick(button(w, "BitBtnLoadCodeTemplate"), Qt::LeftButton);
    EXPECT_EQ(f.dialogs.openFilters,
              (QList<QStringList>{{"CSV and text files (*.csv *.tsv *.txt)",
                                   "Spreadsheets (*.xlsx *.xlsm *.ods)", "All files (*)"},
                                  {"Templates (*.tpl *.txt)", "All files (*)"}}));
    // Each kind of record file has its label, whose caption is its filter.
    for (const RecordFormat* format : recordFormats()) {
        // The format supplies the object name of a label on the form, and that label's caption
        // must be among the filters offered. A format added without its label, or with a caption
        // the dialog does not use, fails here.
        const auto* label = w.findChild<const TLabel*>(QLatin1String(format->filterLabel()));
        ASSERT_NE(label, nullptr) << format->filterLabel();
        EXPECT_TRUE(f.dialogs.openFilters.first().contains(label->text()));
    }
    f.dialogs.saveAnswers << std::nullopt;
    QTest::mouseClick(button(w, "BitBtnSaveCode"), Qt::LeftButton);
    EXPECT_EQ(f.dialogs.saveFilters.first(),
              (QStringList{"SQL files (*.sql)", "JSON files (*.json *.jsonl)",
                           "HTML files (*.html *.htm)", "All files (*)"}));
}

TEST(FileQuestionsTest, SaveCodeOffersANameAfterTheRecordsFile) {
    const struct {
        const char* label;
        // The header is put out before the records, so it counts as the beginning of the code:
        // "INSERT INTO t VALUES" makes the bare template (@@ID@@) an SQL file.
        const char* groupHeader;
        const char* templ;
        const char* offered;
    } cases[] = {
        {"an INSERT", "", "INSERT INTO customers VALUES (@@ID@@);", "customers.sql"},
        {"after an SQL comment", "", "-- load\n  update t set a = 1;", "customers.sql"},
        {"a multi-row INSERT begun in the group header", "INSERT INTO t VALUES", "(@@ID@@)",
         "customers.sql"},
        {"JSON", "[", "{\"id\": @@ID@@}", "customers.txt"},
        {"a word that only starts like SQL", "", "INSERTED @@ID@@", "customers.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new window for each case, since a name saved earlier would change what is offered.
        MainWindowFixture f;
        TForm1& w = *f.form;
        setTemplate(w, QString::fromUtf8(c.templ));
        lineEdit(w, "EditGroupHeader")->setText(QString::fromUtf8(c.groupHeader));
        w.selectCsvFile(f.dir.write(QStringLiteral("customers.csv"), "ID\r\n1\r\n"));
        f.dialogs.saveAnswers << std::nullopt;
        QTest::mouseClick(button(w, "BitBtnSaveCode"), Qt::LeftButton);
        // Nothing has been saved in this window yet, so the name is offered in the folder of the
        // records file.
        EXPECT_EQ(f.dialogs.saveInitials.last(), f.dir.path(QString::fromUtf8(c.offered)));
    }

    // From the memo, the name saved to last is offered; a records file then gives its name in
    // that folder.
    MainWindowFixture f;
    TForm1& w = *f.form;
    const QString saved = f.dir.path(QStringLiteral("out/code.txt"));
    // Three clicks follow: the first saves, the other two are cancelled and only show what was
    // offered.
    f.dialogs.saveAnswers << saved << std::nullopt << std::nullopt;
    // The folder must exist before the save, which does not create it.
    QDir().mkpath(f.dir.path(QStringLiteral("out")));
    QTest::mouseClick(button(w, "BitBtnSaveCode"), Qt::LeftButton);
    QTest::mouseClick(button(w, "BitBtnSaveCode"), Qt::LeftButton);
    EXPECT_EQ(f.dialogs.saveInitials.last(), saved);
    setTemplate(w, QStringLiteral("@@A@@"));
    w.selectCsvFile(f.dir.write(QStringLiteral("data.txt"), "A\r\n1\r\n"));
    QTest::mouseClick(button(w, "BitBtnSaveCode"), Qt::LeftButton);
    // Three sources meet here: the folder out comes from the last save, the base name data from
    // the records file, and .txt from a template that is not SQL.
    EXPECT_EQ(f.dialogs.saveInitials.last(), f.dir.path(QStringLiteral("out/data.txt")));
}

TEST(SaveCodeTest, WritesTheOutputExactlyWithCrLf) {
    MainWindowFixture f;
    richEdit(f.form, "RichEditCode")
        ->setPlainText(QString::fromUtf8(
            "/* Template used:\nINSERT '@@X@@'\n*/\n\n('O''Brien', 'Zürich\u00a0€')\n"));
    // The target already exists, and the comparison of all bytes below leaves no room for a
    // remainder of the old content.
    const QString target = f.dir.write(QStringLiteral("out.sql"), "old content that is longer");
    f.dialogs.saveAnswers << target;
    QTest::mouseClick(button(f.form, "BitBtnSaveCode"), Qt::LeftButton);
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
    // The no-break space must arrive as C2 A0 and not as a blank, and the euro sign as E2 82 AC.
    EXPECT_EQ(f.dir.read(QStringLiteral("out.sql")),
              QByteArray("/* Template used:\r\nINSERT '@@X@@'\r\n*/\r\n\r\n('O''Brien', "
                         "'Z\xC3\xBCrich\xC2\xA0\xE2\x82\xAC')\r\n"));

    f.dialogs.saveAnswers << std::nullopt; // cancelled: nothing written
    // The editor is changed after the first save, so that a write in spite of Cancel would be
    // visible in the file.
    richEdit(f.form, "RichEditCode")->setPlainText(QStringLiteral("other"));
    QTest::mouseClick(button(f.form, "BitBtnSaveCode"), Qt::LeftButton);
    EXPECT_TRUE(f.dir.read(QStringLiteral("out.sql")).startsWith("/* Template used:"));
}

TEST(SaveCodeTest, AFailedSaveNamesTheFileAndLeavesTheOldOneWhole) {
    MainWindowFixture f;
    const QString target = f.dir.write(QStringLiteral("out.sql"), "OLD\r\n");
    // 65536 characters are far more than the 4096 bytes allowed below, so the save cannot succeed.
    richEdit(f.form, "RichEditCode")->setPlainText(QString(64 * 1024, QLatin1Char('x')));

    // A file-size limit makes the write fail part-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond the limit returns an error instead of ending the
    // process. The present limit is read first so that it can be put back.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    f.dialogs.saveAnswers << target;
    QTest::mouseClick(button(f.form, "BitBtnSaveCode"), Qt::LeftButton);
    // Put back right after the click, because the limit applies to every file this process writes,
    // including those of later tests.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(f.dialogs.errors(),
              QStringList{QStringLiteral("Cannot create file \"%1\". Disk full.").arg(target)});
    // The old content must survive the failed write, so the target may not be emptied or
    // overwritten before the new content is complete.
    EXPECT_EQ(f.dir.read(QStringLiteral("out.sql")), QByteArray("OLD\r\n"));

    const QString noFolder = f.dir.path(QStringLiteral("missing/out.sql"));
    f.dialogs.saveAnswers << noFolder;
    QTest::mouseClick(button(f.form, "BitBtnSaveCode"), Qt::LeftButton);
    // The fake keeps the message of the first failure, so the second one is at index 1.
    ASSERT_EQ(f.dialogs.errors().size(), 2);
    EXPECT_EQ(f.dialogs.errors()[1],
              QStringLiteral("Cannot create file \"%1\". Invalid filename.").arg(noFolder));
}

} // namespace
