// SPDX-License-Identifier: MIT
#include "about/about_window.h"
#include "core/caption_line.h"
#include "fake_dialogs.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace window_driver;

namespace {

// Tests the caption files: text with a [BEGIN FORM] marker, a line for the window, then lines of
// name, class and caption parted by TABs, which set the texts of the main window and the About
// window. A test builds the main window over the fixture's directory, saves or loads a file there,
// and compares widgets, messages or bytes. The German test reads the translation itself with
// linesOf and splitCaptionLine, so the file says what to expect. Where the About window's captions
// matter, it is built before the save or load that touches them.
QStringList linesOf(const QByteArray& bytes) {
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    // A text that ends in CRLF splits into one empty piece too many: "a\r\nb\r\n" gives "a", "b"
    // and "". Only that last piece goes; empty lines in the middle stay, and an empty file gives
    // an empty list.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

TEST(CaptionFilesTest, SaveWritesEveryWindowAsTheCheckedInFile) {
    MainWindowFixture f;
    // The About window's "©" line takes the program file's year.
    QFile program(f.dir.write(QStringLiteral("Quelbrix"), "program"));
    ASSERT_TRUE(program.open(QIODevice::ReadWrite));
    // QFile sets a file time only while the file is open, hence the open above. A day in the
    // middle of the year gives 2019 in any time zone.
    program.setFileTime(QDateTime(QDate(2019, 6, 30), QTime(12, 0)),
                        QFileDevice::FileModificationTime);
    program.close();
    // Built after the program file has its date, so the year is 2019 whenever the window reads it,
    // and before the save, whose expected bytes include this window's captions.
    TFormAbout2 about(f.environment());
    click(f.form, "ButtonSaveCaptions");
    // Order, names, classes and captions of both windows, byte for byte.
    EXPECT_EQ(f.dir.read(QStringLiteral("Quelbrix.en")), bytesOf(fixturePath("Quelbrix.en")));

    // Written from the start-up state, the caption buttons stay hidden when it is loaded.
    f.form->show();
    f.form->loadCaptions(f.dir.path(QStringLiteral("Quelbrix.en")));
    // isVisible is false for a child of a hidden window whatever its own state. Without the show
    // above, this check would pass without proving anything.
    EXPECT_FALSE(button(f.form, "ButtonSaveCaptions")->isVisible());
    EXPECT_TRUE(button(f.form, "ButtonAbout")->isVisible());
}

TEST(CaptionFilesTest, TheGermanTranslationChangesEveryCaptionItNames) {
    MainWindowFixture f;
    TFormAbout2 about(f.environment());
    // Read before the translation is loaded: an empty caption on a window's line must leave the
    // title it had.
    const QString aboutTitle = about.windowTitle();
    const QString german = QStringLiteral(QUELBRIX_SOURCE_DIR "/translations/Quelbrix.de");
    // The copy has to be there before the window is shown, since the show is what loads it.
    QFile::copy(german, f.dir.path(QStringLiteral("Quelbrix.de")));
    f.form->show(); // the first show applies the ".de" file
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    EXPECT_TRUE(f.dialogs.shown.isEmpty());

    QFile file(german);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = linesOf(file.readAll());
    // Null until the first [BEGIN FORM] sets it, so the loop relies on the translation having no
    // caption line before that marker.
    TForm* window = nullptr;
    int applied = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] == QLatin1String("[BEGIN FORM]")) {
            // The ++i takes the line after the marker as well, so a window's own line is checked
            // as a title and is not counted in applied. A name other than Form1 stands for the
            // About window here.
            const CaptionLine formLine = splitCaptionLine(lines[++i]);
            window = formLine.name == QLatin1String("Form1") ? static_cast<TForm*>(f.form.get())
                                                             : &about;
            EXPECT_EQ(window->windowTitle(),
                      formLine.caption.isEmpty() ? aboutTitle : formLine.caption);
            continue;
        }
        const CaptionLine entry = splitCaptionLine(lines[i]);
        if (!entry.ok)
            continue;
        QObject* c = nullptr;
        // Names are compared with their case, which is stricter than the load itself: LoadingRules
        // has it accept "buttonsavecaptions". A name that no component has leaves c null and ends
        // the test before captionOf is called.
        for (QObject* candidate : window->components())
            if (candidate->objectName() == entry.name)
                c = candidate;
        ASSERT_NE(c, nullptr) << entry.name.toStdString();
        EXPECT_EQ(captionOf(c), entry.caption);
        ++applied;
    }
    // The count keeps the loop from passing because it found nothing to compare. It has to follow
    // when the translation gains or loses a caption line.
    EXPECT_EQ(applied, 222);

    // The messages and the menu speak German now.
    comboBox(f.form, "ComboBoxDelimiter")->setCurrentIndex(1);
    // Item 1 of the separator box is the semicolon, so this line splits into the 2 field names
    // that the message counts.
    setRecords(f.form, QStringLiteral("ID;Name"));
    click(f.form, "ButtonExtractFieldNames");
    EXPECT_EQ(f.dialogs.shown.back().text,
              QString::fromUtf8(
                  "Das CSV-Trennzeichen scheint in Ordnung zu sein.\r\nErmittelte Feldnamen: 2"));
    EXPECT_EQ(popupMenu(f.form, "PopupMenuFieldNames")->actions().first()->text(),
              QString::fromUtf8("Feldname einfügen"));
    // So do the heads of the Columns table, which one caption holds.
    showPage(f.form, "TabSheetColumns");
    EXPECT_EQ(component<TStringGrid>(f.form, "StringGridColumns")->horizontalHeaderItem(2)->text(),
              QStringLiteral("Verwendeter Typ"));
}

