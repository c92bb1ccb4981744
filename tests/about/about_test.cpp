// SPDX-License-Identifier: MIT
#include "about/about_utils.h"
#include "about/about_window.h"
#include "about/donate_window.h"
#include "app/fake_dialogs.h"
#include "app/window_driver.h"

#include <QClipboard>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

/** Runs `check` once the modal display that the next statement starts is up. */
void whenShown(std::function<void()> check) {
    // A zero-delay timer fires only once an event loop runs, so a check queued before showModal()
    // or before a click that opens a modal window executes inside the loop of that window. The
    // statement that opened it stays blocked until then, which is why a check has to end by
    // closing the window.
    QTimer::singleShot(0, std::move(check));
}

// Positions count from 1 and give where the last match begins: the second dot of "my.tool.exe" is
// character 8, the second "ab" of "abab" starts at 3. No match, or a needle longer than the text,
// gives 0.
TEST(AboutUtilsTest, LastPosAndFileNameWithoutExt) {
    EXPECT_EQ(lastPos(QStringLiteral("."), QStringLiteral("my.tool.exe")), 8);
    EXPECT_EQ(lastPos(QStringLiteral("ab"), QStringLiteral("abab")), 3);
    EXPECT_EQ(lastPos(QStringLiteral("x"), QStringLiteral("abc")), 0);
    EXPECT_EQ(lastPos(QStringLiteral("long"), QStringLiteral("lo")), 0);
    // An empty needle matches behind the last character, so three characters give 4.
    EXPECT_EQ(lastPos(QString(), QStringLiteral("abc")), 4);
    // Only the last dot of the file name cuts, so the dot in the directory "q.d" does not count
    // and ".hidden" leaves nothing. A slash, a backslash and a drive colon each end the path part.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {{"/opt/q/my.tool.exe", "my.tool"},
                 {"/opt/q/Quelbrix", "Quelbrix"},
                 {"/opt/q/x.", "x"},
                 {"/opt/q.d/.hidden", ""},
                 {"C:\\Tools\\Quelbrix.exe", "Quelbrix"},
                 {"D:Quelbrix.exe", "Quelbrix"}};
    for (const auto& c : cases)
        EXPECT_EQ(fileNameWithoutExt(QString::fromUtf8(c.path)), QString::fromUtf8(c.name))
            << c.path;
}

TEST(AboutUtilsTest, CenteringOnTheActiveWindow) {
    const QSize screen(1280, 1024);
    const QSize about(362, 200);
    const QRect main(100, 100, 800, 480);
    // The centre of the main window is 100 + 800/2 = 500 and 100 + 480/2 = 340; half the About
    // size, 181 and 100, is taken off, which gives (319, 240).
    EXPECT_EQ(centeredPosition(main, about, screen), QPoint(500 - 181, 340 - 100));
    // Pushed off to the left: the window's left edge, even when negative.
    EXPECT_EQ(centeredPosition(QRect(-700, 100, 800, 480), about, screen), QPoint(-700, 240));
    // Centring would give y = -300 + 240 - 100 = -160, above the screen, so the top edge of the
    // main window is used instead. The axes are handled apart: x keeps its centred 319.
    EXPECT_EQ(centeredPosition(QRect(100, -300, 800, 480), about, screen), QPoint(319, -300));
    // Sticking out on the right or at the bottom, or no active window: centred on the screen.
    const QPoint onScreen((1280 - 362) / 2, (1024 - 200) / 2);
    // Here x would be 900 + 400 - 181 = 1119 and the right edge 1481, past the 1280 of the screen.
    // Both axes then fall back to the screen centre, although y alone would have fitted.
    EXPECT_EQ(centeredPosition(QRect(900, 100, 800, 480), about, screen), onScreen);
    // The same at the bottom: y would be 800 + 240 - 100 = 940 and the lower edge 1140, past 1024.
    EXPECT_EQ(centeredPosition(QRect(100, 800, 800, 480), about, screen), onScreen);
    EXPECT_EQ(centeredPosition(std::nullopt, about, screen), onScreen);
    // Odd differences are rounded down: (1280 - 363) / 2 is 458.5 and becomes 458, while (1023 -
    // 201) / 2 is exactly 411.
    EXPECT_EQ(centeredPosition(std::nullopt, QSize(363, 201), QSize(1280, 1023)), QPoint(458, 411));
}

