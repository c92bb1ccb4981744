// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QPoint>
#include <optional>

class OptionsFile;
class QRect;
class QWidget;
class TPageControl;
class TemplatePage;

/**
 * The main window's size, position, page and the template's split with the preview, as the
 * options file keeps them, and the window's place at its first show.
 */
class WindowPlace {
public:
    /** `pages` are the pages a kept page name may choose, in `pageControl`. */
    WindowPlace(QWidget& window, TPageControl* pageControl, TemplatePage& templatePage,
                QList<QWidget*> pages);

    void restore(const OptionsFile& options);
    void save(OptionsFile& options) const;
    /** At the first show: back where it was, or a first size that fits the screen, centred. */
    void placeOnFirstShow();
    /** Once the template page has been on screen, its splitter's sizes are the real ones. */
    void noteTemplateSplitShown();

private:
    void fitFirstSize(const QRect& available);

    QWidget& m_window;
    TPageControl* m_pageControl;
    TemplatePage& m_template;
    QList<QWidget*> m_pages;
    bool m_shown = false;
    bool m_placeRestored = false;
    std::optional<QPoint> m_restoredPos;
    // The template editor's and the preview's heights as given, and whether the page has shown.
    QList<int> m_templateSplit;
    bool m_templateSplitShown = false;
};
