// SPDX-License-Identifier: MIT
#include "app/fake_links.h"
#include "qstring_printer.h"
#include "widgets/cursor_list.h"
#include "widgets/zan_label.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Exercises the link label against a recording FakeLinks, so no browser or mail program starts.
// The tests cover how a caption change carries over to the link, how opening a link picks between
// the desktop opener and a program started directly, and how the mouse and the stored cursor
// behave. The two colours are those of a link not yet opened and of one opened successfully; the
// fake's `calls` list shows which requests were made and in what order.
const QColor Blue(0, 0, 255);
const QColor Purple(0x80, 0x00, 0x80);

TEST(ZanLabelTest, UrlFollowsTheCaption) {
    FakeLinks links;
    TZanLbl label(nullptr, links);
    label.setCaption(QStringLiteral("abc"));
    EXPECT_EQ(label.URL, QStringLiteral("abc"));
    label.setCaption(QStringLiteral("xyz"));
    EXPECT_EQ(label.URL, QStringLiteral("xyz"));

    label.URL = QStringLiteral(" xyz\t"); // blanks around it: still the caption
    label.setCaption(QStringLiteral("new"));
    EXPECT_EQ(label.URL, QStringLiteral("new"));

    label.URL = QStringLiteral("NEW"); // case matters
    label.setCaption(QStringLiteral("other"));
    EXPECT_EQ(label.URL, QStringLiteral("NEW"));

    // A link that differs from the caption counts as set by hand: only the caption changes, and
    // lastCaption() shows that it was still taken.
    label.URL = QStringLiteral("mailto:me@example.org");
    label.setCaption(QStringLiteral("Write to me"));
    EXPECT_EQ(label.URL, QStringLiteral("mailto:me@example.org"));
    EXPECT_EQ(label.lastCaption(), QStringLiteral("Write to me"));

    // A blank link together with a caption equal to the last one leaves the link blank, so the
    // caption does not flow into it.
    label.URL = QStringLiteral("   ");
    label.setCaption(QStringLiteral("Write to me")); // unchanged caption: nothing moves
    EXPECT_EQ(label.URL, QStringLiteral("   "));
    EXPECT_STREQ(label.metaObject()->className(), "TZanLbl");
    EXPECT_TRUE(label.inherits("TLabel"));
    EXPECT_TRUE(label.font().underline());
    EXPECT_EQ(label.fontColor(), Blue);
}