/** The About window is created after the main window, as at start-up. */
struct AboutFixture {
    // The folder and the fakes are declared before the windows and so destroyed after them; both
    // windows are given pointers to the fakes.
    TempDir dir;
    FakeDialogs dialogs;
    FakeLinks links;
    std::unique_ptr<TForm1> main;
    std::unique_ptr<TFormAbout2> about;

    explicit AboutFixture(const QString& programName = QStringLiteral("Quelbrix")) {
        const QString program = dir.write(programName, "program");
        QFile f(program);
        // Qt sets a file time only on an open file. ReadWrite does not truncate, so the content
        // stays.
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime(QDate(2019, 6, 30), QTime(12, 0)),
                      QFileDevice::FileModificationTime);
        main = std::make_unique<TForm1>(Environment{program, &dialogs, &links, {}});
        about = std::make_unique<TFormAbout2>(Environment{program, &dialogs, &links, {}});
    }
};

TEST(AboutWindowTest, TitleCopyrightLineAndMailLink) {
    const struct {
        const char* file;
        const char* title;
    } cases[] = {{"my.tool", " my 1.02"},
                 {"x.", " x 1.02"},
                 {"Quelbrix", " Quelbrix 1.02"},
                 {"my tool.bin", " my tool 1.02"}};
    for (const auto& c : cases) {
        AboutFixture f(QString::fromUtf8(c.file));
        EXPECT_EQ(f.about->windowTitle(), QString::fromUtf8(c.title));
        // Unlike the title, the mail subject keeps the extension, and a space goes in unencoded:
        // "my tool.bin" ends the link with "subject=my tool.bin".
        EXPECT_EQ(f.about->ZanLblMail->URL, QStringLiteral("mailto:quelbrix@example.org?subject=") +
                                                QString::fromUtf8(c.file));
    }
    AboutFixture f;
    TFormAbout2& a = *f.about;
    EXPECT_EQ(a.LabelCopyR->text(), QString::fromUtf8("© 2019 The Quelbrix authors"));
    EXPECT_EQ(a.ZanLblMail->text(), AuthorMailAddress);
    EXPECT_EQ(a.ZanLbl1->text(), QStringLiteral("quelbrix.example.org"));
    EXPECT_EQ(a.ZanLbl1->URL, QStringLiteral("quelbrix.example.org"));
    EXPECT_EQ(a.Image2->pixmap().size(), QSize(130, 145));
    EXPECT_EQ(a.Image2->cursor().shape(), Qt::WhatsThisCursor);
    EXPECT_EQ(a.Memo1->viewport()->cursor().shape(), Qt::UpArrowCursor);
    EXPECT_EQ(a.Memo1->blockCount(), 19);
    EXPECT_TRUE(a.Memo1->isReadOnly());
    // Auto-sized labels fit their text.
    EXPECT_GE(a.LabelCopyR->width(), a.LabelCopyR->sizeHint().width());
    // The links read like the rest of the window, only blue and underlined.
    for (const TZanLbl* link : {a.ZanLblMail, a.ZanLbl1}) {
        // Colour is not part of a QFont, so once the underline is taken off a copy, the fonts must
        // be equal in family, size and weight.
        QFont plain = link->font();
        EXPECT_TRUE(plain.underline());
        plain.setUnderline(false);
        EXPECT_EQ(plain, a.LabelCopyR->font()) << link->objectName().toStdString();
        EXPECT_GE(link->width(), link->sizeHint().width());
    }
    // Names and classes are compared in the order components() gives them, so a control that is
    // added, moved or changed to another class shows up here.
    QStringList order;
    for (QObject* c : a.components())
        order << c->objectName() + QLatin1Char(' ') + QLatin1String(c->metaObject()->className());
    EXPECT_EQ(order, (QStringList{"Image2 TImage", "LabelCopyR TLabel", "ZanLblMail TZanLbl",
                                  "ZanLbl1 TZanLbl", "LabelInfo TLabel", "BitBtnOK TBitBtn",
                                  "Memo1 TMemo", "BitBtnDonate TBitBtn"}));
}

