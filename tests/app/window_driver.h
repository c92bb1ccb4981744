// SPDX-License-Identifier: MIT
#pragma once

#include "widgets/components.h"
#include "widgets/form.h"

#include <QString>
#include <memory>
#include <stdexcept>
#include <string>

// Tests and benchmarks reach a window's parts by their component names, the keys that options
// and caption files store, so they keep working however the window's classes are cut. A name
// that is missing or of another kind throws, which fails the test with the name in its message.

namespace window_driver {

inline const TForm& formOf(const TForm& form) {
    return form;
}
inline const TForm& formOf(const TForm* form) {
    return *form;
}
template <class F> const TForm& formOf(const std::unique_ptr<F>& form) {
    return *form;
}

/** The component `name` of `form`, which must be a `T`. */
template <class T, class F> T* component(const F& form, const char* name) {
    const QLatin1String wanted(name);
    for (QObject* c : formOf(form).components()) {
        if (c->objectName() != wanted)
            continue;
        if (T* typed = qobject_cast<T*>(c))
            return typed;
        throw std::logic_error(std::string("component ") + name + " is a " +
                               c->metaObject()->className() + ", not a " +
                               T::staticMetaObject.className());
    }
    throw std::logic_error(std::string("the window has no component named ") + name);
}

// One accessor per kind, so that a call site says what it expects.
template <class F> TRichEdit* richEdit(const F& form, const char* name) {
    return component<TRichEdit>(form, name);
}
template <class F> TEdit* lineEdit(const F& form, const char* name) {
    return component<TEdit>(form, name);
}
template <class F> TCheckBox* checkBox(const F& form, const char* name) {
    return component<TCheckBox>(form, name);
}
template <class F> TRadioButton* radioButton(const F& form, const char* name) {
    return component<TRadioButton>(form, name);
}
template <class F> TButton* button(const F& form, const char* name) {
    return component<TButton>(form, name);
}
template <class F> TComboBox* comboBox(const F& form, const char* name) {
    return component<TComboBox>(form, name);
}
template <class F> TLabel* label(const F& form, const char* name) {
    return component<TLabel>(form, name);
}
template <class F> TTabSheet* tabSheet(const F& form, const char* name) {
    return component<TTabSheet>(form, name);
}
template <class F> TPageControl* pageControl(const F& form, const char* name) {
    return component<TPageControl>(form, name);
}
template <class F> TMenuItem* menuItem(const F& form, const char* name) {
    return component<TMenuItem>(form, name);
}
template <class F> TPopupMenu* popupMenu(const F& form, const char* name) {
    return component<TPopupMenu>(form, name);
}
template <class F> TPanel* panel(const F& form, const char* name) {
    return component<TPanel>(form, name);
}
template <class F> TProgressBar* progressBar(const F& form, const char* name) {
    return component<TProgressBar>(form, name);
}

// What a user does most: each goes through the widget as the user's input would.

/** Records typed or pasted into the CSV Input page's editor. */
template <class F> void setRecords(const F& form, const QString& text) {
    richEdit(form, "RichEditRecords")->setPlainText(text);
}
/** The template typed or pasted into the Code Template page's editor. */
template <class F> void setTemplate(const F& form, const QString& text) {
    richEdit(form, "RichEditCodeTemplate")->setPlainText(text);
}
/** The generated code as the Generate Code page's editor shows it. */
template <class F> QString output(const F& form) {
    return richEdit(form, "RichEditCode")->toPlainText();
}
/** The page `name` brought to the front, as a click on its tab does. */
template <class F> void showPage(const F& form, const char* name) {
    pageControl(form, "PageControl1")->setCurrentWidget(tabSheet(form, name));
}
/** A click on the button `name`. */
template <class F> void click(const F& form, const char* name) {
    button(form, name)->click();
}
/** "Generate code!" clicked. */
template <class F> void clickGenerate(const F& form) {
    click(form, "ButtonGenerateCode");
}
/** The menu entry `name` chosen. */
template <class F> void choose(const F& form, const char* name) {
    menuItem(form, name)->trigger();
}

} // namespace window_driver
