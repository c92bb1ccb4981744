// SPDX-License-Identifier: MIT
// Hostile caption and options files and slips of the hand: nothing is wiped, cut or lost.
#include "about/about_window.h"
#include "fake_dialogs.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace window_driver;

namespace {

// Feeds the windows unusual caption files, an unreadable options file and stray keystrokes, then
// checks the widgets, the recorded dialogs and the files left on disk. Each case builds a fresh
// MainWindowFixture, writes its files into the fixture's folder and acts through the window_driver
// helpers. A caption file has to be in place before the form is first shown, because that show
// applies it. Windows pairs the fixture with an about window, so one caption file can be checked
// against both.
struct Windows {
    MainWindowFixture f;
    // Members are built in declaration order and destroyed in reverse, so the environment taken
    // from f exists first and f outlives this window.
    TFormAbout2 about{f.environment()};
};

TEST(WindowFaultsTest, CaptionFilesChangeOnlyCaptionsAndOnlyFromFiles) {
    const QString longCaption = QStringLiteral("© 2019 a much longer list of authors than before");
    const struct {
        const char* what;
        const char* fileName;
        QByteArray text;
        std::function<void(Windows&)> check;
    } cases[] = {
        {"a picture named in the file keeps its picture and is never written", "Quelbrix.de",
         "[BEGIN FORM]\r\nFormAbout2\tTFormAbout2\t\r\nImage2\tTLabel\tX\r\n"
         "Image2\tTButton\tY\r\n",
         [](Windows& w) {
             // The file names Image2 twice, as a TLabel and as a TButton. Empty text and the
             // unchanged pixmap size show that neither X nor Y was applied.
             EXPECT_EQ(w.about.Image2->text(), QString());
             EXPECT_EQ(w.about.Image2->pixmap().size(), QSize(130, 145));
             // The about window itself is never shown, so isVisibleTo asks whether the picture
             // would appear if it were.
             EXPECT_TRUE(w.about.Image2->isVisibleTo(&w.about));
             click(w.f.form, "ButtonSaveCaptions");
             // Captions are read from Quelbrix.de here but saved to Quelbrix.en, so the saved file
             // is the one to search.
             EXPECT_FALSE(w.f.dir.read(QStringLiteral("Quelbrix.en")).contains("Image2"));
         }},
        {"an auto-sizing label refits to a longer caption", "Quelbrix.de",
         "[BEGIN FORM]\r\nFormAbout2\tTFormAbout2\t\r\nLabelCopyR\tTLabel\t" +
             longCaption.toUtf8() + "\r\n",
         [&longCaption](Windows& w) {
             EXPECT_EQ(w.about.LabelCopyR->text(), longCaption);
             // A label still sized for its old, shorter caption would be narrower than its size
             // hint and cut the new text.
             EXPECT_GE(w.about.LabelCopyR->width(), w.about.LabelCopyR->sizeHint().width());
         }},
        {"a folder named like the caption file does not count", "Quelbrix.en",
         "[BEGIN FORM]\r\nForm1\tTForm1\t\r\nButtonAbout\tTButton\t&Info...\r\n",
         [](Windows& w) {
             // Quelbrix.de is a folder in this case, so the new caption can only have come from
             // Quelbrix.en.
             EXPECT_EQ(button(w.f.form, "ButtonAbout")->text(), QStringLiteral("&Info..."));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Windows w;
        QDir().mkdir(w.f.dir.path(QStringLiteral("Quelbrix.de"))); // not a caption file
        // A file cannot be written where a folder of that name stands, so the folder goes again in
        // the cases that supply Quelbrix.de. It stays for the Quelbrix.en case.
        if (QLatin1String(c.fileName) == QLatin1String("Quelbrix.de"))
            QDir().rmdir(w.f.dir.path(QStringLiteral("Quelbrix.de")));
        w.f.dir.write(QLatin1String(c.fileName), c.text);
        w.f.form->show(); // the first show applies the caption file
        EXPECT_EQ(w.f.dialogs.errors(), QStringList());
        c.check(w);
    }
}

// The captions hold percent signs that a formatting call would take for placeholders, such as "%s
// und %d". Each must reach the dialog character for character.
TEST(WindowFaultsTest, MessagesWithoutArgumentsAreShownAsTheirText) {
    const struct {
        const char* label;
        const char* text;
        std::function<void(TForm1&)> trigger;
    } cases[] = {
        {"LabelErrNoFld", "Fehler: 100% keine Feldnamen",
         [](TForm1& w) { click(w, "ButtonExtractFieldNames"); }},
        {"LabelErrNoPrefixSuffix", "Fehler: %s und %d fehlen zu 100%",
         [](TForm1& w) {
             // With prefix and suffix both empty, generating stops at the message under test.
             lineEdit(w, "EditPrefixSuffix")->clear();
             clickGenerate(w);
             // The page switch and the focus move still happen.
             EXPECT_EQ(pageControl(w, "PageControl1")->currentWidget(),
                       tabSheet(w, "TabSheetTemplate"));
         }},
        {"LabelErrAnalyzeFldNames", "50% of %s",
         [](TForm1& w) {
             // File mode comes first, so that extraction turns to the named file, whose folder
             // does not exist, and not to the records editor.
             radioButton(w, "RadioButtonFile")->setChecked(true);
             lineEdit(w, "EditFileName")->setText(QStringLiteral("/no/such/folder/data.csv"));
             click(w, "ButtonExtractFieldNames");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MainWindowFixture f;
        f.dir.write(QStringLiteral("Quelbrix.de"), "[BEGIN FORM]\r\nForm1\tTForm1\t\r\n" +
                                                       QByteArray(c.label) + "\tTLabel\t" +
                                                       QByteArray(c.text) + "\r\n");
        f.form->show();
        c.trigger(*f.form);
        // Exactly one dialog is expected, and the checks below call front(), which needs an
        // element, so a failure has to end the test here.
        ASSERT_EQ(f.dialogs.shown.size(), 1);
        EXPECT_FALSE(f.dialogs.shown.front().error);
        EXPECT_EQ(f.dialogs.shown.front().text, QString::fromUtf8(c.text));
    }
}

TEST(WindowFaultsTest, AnOptionsFileThatCannotBeReadIsLeftAloneAndReportedOnce) {
    MainWindowFixture f;
    f.close();
    // A link to itself exists but can never be read (permissions do not stop every user).
    const QString ini = f.dir.path(QStringLiteral("Quelbrix.ini"));
    // QFile::link does not overwrite an existing file, so any options file left from the first
    // session has to go first.
    QFile::remove(ini);
    // The relative target is resolved in the link's own folder, which makes the link point at
    // itself.
    ASSERT_TRUE(QFile::link(QStringLiteral("Quelbrix.ini"), ini));
    f.open();
    setTemplate(f.form, QStringLiteral("still saved"));
    f.close();
    // The list covers both the reopening and the closing, so a single entry proves that the second
    // step does not repeat the report.
    EXPECT_EQ(f.dialogs.errors(),
              QStringList{QStringLiteral("Unable to read %1; options not saved.").arg(ini)});
    // Saving must not have replaced the link with an ordinary file.
    EXPECT_EQ(QFileInfo(ini).symLinkTarget(), ini);
    EXPECT_EQ(f.dir.read(QStringLiteral("Quelbrix.tpl")), QByteArray("still saved"));
}

TEST(WindowFaultsTest, TheFileModeNoticeNeverBecomesRecords) {
    MainWindowFixture f;
    TRichEdit* records = richEdit(f.form, "RichEditRecords");
    // The records are typed, not set with setPlainText, because that call clears the undo history
    // this test relies on.
    QTest::keyClicks(records, QStringLiteral("ID;Name"));
    QTest::keyClick(records, Qt::Key_Return);
    QTest::keyClicks(records, QStringLiteral("1;Ann"));
    radioButton(f.form, "RadioButtonFile")->click();
    const QString notice = QStringLiteral("(records are read from file, not displayed here)");
    EXPECT_EQ(records->toPlainText(), notice);
    // Neither Ctrl+Z nor Ctrl+Y, a paste or typing touch what file mode shows.
    for (const auto key : {Qt::Key_Z, Qt::Key_Y, Qt::Key_V})
        QTest::keyClick(records, key, Qt::ControlModifier);
    QTest::keyClicks(records, QStringLiteral("x"));
    EXPECT_EQ(records->toPlainText(), notice);

    // Back in memo mode the typed records are there with their own undo.
    radioButton(f.form, "RadioButtonMemo")->click();
    EXPECT_EQ(records->toPlainText(), QStringLiteral("ID;Name\n1;Ann"));
    // The text took 13 key presses, so 20 undos reach its beginning even if each key is a step of
    // its own. The notice must not turn up as one of the steps.
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(records, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(records->toPlainText(), QString());
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(records, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(records->toPlainText(), QStringLiteral("ID;Name\n1;Ann"));
}

} // namespace