// One window object is displayed twice, which shows that the choice between picture and
// description outlives closing.
TEST(AboutWindowTest, PictureAndDescriptionCoverEachOtherAcrossDisplays) {
    AboutFixture f;
    TFormAbout2& a = *f.about;
    whenShown([&] {
        EXPECT_TRUE(a.isVisible());
        EXPECT_FALSE(a.Memo1->isVisible());
        QTest::mouseClick(a.Image2, Qt::LeftButton);
        EXPECT_TRUE(a.Memo1->isVisible());
        EXPECT_EQ(a.Memo1->geometry(), a.Image2->geometry());
        EXPECT_EQ(a.focusWidget(), a.Memo1);
        QTest::keyClick(&a, Qt::Key_Escape); // Escape reaches OK
    });
    // Blocks until the queued check sends Escape; the result is 1.
    EXPECT_EQ(a.showModal(), 1);
    whenShown([&] {
        EXPECT_TRUE(a.Memo1->isVisible()); // still showing the description
        // The click goes to the viewport because a Qt scroll area gets its mouse events there and
        // not on the outer widget.
        QTest::mouseClick(a.Memo1->viewport(), Qt::LeftButton);
        EXPECT_FALSE(a.Memo1->isVisible());
        a.BitBtnOK->click();
    });
    a.showModal();
    EXPECT_FALSE(a.isVisible());
}

TEST(AboutWindowTest, OpensFromTheMainWindowCentredOnIt) {
    MainWindowFixture m;
    TFormAbout2 about(m.environment());
    m.form->setAboutWindow(&about);
    m.form->show();
    QApplication::setActiveWindow(m.form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m.form.get()));
    bool shown = false;
    whenShown([&] {
        shown = about.isVisible();
        const QRect main = m.form->frameGeometry();
        EXPECT_EQ(about.frameGeometry().center().x() / 10, main.center().x() / 10);
        EXPECT_EQ(about.windowModality(), Qt::ApplicationModal);
        QTest::keyClick(&about, Qt::Key_Return);
    });
    QTest::mouseClick(window_driver::button(m.form, "ButtonAbout"), Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(about.isVisible());
}

TEST(AboutWindowTest, LinksKeepTheirVisitedColour) {
    AboutFixture f;
    TFormAbout2& a = *f.about;
    a.ZanLbl1->click();
    a.ZanLblMail->click();
    // The fake records each request in order as "open" and the target, and no browser or mail
    // program is started.
    EXPECT_EQ(f.links.calls, (QStringList{"open quelbrix.example.org",
                                          "open mailto:quelbrix@example.org?subject=Quelbrix"}));
    // Hiding and showing again must not reset the colour that the click has set.
    a.show();
    a.hide();
    a.show();
    EXPECT_EQ(a.ZanLbl1->fontColor(), QColor(0x80, 0x00, 0x80));
}

TEST(DonationWindowTest, CopyCloseEscapeAndTheLink) {
    AboutFixture f;
    QClipboard* clipboard = QApplication::clipboard();
    const struct {
        const char* label;
        std::function<void(TFormDonate&)> act;
        const char* clipboardAfter;
    } cases[] = {
        {"copy", [](TFormDonate& d) { d.ButtonCopy->click(); },
         "https://quelbrix.example.org/donate"},
        {"close", [](TFormDonate& d) { d.ButtonClose->click(); }, "untouched"},
        {"escape and the link leave it open",
         [&](TFormDonate& d) {
             // Escape does not close this window, unlike the About window, so the case has to call
             // close() itself to end the modal display.
             QTest::keyClick(&d, Qt::Key_Escape);
             d.ZanLbl1->click();
             EXPECT_TRUE(d.isVisible());
             EXPECT_EQ(f.links.calls.last(),
                       QStringLiteral("open https://quelbrix.example.org/donate"));
             d.close();
         },
         "untouched"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A known text on the clipboard tells a case that copies from one that must leave it
        // alone.
        clipboard->setText(QStringLiteral("untouched"));
        // A QPointer becomes null when its object is deleted. It lives outside the check so that
        // it can still be asked after the display has ended.
        QPointer<TFormDonate> shown;
        whenShown([&] {
            // The button creates the donation window itself, so the test can reach it only as the
            // active modal widget.
            shown = qobject_cast<TFormDonate*>(QApplication::activeModalWidget());
            ASSERT_TRUE(shown && shown->isVisible());
            EXPECT_EQ(shown->windowTitle(),
                      QStringLiteral("Thank you for making a donation for Quelbrix!"));
            EXPECT_EQ(shown->Label1->text().left(30),
                      QStringLiteral("Quelbrix is free of charge. If"));
            c.act(*shown);
        });
        f.about->BitBtnDonate->click();
        EXPECT_EQ(clipboard->text(), QLatin1String(c.clipboardAfter));
        // A deleteLater() waits for an event loop, and none runs here after the click returns, so
        // the pending deletions are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull()); // released after its display
    }
}

} // namespace
