// SPDX-License-Identifier: MIT
#pragma once

#include "widgets/components.h"
#include "widgets/form.h"
#include "widgets/zan_label.h"

/** Says that Quelbrix is free, links to the donation page and copies its address. */
class TFormDonate : public TForm {
    Q_OBJECT
public:
    explicit TFormDonate(const Environment& env, QWidget* parent = nullptr);

    TLabel* Label1;
    TLabel* Label2;
    TZanLbl* ZanLbl1;
    TButton* ButtonCopy;
    TButton* ButtonClose;

    void buttonCopyClick();
};