TEST(CaptionFilesTest, LinkLabelsAreNotChangedByALoad) {
    MainWindowFixture f;
    TFormAbout2 about(f.environment());
    // Window and label are both named correctly and the caption is a new one, so the old text can
    // stay only because of the rule for the class TZanLbl.
    f.dir.write(QStringLiteral("l.de"),
                "[BEGIN FORM]\r\nformabout2\tTFormAbout2\t\r\nZanLbl1\tTZanLbl\tother\r\n");
    f.form->loadCaptions(f.dir.path(QStringLiteral("l.de")));
    EXPECT_EQ(about.ZanLbl1->text(), QStringLiteral("quelbrix.example.org"));
}

TEST(CaptionFilesTest, LoadingRules) {
    MainWindowFixture f;
    TForm1& w = *f.form;
    // Shown first for two reasons: the load that comes with the first show is then over, and
    // isVisible can tell hidden buttons from shown ones.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QByteArray file =
        "stray line before any block\tTLabel\tignored\r\n"
        "[BEGIN FORM]\r\n"
        "form1\tTForm1\t\r\n"                            // small letters, empty title
        "buttonsavecaptions\tTButton\tSave captions\r\n" // shown
        "ButtonLoadCaptions\tTBitBtn\tLoad captions\r\n" // shown
        "ButtonAbout\tTButton\t#About\r\n"               // hidden
        "ButtonExtractFieldNames\tTButton\t\r\n"         // emptied and hidden
        "Label1\tTLabel\t#not hidden\r\n"
        "Label3\tTButton\t#a button's rule\r\n" // hidden: the class in the line decides
        "Label2\tTZanLbl\tnot applied\r\n"
        "OpenDialog1\tTLabel\tno caption to set\r\n"
        "Label7\tTLabel\tmit\tTab\r\n"
        "[begin form]\r\n" // not a marker
        "[END FORM] \r\n"  // not a marker either
        "[END FORM]\r\n"
        "Label6\tTLabel\tafter the end\r\n" // still the same window
        "[BEGIN FORM]\r\n"
        "no tabs here\r\n" // window stays current
        "Label8\tTLabel\tstill Form1\r\n"
        "[BEGIN FORM]\r\n"
        "FormDonate\tTFormDonate\tSpenden\r\n" // no such window
        "Label12\tTLabel\tnot applied\r\n";
    w.loadCaptions(f.dir.write(QStringLiteral("x.de"), file));
    // An empty caption leaves a window's title alone, while on a button's line it empties the text
    // and hides the button, as ButtonExtractFieldNames shows below.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Create code from CSV data"));
    EXPECT_TRUE(button(w, "ButtonSaveCaptions")->isVisible());
    EXPECT_EQ(button(w, "ButtonLoadCaptions")->text(), QStringLiteral("Load captions"));
    EXPECT_TRUE(button(w, "ButtonLoadCaptions")->isVisible());
    EXPECT_FALSE(button(w, "ButtonAbout")->isVisible());
    EXPECT_EQ(button(w, "ButtonExtractFieldNames")->text(), QString());
    EXPECT_FALSE(button(w, "ButtonExtractFieldNames")->isVisible());
    // The # hides only where the line's class is a button's. This line says TLabel, so the # is
    // plain text.
    EXPECT_EQ(label(w, "Label1")->text(), QStringLiteral("#not hidden"));
    EXPECT_TRUE(label(w, "Label1")->isVisible());
    // Label3 is hidden because its line says TButton, yet its text keeps the # at the front.
    EXPECT_EQ(label(w, "Label3")->text(), QStringLiteral("#a button's rule"));
    EXPECT_FALSE(label(w, "Label3")->isVisible());
    EXPECT_EQ(label(w, "Label2")->text().left(14), QStringLiteral("Code template "));
    // Only the first two TABs part the line: "Label7", "TLabel", and the whole rest, "mit", a TAB
    // and "Tab", is the caption.
    EXPECT_EQ(label(w, "Label7")->text(), QStringLiteral("mit\tTab"));
    EXPECT_EQ(label(w, "Label6")->text(), QStringLiteral("after the end"));
    EXPECT_EQ(label(w, "Label8")->text(), QStringLiteral("still Form1"));
    // A well-formed line for an unknown window turns the lines after it off. The line without
    // TABs, further up, left Form1 current instead.
    EXPECT_EQ(label(w, "Label12")->text(),
              QStringLiteral("Separator for menu item all fields/field values:"));
    EXPECT_TRUE(f.dialogs.shown.isEmpty());

    // A caption with a TAB survives a save and a load.
    click(w, "ButtonSaveCaptions");
    // Another text is put in first, so that the load has something to restore; otherwise the last
    // check would pass even if the load did nothing.
    label(w, "Label7")->setText(QStringLiteral("by"));
    w.loadCaptions(f.dir.path(QStringLiteral("Quelbrix.en")));
    EXPECT_EQ(label(w, "Label7")->text(), QStringLiteral("mit\tTab"));
}

