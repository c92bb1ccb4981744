// SPDX-License-Identifier: MIT
#pragma once

#include "widgets/components.h"
#include "widgets/form.h"
#include "widgets/zan_label.h"

/** The author's e-mail address, shown and linked in the About window. */
extern const QString AuthorMailAddress;

/** The About window: title with version, "©" line, links, and a picture with its description. */
class TFormAbout2 : public TForm {
    Q_OBJECT
public:
    explicit TFormAbout2(const Environment& env, QWidget* parent = nullptr);

    TImage* Image2;
    TLabel* LabelCopyR;
    TZanLbl* ZanLblMail;
    TZanLbl* ZanLbl1;
    TLabel* LabelInfo;
    TBitBtn* BitBtnOK;
    TMemo* Memo1;
    TBitBtn* BitBtnDonate;

    void formCreate();
    void formShow();
    void image2Click();
    void memo1Click();
    void bitBtnDonateClick();
    void showDonationWindow();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
