// SPDX-License-Identifier: MIT
#include "about/about_utils.h"

#include "widgets/components.h"
#include "widgets/form.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>

// Turns a program path into a display name and a rounded time stamp, refits labels and places
// windows. fileNameWithoutExt relies on the 1-based result of lastPos, where 0 means "not found".
// Both centring functions measure the window and the primary screen and leave the arithmetic to
// centeredPosition, which touches no widget.
qsizetype lastPos(const QString& sub, const QString& s) {
    if (s.size() < sub.size())
        return 0;
    for (qsizetype p = s.size() - sub.size(); p >= 0; --p)
        if (QStringView(s).mid(p, sub.size()) == sub)
            return p + 1;
    return 0;
}

QString fileNameWithoutExt(const QString& path) {
    qsizetype cut = -1;
    for (QChar separator : {QLatin1Char('\\'), QLatin1Char(':'), QLatin1Char('/')})
        cut = std::max(cut, path.lastIndexOf(separator));
    // Without a separator `cut` is still -1, so the copy starts at 0 and takes the whole text.
    QString name = path.mid(cut + 1);
    const qsizetype dot = lastPos(QStringLiteral("."), name);
    // For "a.b.exe" lastPos gives 4 and the first three characters, "a.b", remain.
    if (dot > 0)
        name.truncate(dot - 1);
    return name;
}

QDateTime getFileDate(const QString& path) {
    QDateTime time = QFileInfo(path).lastModified().toLocalTime();
    const QTime t = time.time();
    // An odd second drops to the even one below (45 becomes 44); milliseconds become 0.
    time.setTime(QTime(t.hour(), t.minute(), t.second() - t.second() % 2));
    return time;
}

void refitAutoSizeLabels(TForm* window) {
    for (QObject* component : window->components()) {
        auto* label = qobject_cast<TLabel*>(component);
        if (label && label->autoSize()) {
            label->setAutoSize(false);
            label->setAutoSize(true);
        }
    }
}

QPoint centeredPosition(const std::optional<QRect>& active, QSize size, QSize screen) {
    const QPoint onScreen((screen.width() - size.width()) / 2,
                          (screen.height() - size.height()) / 2);
    if (!active)
        return onScreen;
    int left = active->left() + active->width() / 2 - size.width() / 2;
    int top = active->top() + active->height() / 2 - size.height() / 2;
    // An active window at left 10, 200 wide, puts a 352 wide one at 10 + 100 - 176 = -66, so it
    // starts at 10 instead.
    if (left < 0)
        left = active->left();
    if (top < 0)
        top = active->top();
    // Tested after the pull-back, so the corrected position must fit too; overshooting on one axis
    // gives up both coordinates.
    if (left + size.width() > screen.width() || top + size.height() > screen.height())
        return onScreen;
    return {left, top};
}

namespace {
QSize primaryScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

void moveOuterTo(QWidget* window, QPoint topLeft) {
    window->move(topLeft); // move() places the frame's top-left corner
}
} // namespace

void centerOnActiveForm(QWidget* window) {
    const QWidget* active = QApplication::activeWindow();
    std::optional<QRect> activeFrame;
    // Centred on itself, the window would just stay where it is.
    if (active && active != window)
        activeFrame = active->frameGeometry();
    moveOuterTo(window,
                centeredPosition(activeFrame, window->frameGeometry().size(), primaryScreenSize()));
}

void centerOnScreen(QWidget* window) {
    moveOuterTo(window, centeredPosition(std::nullopt, window->frameGeometry().size(),
                                         primaryScreenSize()));
}
