// SPDX-License-Identifier: MIT
#include "fake_dialogs.h"

#include <QApplication>
#include <QLayout>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using namespace window_driver;

namespace {

// Measures the main window's three pages, once with its own captions and once with the German
// ones, for cut or overlapping controls and for the Tab order. Both tests collect the controls of
// the front page and compare them in window coordinates, so controls with different parents can be
// set against each other. The expected Tab order is derived from those positions and compared by
// name with the order that real key presses give. Positions are only read after settle, since a
// new size or page leaves layouts pending.
std::string nameOf(const QWidget* w) {
    return (w ? w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                          : w->objectName()
              : QStringLiteral("(none)"))
        .toStdString();
}

/** Waits until the window's size and layouts have settled. */
void settle(QWidget& w) {
    // Handling one layout request can post another for a nested layout, so a single pass may not
    // be enough. The fixed count ends the wait in any case. The widget must have a layout of its
    // own.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        w.layout()->activate();
    }
}

// `window` must be an ancestor of `widget`, as mapTo requires, or the widget itself.
QRect rectInWindow(const QWidget* widget, const QWidget* window) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

/** The controls the user sees on the current page: no containers, only what shows itself. */
QList<QWidget*> visibleControls(TForm1& w) {
    QList<QWidget*> out;
    for (QObject* c : w.components()) {
        auto* widget = qobject_cast<QWidget*>(c);
        // Components that are not widgets fail the cast. Controls on the pages behind are not
        // visible to the window and drop out too. Containers are skipped because they always
        // overlap their own children.
        if (!widget || !widget->isVisibleTo(&w) || qobject_cast<TPanel*>(widget) ||
            qobject_cast<TTabSheet*>(widget) || qobject_cast<TPageControl*>(widget))
            continue;
        out << widget;
    }
    return out;
}

const char* const GermanCaptions = QUELBRIX_SOURCE_DIR "/translations/Quelbrix.de";

TEST(WindowLayoutTest, AtItsMinimumSizeNoControlIsCutOrOverlapsAnother) {
    // A null entry keeps the window's own captions. The cast gives both entries one type, without
    // which the braced list could not be deduced.
    for (const char* captions : {static_cast<const char*>(nullptr), GermanCaptions}) {
        SCOPED_TRACE(captions ? "German captions" : "own captions");
        MainWindowFixture f;
        TForm1& w = *f.form;
        if (captions)
            w.loadCaptions(QString::fromUtf8(captions));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        settle(w);
        // The first start shows everything with room to spare.
        EXPECT_TRUE(w.size().expandedTo(w.minimumSize()) == w.size())
            << w.minimumSize().width() << "x" << w.minimumSize().height();
        // The hint about a spreadsheet file takes its room too.
        w.selectCsvFile(f.dir.write(QStringLiteral("sheet.csv"), "a,b\r\n\"x, y\",2\r\n"));
        // The quoted field "x, y" in the file brings up the hint with this button. Were it hidden,
        // the minimum size below would be measured without it.
        ASSERT_TRUE(button(w, "ButtonUseCsvLook")->isVisible());
        EXPECT_LE(w.minimumWidth(), 800);
        // The request is below the minimum, so Qt holds the window at its minimum size, the
        // tightest one a user can reach.
        w.resize(400, 250);
        settle(w);
        EXPECT_EQ(w.size(), w.minimumSize());
        EXPECT_GT(w.minimumWidth(), 400);
        for (TTabSheet* page : {tabSheet(w, "TabSheetCSV"), tabSheet(w, "TabSheetTemplate"),
                                tabSheet(w, "TabSheetGenerateCode")}) {
            pageControl(w, "PageControl1")->setCurrentWidget(page);
            settle(w);
            const QList<QWidget*> controls = visibleControls(w);
            // An almost empty list would let the loops below pass without checking anything.
            ASSERT_GT(controls.size(), 5);
            for (qsizetype i = 0; i < controls.size(); ++i) {
                const QWidget* c = controls[i];
                SCOPED_TRACE(nameOf(c));
                const QRect r = rectInWindow(c, &w);
                EXPECT_GE(c->width(), c->minimumSizeHint().width());
                EXPECT_GE(c->height(), c->minimumSizeHint().height());
                // A parent clips its children, so the control has to lie inside each ancestor up
                // to the window.
                for (const QWidget* p = c->parentWidget(); p != &w; p = p->parentWidget())
                    EXPECT_TRUE(rectInWindow(p, &w).contains(r)) << "outside " << nameOf(p);
                // Starting at i + 1 compares each pair once. Controls that merely touch pass: one
                // ending at x = 99 does not intersect one starting at 100.
                for (qsizetype j = i + 1; j < controls.size(); ++j)
                    EXPECT_FALSE(r.intersects(rectInWindow(controls[j], &w)))
                        << "overlaps " << nameOf(controls[j]);
            }
        }
    }
}

