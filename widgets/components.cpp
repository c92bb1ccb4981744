// SPDX-License-Identifier: MIT
#include "widgets/components.h"

#include "widgets/form.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextDocumentFragment>

// Gives Qt's widgets, menus and actions the behaviour that windows need from their components:
// labels that resize, an editor that exchanges plain text, pictures and memos that report clicks,
// and pages that pass over hidden tabs. Several constructors only hand the parent on. A page and
// its page control work together, the page adding itself as a tab and keeping its caption there.
// The free functions at the end reach the caption of any component by testing its run-time type,
// and hasCaption decides for the other two which kinds qualify.
TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    // Captions are text, never markup: a translated "<" must show as itself.
    setTextFormat(Qt::PlainText);
}

// The resize happens here and not in QLabel::setText, so a caption set through setText directly
// leaves the label at its old size.
void TLabel::setCaption(const QString& caption) {
    setText(caption);
    if (m_autoSize)
        adjustSize();
}

// Switching it on fits the label at once; switching it off keeps the size it has.
void TLabel::setAutoSize(bool on) {
    m_autoSize = on;
    if (on)
        adjustSize();
}

TButton::TButton(QWidget* parent) : QPushButton(parent) {}

TBitBtn::TBitBtn(QWidget* parent) : TButton(parent) {}

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent) {}

TRadioButton::TRadioButton(QWidget* parent) : QRadioButton(parent) {}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
}

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent) {}

TRichEdit::TRichEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(false);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

// Room for 12 columns and 3 lines. With an x 8 pixels wide, lines of 16, scroll bars of 14 and a
// frame of 1, that is 96 + 14 + 2 = 112 by 48 + 14 + 2 = 64.
QSize TRichEdit::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    const int frame = 2 * frameWidth();
    return {metrics.horizontalAdvance(QLatin1Char('x')) * 12 +
                verticalScrollBar()->sizeHint().width() + frame,
            metrics.lineSpacing() * 3 + horizontalScrollBar()->sizeHint().height() + frame};
}

int TRichEdit::heightForLines(int lines) const {
    const QFontMetrics metrics(font());
    // The document margin and the frame each count twice, for top and bottom: a margin of 4 and a
    // frame of 1 give 8 + 2 = 10.
    const int margins = int(2 * document()->documentMargin()) + 2 * frameWidth();
    return metrics.lineSpacing() * lines + margins + horizontalScrollBar()->sizeHint().height();
}

void TRichEdit::keyPressEvent(QKeyEvent* event) {
    // The modifiers must be exactly Shift, so Ctrl+Shift+F10 still goes to the base class.
    const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (shiftF10 || event->key() == Qt::Key_Menu) {
        // The keyboard's way to the context menu: it opens at the caret, as a right click would.
        const QPoint caret = cursorRect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, caret, viewport()->mapToGlobal(caret),
                               event->modifiers());
        // cursorRect() is in viewport coordinates, so the event goes to the viewport. sendEvent
        // delivers it before returning, which lets it live on the stack.
        QCoreApplication::sendEvent(viewport(), &menu);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// HTML without a text version is accepted too, because insertFromMimeData can reduce it to text.
bool TRichEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText() || source->hasHtml();
}

void TRichEdit::insertFromMimeData(const QMimeData* source) {
    // Only the plain text goes in: no formatting, pictures or markup from other programs.
    QString text = source->hasText()
                       ? source->text()
                       : QTextDocumentFragment::fromHtml(source->html()).toPlainText();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Replaces the selection, if there is one, as typing would.
    textCursor().insertText(text);
    ensureCursorVisible();
    // Emitted last, so a receiver that reads the editor finds the new text in it.
    emit pasted();
}

QMimeData* TRichEdit::createMimeDataFromSelection() const {
    // The selection's characters exactly (a no-break space stays one), as plain text only.
    QString text = textCursor().selectedText();
    // Qt separates the lines of a selection with U+2029, which other programs may not take for a
    // line break.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    auto* data = new QMimeData;
    data->setText(text);
    // The caller takes ownership of the returned object.
    return data;
}

TImage::TImage(QWidget* parent) : QLabel(parent) {}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // OnClick may be unset, and calling an empty std::function would throw.
    if (event->button() == Qt::LeftButton && OnClick)
        OnClick();
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && OnClick)
        OnClick();
}

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
}

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent) {}

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
    // Connected before there are pages, so m_lastShown follows the current page from the first one
    // added.
    connect(this, &QTabWidget::currentChanged, this, &TPageControl::skipHiddenPage);
}