TEST(CaptionFilesTest, FilesWithLfLineEndsWork) {
    MainWindowFixture f;
    f.form->loadCaptions(
        f.dir.write(QStringLiteral("lf.de"),
                    "[BEGIN FORM]\nForm1\tTForm1\tTitel\nLabel7\tTLabel\tdurch\n[END FORM]\n"));
    EXPECT_EQ(f.form->windowTitle(), QStringLiteral("Titel"));
    EXPECT_EQ(label(f.form, "Label7")->text(), QStringLiteral("durch"));
}

TEST(CaptionFilesTest, GermanBeatsEnglishAtTheFirstShow) {
    MainWindowFixture f;
    f.dir.write(QStringLiteral("Quelbrix.en"),
                "[BEGIN FORM]\r\nForm1\tTForm1\t\r\nLabel7\tTLabel\tEN\r\nLabel6\tTLabel\tEN\r\n");
    f.dir.write(QStringLiteral("Quelbrix.de"),
                "[BEGIN FORM]\r\nForm1\tTForm1\t\r\nLabel7\tTLabel\tDE\r\n");
    f.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    EXPECT_EQ(label(f.form, "Label7")->text(), QStringLiteral("DE"));
    // The German file has no line for Label6. "EN" here would mean that the English file was
    // applied too; "by" is the text the label has without a load.
    EXPECT_EQ(label(f.form, "Label6")->text(), QStringLiteral("by"));
}

TEST(CaptionFilesTest, FileErrorsInTheErrorBox) {
    MainWindowFixture f;
    click(f.form, "ButtonLoadCaptions"); // no ".de" beside the program
    // A directory of that name makes opening the file for writing fail, whatever rights the user
    // running the test has.
    QDir().mkdir(f.dir.path(QStringLiteral("Quelbrix.en")));
    click(f.form, "ButtonSaveCaptions");
    EXPECT_EQ(f.dialogs.errors(), (QStringList{"File not found.", "File access denied."}));
}

TEST(CaptionFilesTest, AFailedSaveLeavesTheOldFileWhole) {
    MainWindowFixture f;
    const QString en = f.dir.write(QStringLiteral("Quelbrix.en"), "OLD\r\n");
    // A file-size limit cuts the write off part-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, so the old one can be set again without special rights. 512
    // bytes are fewer than the main window's captions take.
    small.rlim_cur = 512;
    setrlimit(RLIMIT_FSIZE, &small);
    click(f.form, "ButtonSaveCaptions");
    // Put back right after the click, as the limit holds for the whole process and would cut off
    // whatever else it writes.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(f.dialogs.errors(), QStringList{"Disk full."});
    EXPECT_EQ(f.dir.read(QStringLiteral("Quelbrix.en")), QByteArray("OLD\r\n")) << en.toStdString();
}

} // namespace