/** The focusable controls of the current page sorted as they are read: by line, then left to right.
 */
QList<QWidget*> readingOrder(TForm1& w) {
    // visibleControls leaves the page control out, so its tab bar, where the walk starts, is added
    // by hand.
    QList<QWidget*> controls{pageControl(w, "PageControl1")->tabBar()};
    for (QWidget* c : visibleControls(w))
        if (c->isEnabled() && (c->focusPolicy() & Qt::TabFocus))
            controls << c;
    // Middles are compared, not top edges, so that a tall button and a low label on one line count
    // as level.
    const auto top = [&w](const QWidget* c) { return rectInWindow(c, &w).center().y(); };
    std::stable_sort(controls.begin(), controls.end(),
                     [&](QWidget* a, QWidget* b) { return top(a) < top(b); });
    // Controls whose middles lie within a few pixels stand on one line.
    for (qsizetype start = 0; start < controls.size();) {
        qsizetype end = start + 1;
        // Distances are taken from the first control of the line, so small steps cannot add up:
        // middles at 100, 104, 106 and 107 give one line of three, and 107 starts the next.
        while (end < controls.size() && top(controls[end]) - top(controls[start]) <= 6)
            ++end;
        std::stable_sort(controls.begin() + start, controls.begin() + end,
                         [&](QWidget* a, QWidget* b) {
                             return rectInWindow(a, &w).x() < rectInWindow(b, &w).x();
                         });
        start = end;
    }
    return controls;
}

/** Presses Tab from the tab bar on until an editor that takes it as text, or the tab bar. */
QList<QWidget*> walk(TForm1& w, Qt::KeyboardModifiers modifiers) {
    QWidget* tabBar = pageControl(w, "PageControl1")->tabBar();
    tabBar->setFocus();
    QList<QWidget*> seen{QApplication::focusWidget()};
    // The limit ends the walk if the focus never returns to the tab bar.
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        QWidget* now = QApplication::focusWidget();
        if (now == tabBar)
            break;
        seen << now;
        // An editable editor takes Tab as text, so the focus would not leave it. It is recorded as
        // the last stop, while a read-only one is passed through.
        if (auto* editor = qobject_cast<TRichEdit*>(now); editor && !editor->isReadOnly())
            break;
    }
    return seen;
}

TEST(WindowLayoutTest, TabFollowsTheReadingOrderOnEveryPage) {
    for (const char* captions : {static_cast<const char*>(nullptr), GermanCaptions}) {
        SCOPED_TRACE(captions ? "German captions" : "own captions");
        MainWindowFixture f;
        TForm1& w = *f.form;
        if (captions)
            w.loadCaptions(QString::fromUtf8(captions));
        w.show();
        QApplication::setActiveWindow(&w);
        // Key focus only moves within an active window, and walk reads the application's focus
        // widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        for (TTabSheet* page : {tabSheet(w, "TabSheetCSV"), tabSheet(w, "TabSheetTemplate"),
                                tabSheet(w, "TabSheetGenerateCode")}) {
            SCOPED_TRACE(nameOf(page));
            pageControl(w, "PageControl1")->setCurrentWidget(page);
            settle(w);
            // Forward up to the page's editor, backward from the tab bar round to it.
            QList<QWidget*> pressed = walk(w, Qt::NoModifier);
            QList<QWidget*> backward = walk(w, Qt::ShiftModifier);
            ASSERT_TRUE(qobject_cast<TRichEdit*>(backward.last()));
            // The forward walk already ends with the editor.
            backward.removeLast();
            // Taking from the back reverses the second walk, and its first entry, the tab bar,
            // stays behind. Forward [bar, A, E] and backward [bar, C, B, E] give [bar, A, E, B,
            // C].
            while (backward.size() > 1)
                pressed << backward.takeLast();
            const QList<QWidget*> expected = readingOrder(w);
            // Names are compared in place of pointers so that a failure prints both orders
            // readably.
            std::vector<std::string> got, want;
            for (QWidget* c : pressed)
                got.push_back(nameOf(c));
            for (QWidget* c : expected)
                want.push_back(nameOf(c));
            EXPECT_EQ(got, want);
        }
    }
}

} // namespace
