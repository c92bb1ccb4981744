// SPDX-License-Identifier: MIT
#include "about/about_window.h"

#include "about/about_utils.h"
#include "about/donate_window.h"
#include "core/version.h"
#include "resources/pictures.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>

// Builds the About dialog and handles its clicks and keys. The constructor creates the child
// widgets at fixed positions, connects their handlers and then calls formCreate, which fills in
// the texts that depend on the program file. When the program shows the window, showEvent has
// formShow place it first. The picture and its description share one corner of the dialog: a click
// on the picture brings up the text, a click on the text hides it again.
const QString AuthorMailAddress = QStringLiteral("quelbrix@example.org");

namespace {
const QString AuthorName = QStringLiteral("The Quelbrix authors");
const QString HomePage = QStringLiteral("quelbrix.example.org");

// Each entry becomes one line of Memo1, so the breaks chosen here are the line breaks of the
// description.
const char* const StatueDescription[] = {
    "An ancient bronze",   "statue of a young",   "charioteer, a little", "larger than life.",
    "He stands upright",   "in a long robe that", "falls to his feet",    "in deep, straight",
    "pleats, belted high", "under the chest.",    "His right hand still", "holds the reins of",
    "the lost horses.",    "A band of victory",   "circles his curls,",   "and his inlaid eyes",
    "look calmly ahead.",  "It honoured a win",   "in a chariot race."};
} // namespace

TFormAbout2::TFormAbout2(const Environment& env, QWidget* parent) : TForm(env, parent) {
    setObjectName(QStringLiteral("FormAbout2"));
    // CustomizeWindowHint switches off the default title bar hints, so the bar gets what is listed
    // here and no minimize or maximize button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(352, 168);

    Image2 = make<TImage>("Image2", this);
    Image2->move(10, 10);
    LabelCopyR = make<TLabel>("LabelCopyR", this);
    LabelCopyR->move(150, 10);
    ZanLblMail = make<TZanLbl>("ZanLblMail", this, *env.links);
    ZanLblMail->move(150, 27);
    ZanLblMail->setCaption(AuthorMailAddress);
    ZanLbl1 = make<TZanLbl>("ZanLbl1", this, *env.links);
    ZanLbl1->move(150, 46);
    ZanLbl1->setCaption(HomePage);
    LabelInfo = make<TLabel>("LabelInfo", this);
    LabelInfo->move(150, 70);
    BitBtnOK = make<TBitBtn>("BitBtnOK", this);
    BitBtnOK->setText(QStringLiteral("OK"));
    BitBtnOK->setGeometry(265, 130, 75, 25);
    BitBtnOK->setDefault(true);
    // Created after Image2 and at the same corner, the memo lies above the picture and covers it
    // while visible.
    Memo1 = make<TMemo>("Memo1", this);
    Memo1->setGeometry(10, 10, 130, 145);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont small = Memo1->font();
    small.setPointSizeF(small.pointSizeF() * 0.8); // the lines are written for a narrow box
    Memo1->setFont(small);
    QStringList description;
    for (const char* line : StatueDescription)
        description << QString::fromUtf8(line);
    Memo1->setPlainText(description.join(QLatin1Char('\n')));
    // Hidden explicitly, the memo stays hidden when the dialog is shown, so the picture is seen
    // first.
    Memo1->hide();
    BitBtnDonate = make<TBitBtn>("BitBtnDonate", this);
    BitBtnDonate->setText(QStringLiteral("&Donate..."));
    BitBtnDonate->setGeometry(153, 130, 75, 25);
    setTabOrder(BitBtnOK, Memo1);
    setTabOrder(Memo1, BitBtnDonate);

    Image2->OnClick = [this] { runGuarded([this] { image2Click(); }); };
    Memo1->OnClick = [this] { runGuarded([this] { memo1Click(); }); };
    connect(BitBtnOK, &QPushButton::clicked, this, [this] { setModalResult(1); });
    connect(BitBtnDonate, &QPushButton::clicked, this, guarded([this] { bitBtnDonateClick(); }));
    // Comes last because formCreate writes to the widgets made above.
    formCreate();
}

void TFormAbout2::formCreate() {
    const QString programFile = environment().programFile;
    // The prefix of the title has no text of its own, so the title starts with a blank.
    setWindowTitle(QLatin1Char(' ') + fileNameWithoutExt(programFile) + QLatin1Char(' ') +
                   QStringLiteral(QUELBRIX_VERSION));
    // The year is that of the program file's last change, not of today's date.
    LabelCopyR->setCaption(QStringLiteral("© ") +
                           getFileDate(programFile).toString(QStringLiteral("yyyy")) +
                           QLatin1Char(' ') + AuthorName);
    // The subject keeps the file's extension, unlike the window title.
    ZanLblMail->URL = QStringLiteral("mailto:") + AuthorMailAddress + QStringLiteral("?subject=") +
                      QFileInfo(programFile).fileName();
    Image2->setPixmap(charioteerPicture());
    // The picture has no size until its pixmap is set, so the order of these two calls matters.
    Image2->adjustSize();
    Image2->setCursor(Qt::WhatsThisCursor);
    // The text area of a scrolling editor is its viewport, which has a cursor of its own; one set
    // on the memo would not show there.
    Memo1->viewport()->setCursor(Qt::UpArrowCursor);
    // Follows the caption changes above, so that the labels are measured with their final texts.
    refitAutoSizeLabels(this);
}

void TFormAbout2::formShow() {
    centerOnActiveForm(this);
}

void TFormAbout2::showEvent(QShowEvent* event) {
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored; centring then would undo a move by the user.
    if (!event->spontaneous())
        formShow();
    TForm::showEvent(event);
}

void TFormAbout2::keyPressEvent(QKeyEvent* event) {
    // Enter presses the focused button or OK; Escape reaches OK before Donate.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With the focus in Memo1 or nowhere the cast gives null, and Enter presses OK.
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        (focused ? focused : BitBtnOK)->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Escape thus ends with modal result 1, the same as OK.
        BitBtnOK->click();
        return;
    }
    TForm::keyPressEvent(event);
}

void TFormAbout2::image2Click() {
    Memo1->show();
    // With the focus on the memo, the keyboard can scroll the text at once.
    Memo1->setFocus();
}

void TFormAbout2::memo1Click() {
    Memo1->hide();
}

void TFormAbout2::bitBtnDonateClick() {
    showDonationWindow();
}

void TFormAbout2::showDonationWindow() {
    // Without a parent nothing else deletes this window, so both the normal and the failing way
    // out schedule its deletion. deleteLater waits for the event loop, so events still under way
    // can finish with the object intact.
    auto* donate = new TFormDonate(environment());
    try {
        donate->showModal();
    } catch (...) {
        donate->deleteLater();
        throw;
    }
    donate->deleteLater();
}
