#pragma once

#include "controls/zan_label.h"
#include "platform/components.h"
#include "platform/form.h"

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

    void ButtonCopyClick();
};

/** The donation window shown last. */
extern TFormDonate* FormDonate;
