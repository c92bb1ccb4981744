// SPDX-License-Identifier: MIT
#include "app/window_place.h"

#include "app/template_page.h"
#include "core/options_file.h"
#include "widgets/components.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <algorithm>
#include <utility>

namespace {

const QString LeftKey = QStringLiteral("Left");
const QString TopKey = QStringLiteral("Top");
const QString WidthKey = QStringLiteral("Width");
const QString HeightKey = QStringLiteral("Height");
const QString MaximizedKey = QStringLiteral("Maximized");
const QString PageKey = QStringLiteral("Page");
const QString TemplateHeightKey = QStringLiteral("TemplateHeight");
const QString PreviewHeightKey = QStringLiteral("PreviewHeight");

/** The lines the template editor shows at a first start, where the screen has room. */
constexpr int FirstStartTemplateLines = 15;
constexpr int FirstStartPreviewLines = 5;
/** Room left for the window manager's title bar and borders before the window is mapped. */
constexpr int FrameAllowance = 40;

/** Whether enough of `frame` lies on a screen to take hold of the window there. */
bool reachable(const QRect& frame) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(frame);
        if (common.width() >= 100 && common.height() >= 50)
            return true;
    }
    return false;
}

} // namespace

WindowPlace::WindowPlace(QWidget& window, TPageControl* pageControl, TemplatePage& templatePage,
                         QList<QWidget*> pages)
    : m_window(window), m_pageControl(pageControl), m_template(templatePage),
      m_pages(std::move(pages)) {}

void WindowPlace::restore(const OptionsFile& options) {
    const auto width = options.windowNumber(WidthKey);
    const auto height = options.windowNumber(HeightKey);
    if (width && height && *width > 0 && *height > 0) {
        QSize size(*width, *height);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableGeometry().size());
        m_window.resize(size);
        m_placeRestored = true;
        const auto left = options.windowNumber(LeftKey);
        const auto top = options.windowNumber(TopKey);
        if (left && top)
            m_restoredPos = QPoint(*left, *top);
    }
    if (options.windowNumber(MaximizedKey).value_or(0) != 0)
        m_window.setWindowState(m_window.windowState() | Qt::WindowMaximized);
    if (const auto page = options.windowValue(PageKey)) {
        for (QWidget* sheet : std::as_const(m_pages))
            if (sheet->objectName().compare(*page, Qt::CaseInsensitive) == 0)
                m_pageControl->setCurrentWidget(sheet);
    }
    const auto templateHeight = options.windowNumber(TemplateHeightKey);
    const auto previewHeight = options.windowNumber(PreviewHeightKey);
    if (templateHeight && previewHeight && *templateHeight > 0 && *previewHeight > 0) {
        m_templateSplit = {*templateHeight, *previewHeight};
        m_template.splitter()->setSizes(m_templateSplit);
    }
}

void WindowPlace::noteTemplateSplitShown() {
    if (m_pageControl->currentWidget() == m_template.page() && m_window.isVisible())
        m_templateSplitShown = true;
}

void WindowPlace::save(OptionsFile& options) const {
    // A window never shown has no place of its own to keep.
    if (!m_shown)
        return;
    const bool maximized = m_window.isMaximized();
    QRect normal = maximized ? m_window.normalGeometry() : m_window.geometry();
    // The position is the frame's, as a move puts it back.
    const QPoint framePos =
        maximized ? normal.topLeft() - (m_window.geometry().topLeft() - m_window.pos())
                  : m_window.pos();
    options.setWindowValue(LeftKey, QString::number(framePos.x()));
    options.setWindowValue(TopKey, QString::number(framePos.y()));
    options.setWindowValue(WidthKey, QString::number(normal.width()));
    options.setWindowValue(HeightKey, QString::number(normal.height()));
    options.setWindowValue(MaximizedKey, maximized ? QStringLiteral("1") : QStringLiteral("0"));
    options.setWindowValue(PageKey, m_pageControl->currentWidget()->objectName());
    // Until its page has been shown the splitter has no sizes of its own, only those it was given.
    const QList<int> sizes =
        m_templateSplitShown ? m_template.splitter()->sizes() : m_templateSplit;
    // A hidden preview has no height: the one it had comes back with it.
    if (sizes.size() == 2 && sizes[0] > 0 && sizes[1] > 0) {
        options.setWindowValue(TemplateHeightKey, QString::number(sizes[0]));
        options.setWindowValue(PreviewHeightKey, QString::number(sizes[1]));
    }
}

void WindowPlace::placeOnFirstShow() {
    m_shown = true;
    const QScreen* screen = m_window.screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    if (m_placeRestored) {
        // A size kept on a larger screen shrinks to this one, frame included.
        const QSize frameExtra = m_window.frameGeometry().size() - m_window.size();
        const QSize fit = m_window.size()
                              .boundedTo(available.size() - frameExtra)
                              .expandedTo(m_window.minimumSize());
        if (fit != m_window.size() && !m_window.isMaximized())
            m_window.resize(fit);
        if (m_restoredPos && reachable(QRect(*m_restoredPos, m_window.frameGeometry().size()))) {
            m_window.move(*m_restoredPos);
            return;
        }
    } else {
        fitFirstSize(available);
    }
    QRect frame = m_window.frameGeometry();
    frame.moveCenter(available.center());
    // The title bar stays on the screen, also for a window taller than it.
    frame.moveTop(std::max(frame.top(), available.top()));
    m_window.move(frame.topLeft());
}

void WindowPlace::fitFirstSize(const QRect& available) {
    // The template page decides the height: its editor shows enough lines to write in, with the
    // preview's few lines below. Every page has the height of the one shown now.
    const int pageHeight = m_pageControl->currentWidget()->height();
    const int editor = m_template.editorHeight(FirstStartTemplateLines);
    const int preview = m_template.previewHeight(FirstStartPreviewLines);
    const int above = m_template.aboveEditor();
    const int around = m_window.height() - pageHeight; // tab bar and bottom strip
    const int frameExtra =
        std::max(m_window.frameGeometry().height() - m_window.height(), FrameAllowance);
    const int least = m_window.minimumSizeHint().height();
    const int h = std::clamp(around + above + editor + preview, least,
                             std::max(available.height() - frameExtra, least));
    const int w = std::min(m_window.width(),
                           std::max(available.width() - 16, m_window.minimumSizeHint().width()));
    m_window.resize(w, h);
    if (preview > 0) {
        // On a small screen the editor comes first; the preview keeps its few smallest lines.
        const int both = std::max(0, h - around - above);
        const int previewLeast = m_template.previewLeast();
        const int editorShare = std::max(0, std::min(editor, both - previewLeast));
        m_templateSplit = {editorShare, both - editorShare};
        m_template.splitter()->setSizes(m_templateSplit);
    }
}