TEST(ZanLabelTest, OpenUrl) {
    // The numbers follow the ShellExecute rule that a result above 32 means success, so 32 and 33
    // test both sides of the limit. `visited` follows success, except for the blank link: it
    // succeeds without a call and the colour stays blue.
    const struct {
        const char* label;
        const char* link;
        int result;
        bool ok;
        QStringList calls;
        bool visited;
    } cases[] = {
        {"blank link", " \t ", 42, true, {}, false},
        {"web link", "quelbrix.example.org", 42, true, {"open quelbrix.example.org"}, true},
        {"mail link, small letters", "mailto:x", 42, true, {"open mailto:x"}, true},
        {"mail link, mixed case", "MailTo:x", 42, true, {"open MailTo:x"}, true},
        {"leading blank: no mail link", " mailto:x", 42, true, {"open  mailto:x"}, true},
        {"shorter than seven", "mail:", 42, true, {"open mail:"}, true},
        {"exactly 32 fails", "example.org", 32, false, {"open example.org"}, false},
        {"33 succeeds", "example.org", 33, true, {"open example.org"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeLinks links;
        links.openResult = c.result;
        TZanLbl label(nullptr, links);
        EXPECT_EQ(label.openURL(QString::fromUtf8(c.link)), c.ok);
        EXPECT_EQ(links.calls, c.calls);
        EXPECT_EQ(label.fontColor(), c.visited ? Purple : Blue);
    }
}

TEST(ZanLabelTest, MailGoesOnTheCommandLineOfThatOneBrowser) {
    FakeLinks links;
    // The lookup takes two steps: the extension gives a class name, and that name plus the command
    // suffix gives the command line. From it the search text is upper-cased and cut after .EXE, so
    // the opening quote stays and the -h part goes.
    links.associations[QStringLiteral(".htm")] = QStringLiteral("NetscapeMarkup");
    links.associations[QStringLiteral("NetscapeMarkup\\shell\\Open\\command")] =
        QStringLiteral("\"c:\\progra~1\\netscape\\netscape.exe\" -h \"%1\"");
    links.executable = QStringLiteral("c:\\Progra~1\\Netscape\\Netscape.exe");
    TZanLbl label(nullptr, links);
    EXPECT_TRUE(label.openURL(QStringLiteral("mailto:a b;rm -rf ~")));
    // The path upper-cased and unquoted; the link goes as one argument, never through a shell.
    EXPECT_EQ(links.calls,
              (QStringList{"find \"C:\\PROGRA~1\\NETSCAPE\\NETSCAPE.EXE",
                           "start C:\\PROGRA~1\\NETSCAPE\\NETSCAPE.EXE | mailto:a b;rm -rf ~"}));
    // A web link goes straight to the opener: the list holds no find entry although the same
    // browser is still associated.
    links.calls.clear();
    EXPECT_TRUE(label.openURL(QStringLiteral("https://example.org")));
    EXPECT_EQ(links.calls, QStringList{"open https://example.org"});

    // With another program found, mail falls back to the opener too. Only the last call is
    // compared, because the search for the program may be recorded before it.
    links.executable = QStringLiteral("/usr/bin/firefox.exe");
    links.calls.clear();
    EXPECT_TRUE(label.openURL(QStringLiteral("MAILTO:x")));
    EXPECT_EQ(links.calls.last(), QStringLiteral("open MAILTO:x"));
}

TEST(ZanLabelTest, FindAssociatedExeFailuresGiveNothing) {
    const QString command = QStringLiteral("htmlfile\\shell\\Open\\command");
    const struct {
        const char* label;
        QMap<QString, QString> associations;
        int findResult;
        const char* expected;
    } cases[] = {
        {"no association: the extension itself is looked up", {}, 42, ""},
        {"no command", {{".htm", "htmlfile"}}, 42, ""},
        {"no .EXE in the command", {{".htm", "htmlfile"}, {command, "firefox %u"}}, 42, ""},
        {"program not found", {{".htm", "htmlfile"}, {command, "browser.exe %1"}}, 32, ""},
        {"found",
         {{".htm", "htmlfile"}, {command, "c:\\b\\browser.exe %1"}},
         33,
         "C:\\WEB\\BROWSER.EXE"},
        {"too long for the buffer", {{".htm", QString(250, QLatin1Char('h'))}}, 42, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeLinks links;
        links.associations = c.associations;
        links.findResult = c.findResult;
        // The found case shows that the result is the finder's path upper-cased, not the path in
        // the command: c:\b\browser.exe is searched for, C:\WEB\BROWSER.EXE comes back.
        links.executable = QStringLiteral("c:\\web\\browser.exe");
        EXPECT_EQ(findAssociatedExe(links, QStringLiteral(".htm")), QLatin1String(c.expected));
    }
}

TEST(ZanLabelTest, ClickRunsOnClickAloneOrOpensTheLink) {
    FakeLinks links;
    TZanLbl label(nullptr, links);
    label.setCaption(QStringLiteral("example.org"));
    label.resize(100, 20);
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(links.calls, QStringList{"open example.org"});
    int clicks = 0;
    // Counts only when the label passes itself as sender. With a handler set, the click no longer
    // opens the link, so the call count stays at one.
    label.OnClick = [&](TZanLbl* sender) { clicks += sender == &label; };
    QTest::mouseClick(&label, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(links.calls.size(), 1);

    int entered = 0, left = 0;
    label.OnMouseEnter = [&](TZanLbl*) { ++entered; };
    label.OnMouseLeave = [&](TZanLbl*) { ++left; };
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&label, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1);
}

TEST(ZanLabelTest, PointingHandInSlot11) {
    FakeLinks links;
    EXPECT_EQ(CursorList::cursor(5).shape(),
              Qt::ArrowCursor); // nothing stored: the default pointer
    // Registration fills the slot, so the hand can be read from it only afterwards.
    registerZanLabelCursor();
    const QCursor hand = CursorList::cursor(HandCursorIndex);
    EXPECT_EQ(hand.shape(), Qt::BitmapCursor);
    EXPECT_EQ(hand.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(hand.hotSpot(), QPoint(0, 0));
    TZanLbl label(nullptr, links);
    EXPECT_EQ(label.cursor().shape(), Qt::BitmapCursor);
}

} // namespace