void TPageControl::skipHiddenPage(int index) {
    if (index < 0 || isTabVisible(index)) {
        // Remembers the page as the starting point for the next move; -1 means that no page is
        // current.
        m_lastShown = index;
        return;
    }
    // On in the direction the user was going, round the ends as Ctrl+Tab goes.
    const int step = index > m_lastShown ? 1 : -1;
    for (int i = 1; i < count(); ++i) {
        // Adding count() keeps the sum positive when stepping back. With four pages and page 1
        // hidden, going from 0 to 1 gives (1 + 1 + 4) % 4 = 2, and going from 2 to 1 gives (1 - 1
        // + 4) % 4 = 0.
        const int candidate = (index + step * i + count()) % count();
        if (isTabVisible(candidate) && isTabEnabled(candidate)) {
            // This emits currentChanged again, and the nested call records the visible page in
            // m_lastShown.
            setCurrentIndex(candidate);
            return;
        }
    }
}

// The page control is kept in a member because addTab moves the page under the control's inner
// stack, so parentWidget() no longer gives it. The tab has no text until setCaption.
TTabSheet::TTabSheet(TPageControl* pageControl) : QWidget(pageControl), m_pageControl(pageControl) {
    pageControl->addTab(this, QString());
}

QString TTabSheet::caption() const {
    // The index is looked up on each call, since it shifts when tabs are inserted, moved or
    // removed.
    return m_pageControl->tabText(m_pageControl->indexOf(this));
}

void TTabSheet::setCaption(const QString& caption) {
    m_pageControl->setTabText(m_pageControl->indexOf(this), caption);
}

void TTabSheet::setTabVisible(bool visible) {
    const int index = m_pageControl->indexOf(this);
    m_pageControl->setTabVisible(index, visible);
    // Ctrl+Tab passes over disabled tabs only, hidden or not.
    m_pageControl->setTabEnabled(index, visible);
}

TOpenDialog::TOpenDialog(QObject* parent) : QObject(parent) {}

TSaveDialog::TSaveDialog(QObject* parent) : QObject(parent) {}

TPopupMenu::TPopupMenu(QWidget* parent) : QMenu(parent) {}

TMainMenu::TMainMenu(QWidget* parent) : QMenuBar(parent) {}

TMenuItem::TMenuItem(QObject* parent) : QAction(parent) {}

bool hasCaption(const QObject* component) {
    // A picture is a QLabel underneath, but a caption would replace the picture.
    if (qobject_cast<const TImage*>(component))
        return false;
    // QAbstractButton covers push buttons, check boxes and radio buttons alike. A null component
    // fails each cast and so has no caption.
    if (qobject_cast<const QLabel*>(component) || qobject_cast<const QAbstractButton*>(component) ||
        qobject_cast<const TTabSheet*>(component) || qobject_cast<const TMenuItem*>(component))
        return true;
    return qobject_cast<const TForm*>(component) != nullptr;
}

QString captionOf(const QObject* component) {
    // Keeps pictures out before the QLabel test below, which they would pass.
    if (!hasCaption(component))
        return {};
    if (const auto* label = qobject_cast<const QLabel*>(component))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(component))
        return button->text();
    if (const auto* sheet = qobject_cast<const TTabSheet*>(component))
        return sheet->caption();
    if (const auto* item = qobject_cast<const TMenuItem*>(component))
        return item->text();
    if (const auto* form = qobject_cast<const TForm*>(component))
        return form->caption();
    // Reached only if a kind is added to hasCaption without a branch here.
    return {};
}

void setCaptionOf(QObject* component, const QString& caption) {
    if (!hasCaption(component))
        return;
    // TLabel has to come before QLabel: its virtual setCaption also resizes the label, while the
    // QLabel branch sets the text alone.
    if (auto* tlabel = qobject_cast<TLabel*>(component))
        tlabel->setCaption(caption);
    else if (auto* label = qobject_cast<QLabel*>(component))
        label->setText(caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(component))
        button->setText(caption);
    else if (auto* sheet = qobject_cast<TTabSheet*>(component))
        sheet->setCaption(caption);
    else if (auto* item = qobject_cast<TMenuItem*>(component))
        item->setText(caption);
    else if (auto* form = qobject_cast<TForm*>(component))
        form->setCaption(caption);
}
