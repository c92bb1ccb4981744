// SPDX-License-Identifier: MIT
#pragma once

#include "widgets/components.h"

#include <QColor>
#include <functional>

class Links;

/**
 * A label that shows a link: blue, underlined, under a pointing hand. A click opens `URL`
 * (mail links too) and, when that worked, the text takes the visited colour for good. `URL`
 * follows the caption while it is blank or equal to the previous caption.
 */
class TZanLbl : public TLabel {
    Q_OBJECT
public:
    using Handler = std::function<void(TZanLbl*)>;

    TZanLbl(QWidget* parent, Links& links);

    QString URL;
    QColor FontColorVisited{0x80, 0x00, 0x80};
    Handler OnMouseEnter;
    Handler OnMouseLeave;
    /** When set, a click runs only this. */
    Handler OnClick;

    void setCaption(const QString& caption) override;
    const QString& lastCaption() const { return LastCaption; }
    QColor fontColor() const;

    /** What a click does. */
    void click();
    /** Opens `link`; true when it opened, or when the link is blank. */
    bool openURL(const QString& link);

protected:
    virtual void doMouseEnter();
    virtual void doMouseLeave();
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setFontColor(const QColor& color);

    Links& m_links;
    QString LastCaption;
};

/**
 * The full path of the program that opens files of `extension` (e.g. ".htm"), upper-cased, or
 * empty. Looks up the extension's entry, that entry's open command, the ".EXE" in it.
 */
QString findAssociatedExe(Links& links, const QString& extension);

/** Registers the pointing-hand cursor of link labels; once, at start, before any window. */
void registerZanLabelCursor();
