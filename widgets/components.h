// SPDX-License-Identifier: MIT
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <functional>

// Widgets named after the classes that caption and options files store: the class name comes
// from the meta-object, the kind from inherits(), so a subclass counts as its base kind.

class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent);
    /** Sets the caption; kinds of label that follow their caption hook in here. */
    virtual void setCaption(const QString& caption);
    /** With auto-size on, the label fits itself to its text and font on every caption change. */
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

private:
    bool m_autoSize = true;
};

class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent);
};

/** A push button with a small picture left of its caption. */
class TBitBtn : public TButton {
    Q_OBJECT
public:
    explicit TBitBtn(QWidget* parent);
};

class TCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TCheckBox(QWidget* parent);
};

class TRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit TRadioButton(QWidget* parent);
};

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent);
};

/** A drop-down list that cannot be typed into. */
class TComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent);
};

/** A table of text cells, a row per item. */
class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent);
};

/**
 * A plain-text editor: no line wrap, both scroll bars, Tab inserts a tab, the system fixed font.
 * Paste and drop insert plain text only and never touch the clipboard; copy puts the exact
 * plain text there. Shift+F10 and the Menu key open its context menu at the caret.
 */
class TRichEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget* parent);
    /** Room for a few lines and columns besides the scroll bars, so it is never squeezed shut. */
    QSize minimumSizeHint() const override;
    /** The editor's height when its text area shows `lines` lines with the horizontal bar. */
    int heightForLines(int lines) const;

signals:
    /** Text came in by a paste or a drop. */
    void pasted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
};

/** A picture; a click on it runs `OnClick`. */
class TImage : public QLabel {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent);
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

/** A multi-line text box; a click on its text runs `OnClick`. */
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent);
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent);
};

/** How far a long piece of work has got. */
class TProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TProgressBar(QWidget* parent);
};

/**
 * Pages with tabs. A page whose tab is hidden is never shown: whatever would make it current
 * (Ctrl+Tab, the tab bar's keys or wheel, a call) goes on to the next page with a tab.
 */
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent);

private:
    void skipHiddenPage(int index);
    int m_lastShown = -1;
};

/** A page of a page control; its caption is the text of its tab. */
class TTabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TTabSheet(TPageControl* pageControl);
    QString caption() const;
    void setCaption(const QString& caption);
    /** Shows or hides the page's tab; a hidden tab is never offered to the user. */
    void setTabVisible(bool visible);
    TPageControl* pageControl() const { return m_pageControl; }

private:
    TPageControl* m_pageControl;
};

/** The open-file question; remembers the file name chosen last. */
class TOpenDialog : public QObject {
    Q_OBJECT
public:
    explicit TOpenDialog(QObject* parent);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& name) { m_fileName = name; }

private:
    QString m_fileName;
};

class TSaveDialog : public QObject {
    Q_OBJECT
public:
    explicit TSaveDialog(QObject* parent);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& name) { m_fileName = name; }

private:
    QString m_fileName;
};

class TPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TPopupMenu(QWidget* parent);
};

/** The window's menu bar. */
class TMainMenu : public QMenuBar {
    Q_OBJECT
public:
    explicit TMainMenu(QWidget* parent);
};

/** An entry of a menu; its caption is the entry's text. An entry with a submenu opens it. */
class TMenuItem : public QAction {
    Q_OBJECT
public:
    explicit TMenuItem(QObject* parent);
};

/**
 * Whether the component shows a caption (label, button, check box, radio button, page, menu
 * entry, window).
 */
bool hasCaption(const QObject* component);
/** The component's caption as it holds it, "&" mnemonic markers included. */
QString captionOf(const QObject* component);
void setCaptionOf(QObject* component, const QString& caption);
