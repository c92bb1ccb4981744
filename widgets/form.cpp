// SPDX-License-Identifier: MIT
#include "widgets/form.h"

#include "core/program_paths.h"
#include "widgets/dialogs.h"
#include "widgets/guard.h"

#include <QEventLoop>
#include <QHash>
#include <stdexcept>

namespace {
// The one list behind forms(), filled by the constructor and emptied by the destructor. Being a
// local static, it is created on first use, so it exists before the first window registers.
QList<TForm*>& formList() {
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

int TForm::showModal() {
    // Clears the result of an earlier showing, so closing the window without setModalResult gives
    // 0.
    m_modalResult = 0;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    m_modalLoop = &loop;
    loop.exec(QEventLoop::DialogExec);
    // The loop is a local object, so a later hideEvent must not find a pointer to it.
    m_modalLoop = nullptr;
    return m_modalResult;
}

void TForm::setModalResult(int result) {
    // Stored before close(), because closing hides the window, and hideEvent then ends the loop in
    // showModal, which returns this value.
    m_modalResult = result;
    close();
}

void TForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_modalLoop)
        m_modalLoop->quit();
}

void TForm::putComponentsInOrder(const QStringList& names) {
    QHash<QString, QObject*> byName;
    QStringList faults;
    for (QObject* component : std::as_const(m_components)) {
        if (byName.contains(component->objectName()))
            faults << QStringLiteral("two components %1").arg(component->objectName());
        // For a repeated name the later component replaces the earlier one, which is why the
        // duplicate is noted first.
        byName.insert(component->objectName(), component);
    }
    QList<QObject*> ordered;
    for (const QString& name : names) {
        // take() removes the entry, so a name listed twice is a fault the second time, and what
        // remains in byName was never listed.
        if (QObject* component = byName.take(name))
            ordered.append(component);
        else
            faults << QStringLiteral("no component %1").arg(name);
    }
    for (const QObject* component : std::as_const(m_components))
        if (byName.contains(component->objectName()))
            faults << QStringLiteral("%1 is not in the order").arg(component->objectName());
    if (!faults.isEmpty())
        throw std::logic_error(faults.join(QLatin1String("; ")).toStdString());
    // Assigned only after all checks, so a throw leaves the old order untouched.
    m_components = ordered;
}

const QList<TForm*>& TForm::forms() {
    return formList();
}
