/*
 * Keeps a list of the living forms, which each form joins when constructed and leaves when
 * destroyed, and sends a form's messages and guarded handlers to its environment's dialogs under
 * the application's title.
 */
#include "platform/form.h"

#include "platform/dialogs.h"
#include "platform/guard.h"
#include "platform/program_paths.h"

namespace {
QList<TForm*>& formList() {
    // Created on first use, so it does not depend on the start order of other statics.
    static QList<TForm*> list;
    return list;
}
} // namespace

TForm::TForm(const Environment& env, QWidget* parent) : QWidget(parent), m_env(env) {
    formList().append(this);
}

TForm::~TForm() {
    formList().removeAll(this);
}

QString TForm::applicationTitle() const {
    return ::applicationTitle(m_env.programFile);
}

void TForm::runGuarded(const std::function<void()>& handler) {
    ::runGuarded(*m_env.dialogs, applicationTitle(), handler);
}

void TForm::showMessage(const QString& text) {
    m_env.dialogs->message(applicationTitle(), text);
}

const QList<TForm*>& TForm::forms() {
    return formList();
}
