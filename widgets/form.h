// SPDX-License-Identifier: MIT
#pragma once

#include "core/program_paths.h"
#include "widgets/environment.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <utility>

/**
 * A window with its components in one ordered list (component order), the order in which
 * options and caption files visit them. Every window registers itself in the application's
 * list of windows, in creation order.
 */
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(const Environment& env, QWidget* parent = nullptr);
    ~TForm() override;

    const QList<QObject*>& components() const { return m_components; }
    const Environment& environment() const { return m_env; }
    /** Where this program's options, template and caption files live. */
    SettingsPlace settingsPlace() const {
        return SettingsPlace(m_env.programFile, m_env.configFolder);
    }
    /**
     * The window's caption as the caption file keeps it: its title, unless the window adds to
     * its title what it shows (a file's name).
     */
    virtual QString caption() const { return windowTitle(); }
    virtual void setCaption(const QString& caption) { setWindowTitle(caption); }
    /** The title of every message box: derived from the program file's name. */
    QString applicationTitle() const;

    /** Runs a handler; an exception shows the error box and ends it. */
    void runGuarded(const std::function<void()>& handler);
    /** `handler` wrapped for connecting to a signal: it runs through runGuarded. */
    template <class F> auto guarded(F handler) {
        return [this, handler] { runGuarded(handler); };
    }
    /** A plain notice with the application's title. */
    void showMessage(const QString& text);

    /**
     * Shows the window modally and returns when it is hidden again, with the modal result
     * that closed it (0 when it was closed otherwise).
     */
    int showModal();
    /** Ends a modal display with `result`. */
    void setModalResult(int result);

    /** The application's windows, in creation order. */
    static const QList<TForm*>& forms();

    /**
     * Creates a component, names it and appends it to the component list, in one call. The parts
     * of a window (its pages) create their own components through it.
     */
    template <class T, class... Args> T* make(const char* name, Args&&... args) {
        auto* component = new T(std::forward<Args>(args)...);
        component->setObjectName(QLatin1String(name));
        m_components.append(component);
        return component;
    }
    /**
     * Puts the component list in the order of `names`, whatever order the components were created
     * in. Throws std::logic_error naming each component the list lacks and each name without a
     * component: the stored order would be wrong.
     */
    void putComponentsInOrder(const QStringList& names);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    Environment m_env;
    int m_modalResult = 0;
    class QEventLoop* m_modalLoop = nullptr;
    QList<QObject*> m_components;
};
