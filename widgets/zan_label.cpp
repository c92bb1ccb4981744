// SPDX-License-Identifier: MIT
#include "widgets/zan_label.h"

#include "core/text_rules.h"
#include "resources/pictures.h"
#include "widgets/cursor_list.h"
#include "widgets/links.h"

#include <QMouseEvent>

namespace {
// Turns a click on a label into an opened link and recolours the text on success. A left-button
// release goes to click, which runs OnClick or else openURL; that passes the link to Links, and
// for mail links first asks findAssociatedExe which browser is registered. LastCaption lets
// setCaption tell whether URL still follows the text.
constexpr int BufferSize = 260; // the association lookup works in one buffer of this size

// Without a separator `cut` is -1, so the whole string is returned.
QString fileNamePart(const QString& path) {
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}
} // namespace

TZanLbl::TZanLbl(QWidget* parent, Links& links) : TLabel(parent), m_links(links) {
    setCursor(CursorList::cursor(HandCursorIndex));
    setFontColor(QColor(0x00, 0x00, 0xFF));
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    LastCaption = text();
}

// With caption and URL both "A", setting "B" moves URL to "B"; a URL of "C" stays. LastCaption is
// updated last because the test needs the previous caption.
void TZanLbl::setCaption(const QString& caption) {
    TLabel::setCaption(caption);
    if (caption != LastCaption) {
        const QString url = trimmedControls(URL);
        if (url.isEmpty() || url == trimmedControls(LastCaption))
            URL = caption;
    }
    LastCaption = caption;
    update();
}

QColor TZanLbl::fontColor() const {
    return palette().color(QPalette::WindowText);
}

void TZanLbl::setFontColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

void TZanLbl::click() {
    if (OnClick) {
        OnClick(this);
        return;
    }
    openURL(URL);
}

bool TZanLbl::openURL(const QString& link) {
    if (trimmedControls(link).isEmpty())
        return true;
    int result;
    if (link.left(7).compare(QLatin1String("MAILTO:"), Qt::CaseInsensitive) == 0) {
        const QString browser = findAssociatedExe(m_links, QStringLiteral(".htm"));
        // That browser takes a mail link on its command line; everything else goes to the desktop.
        if (fileNamePart(browser).compare(QLatin1String("NETSCAPE.EXE"), Qt::CaseInsensitive) == 0)
            result = m_links.startProgram(browser, link);
        else
            result = m_links.shellOpen(link);
    } else {
        result = m_links.shellOpen(link);
    }
    // A failed start keeps the current colour, so only links that opened look visited.
    if (result <= 32)
        return false;
    setFontColor(FontColorVisited);
    return true;
}

void TZanLbl::doMouseEnter() {
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TZanLbl::doMouseLeave() {
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TZanLbl::enterEvent(QEnterEvent* event) {
    TLabel::enterEvent(event);
    doMouseEnter();
}

void TZanLbl::leaveEvent(QEvent* event) {
    TLabel::leaveEvent(event);
    doMouseLeave();
}

void TZanLbl::mouseReleaseEvent(QMouseEvent* event) {
    TLabel::mouseReleaseEvent(event);
    // Dragging off the label before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}

QString findAssociatedExe(Links& links, const QString& extension) {
    QString buffer = extension;
    // The first answer is taken as it comes: without one the lookup goes on with the extension.
    if (const auto entry = links.queryAssociation(buffer))
        buffer = *entry;
    if (buffer.isEmpty() || buffer.size() >= BufferSize)
        return {};
    buffer += QStringLiteral("\\shell\\Open\\command");
    // The suffix adds 19 characters, so an entry name of up to 240 passes (240 + 19 = 259).
    if (buffer.size() >= BufferSize)
        return {};
    const auto command = links.queryAssociation(buffer);
    if (!command || command->size() >= BufferSize)
        return {};
    const QString upper = asciiUpper(*command);
    const qsizetype exe = upper.indexOf(QLatin1String(".EXE"));
    if (exe < 0)
        return {};
    QString program;
    // Cuts off the arguments: in "C:\B\APP.EXE %1" the match is at 8, so the first 12 characters
    // are looked up.
    if (links.findExecutable(upper.left(exe + 4), program) <= 32)
        return {};
    return asciiUpper(program);
}

void registerZanLabelCursor() {
    const QPixmap hand = handCursorPicture();
    // The hot spot is the picture's top left corner; a null picture registers nothing.
    if (!hand.isNull())
        CursorList::setCursor(HandCursorIndex, QCursor(hand, 0, 0));
}
