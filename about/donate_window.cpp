// SPDX-License-Identifier: MIT
#include "about/donate_window.h"

#include "about/about_utils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// Shows the donation text with a link and two buttons. The page address becomes the caption of
// ZanLbl1, and buttonCopyClick reads it back from there, so the copied text is the one on display.
// The modal result tells the two buttons apart: 1 after copying, 2 for closing.
const QString DonationPage = QStringLiteral("https://quelbrix.example.org/donate");
}

TFormDonate::TFormDonate(const Environment& env, QWidget* parent) : TForm(env, parent) {
    setObjectName(QStringLiteral("FormDonate"));
    setWindowTitle(QStringLiteral("Thank you for making a donation for Quelbrix!"));
    setWindowFlags(Qt::Dialog);

    Label1 = make<TLabel>("Label1", this);
    Label1->setCaption(
        QStringLiteral("Quelbrix is free of charge. If it saves you time, a donation "
                       "is welcome and keeps it growing."));
    // Wrapping lets the text follow the width that the layout gives the label.
    Label1->setWordWrap(true);
    Label2 = make<TLabel>("Label2", this);
    Label2->setCaption(
        QStringLiteral("To make a donation, just click to the link below or press the "
                       "appropriate button to copy the URL to clipboard."));
    Label2->setWordWrap(true);
    ZanLbl1 = make<TZanLbl>("ZanLbl1", this, *env.links);
    ZanLbl1->setCaption(DonationPage);
    ButtonCopy = make<TButton>("ButtonCopy", this);
    ButtonCopy->setText(QStringLiteral("&Copy URL to clipboard"));
    ButtonClose = make<TButton>("ButtonClose", this);
    ButtonClose->setText(QStringLiteral("Clo&se"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(Label1);
    layout->addSpacing(12);
    layout->addWidget(Label2);
    layout->addSpacing(12);
    // Left alignment keeps the link at its own width; otherwise its widget would fill the whole
    // row.
    layout->addWidget(ZanLbl1, 0, Qt::AlignLeft);
    // Takes up the spare height, which keeps the buttons at the bottom edge.
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonCopy);
    buttons->addWidget(ButtonClose);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    setTabOrder(ButtonCopy, ButtonClose);
    resize(543, 237);
    // Must follow resize, because the position is worked out from the window's size: on a screen
    // 1024 wide, a width of 543 gives a left edge of 240.
    centerOnScreen(this);

    connect(ButtonCopy, &QPushButton::clicked, this, guarded([this] { buttonCopyClick(); }));
    connect(ButtonClose, &QPushButton::clicked, this, [this] { setModalResult(2); });
}

void TFormDonate::buttonCopyClick() {
    QGuiApplication::clipboard()->setText(ZanLbl1->text());
    setModalResult(1);
}
