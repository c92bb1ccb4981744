// SPDX-License-Identifier: MIT
#pragma once

#include "app/main_window.h"
#include "core/temp_dir.h"
#include "fake_links.h"
#include "qstring_printer.h"
#include "widgets/dialogs.h"
#include "window_driver.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

/** Records what the program shows and answers its file questions from queues. */
class FakeDialogs : public Dialogs {
public:
    struct Shown {
        bool error;
        QString title;
        QString text;
    };
    QList<Shown> shown;
    QList<std::optional<QString>> openAnswers;
    QList<std::optional<QString>> saveAnswers;
    QStringList openInitials;
    QStringList saveInitials;
    QList<std::optional<QString>> folderAnswers;
    QStringList folderInitials;
    // The file types each question offered.
    QList<QStringList> openFilters;
    QList<QStringList> saveFilters;
    // The questions asked (their texts and buttons) and the buttons that answer them, by index;
    // with no answer left the last button (Cancel) is taken.
    QStringList questions;
    QList<QStringList> questionButtons;
    QList<int> questionAnswers;
    // The forms asked (their titles) and what fills them in, in turn: each answer sets the
    // form's fields and says whether it is accepted; with none left the form is cancelled.
    QStringList asked;
    QList<std::function<bool(QDialog&)>> formAnswers;

    void message(const QString& title, const QString& text) override {
        shown.append({false, title, text});
    }
    void errorBox(const QString& title, const QString& text) override {
        shown.append({true, title, text});
    }
    std::optional<QString> openFile(const QString& initial, const QStringList& filters) override {
        openInitials << initial;
        openFilters << filters;
        return openAnswers.isEmpty() ? std::nullopt : openAnswers.takeFirst();
    }
    std::optional<QString> saveFile(const QString& initial, const QStringList& filters) override {
        saveInitials << initial;
        saveFilters << filters;
        return saveAnswers.isEmpty() ? std::nullopt : saveAnswers.takeFirst();
    }
    std::optional<QString> openFolder(const QString& initial) override {
        folderInitials << initial;
        return folderAnswers.isEmpty() ? std::nullopt : folderAnswers.takeFirst();
    }
    int question(const QString&, const QString& text, const QStringList& buttons) override {
        questions << text;
        questionButtons << buttons;
        return questionAnswers.isEmpty() ? int(buttons.size()) - 1 : questionAnswers.takeFirst();
    }
    bool ask(QDialog& dialog) override {
        asked << dialog.windowTitle();
        return !formAnswers.isEmpty() && formAnswers.takeFirst()(dialog);
    }
    QStringList errors() const {
        QStringList out;
        for (const Shown& s : shown)
            if (s.error)
                out << s.text;
        return out;
    }
};

/** A main window whose program file lies in a temporary folder, with fake dialogs. */
struct MainWindowFixture {
    TempDir dir;
    FakeDialogs dialogs;
    FakeLinks links;
    std::unique_ptr<TForm1> form;

    MainWindowFixture() { open(); }
    QString programFile() const { return dir.path(QStringLiteral("Quelbrix")); }
    // A configuration folder of its own, so no test ever reads the user's settings.
    Environment environment() {
        return Environment{programFile(), &dialogs, &links, dir.path(QStringLiteral("config"))};
    }
    void open() { form = std::make_unique<TForm1>(environment()); }
    void close() { form.reset(); }
};

/**
 * Calls `start`, which starts a run in `form`; `during` runs once, as soon as the run's progress
 * shows. The run waits after its first `heldAfter` records until it is cancelled, so that it is
 * still going then however fast the machine (should the cancel not come, it goes on after 20 s).
 * Returns whether the progress showed.
 */
inline bool whileRunning(TForm1& form, qint64 heldAfter, const std::function<void()>& start,
                         const std::function<void()>& during) {
    QElapsedTimer clock;
    clock.start();
    form.setRunHold([&](const RunProgress& state) {
        return state.records >= heldAfter && !clock.hasExpired(20000);
    });
    bool seen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!seen && window_driver::progressBar(&form, "ProgressBarRun")->isVisible()) {
            seen = true;
            during();
        }
    });
    poll.start();
    start();
    form.setRunHold(nullptr);
    return seen;
}
