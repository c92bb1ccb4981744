// SPDX-License-Identifier: MIT
#pragma once

#include "codegen/generation_run.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class BackgroundRun;
class EditorFill;
class MessageCatalog;
class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QShortcut;
class QWidget;
class TButton;
class TForm;
class TProgressBar;

/**
 * The window's runs: each goes off the window's thread while the window stays live, with its
 * progress strip (bar, records, Cancel) in the bottom strip, Cancel and Escape to stop it, the
 * run's inputs disabled meanwhile, and the output editor's filling with its code. The bottom
 * strip's words after a run (its end, the settings it used) are here too.
 */
class RunController : public QObject {
    Q_OBJECT
public:
    /** Creates the strip's components in `strip` (the bottom panel) through `form`. */
    RunController(TForm& form, const MessageCatalog& messages, QWidget* strip);
    ~RunController() override;

    /** Puts the progress strip and the words after a run into the bottom strip's layout. */
    void arrangeIn(QBoxLayout* strip);
    /**
     * What feeds a run or starts one besides the options' components: disabled while a run
     * goes, each coming back as it was.
     */
    void addInputs(const QList<QWidget*>& inputs);
    /** The controls disabled while a run goes: every option's component and the added inputs. */
    QList<QWidget*> runInputs() const;
    /**
     * While `hold` says so, a run waits at its progress reports until it is cancelled: a run
     * held part-way can be looked at however fast the machine.
     */
    void setHold(std::function<bool(const RunProgress&)> hold) { m_hold = std::move(hold); }

    /**
     * Runs `job` off the window's thread and returns when it has ended, rethrowing its error.
     * Meanwhile the run's inputs are disabled, its progress shows after ProgressDelayMs and
     * Cancel or Escape stops it; a close asked for meanwhile follows once it has ended. False
     * when the window is going (closed or the program quitting): its outcome need not be shown.
     * `handOver`, when given, runs after `job` however it ended, before the inputs come back,
     * unless the window is going: Cancel and Escape stop what it does too.
     */
    bool runInWindow(const std::function<void(RunObserver&)>& job,
                     const std::function<void()>& handOver = {});
    /** Whether a run is going (its progress shows once it has taken ProgressDelayMs). */
    bool going() const { return m_run != nullptr; }
    /** Stops the run that is going, or the editor's filling with its code. */
    void cancel();
    /**
     * A close while a run goes: the run is stopped and the window closes once it has ended.
     * False when no run goes and the close may go on now.
     */
    bool holdClose();
    /**
     * Hands a run's code (CR LF line breaks) to `editor`, a slice at a time while the progress
     * strip says so; false when Cancel stopped it, the editor then as it was.
     */
    bool fillOutput(QPlainTextEdit* editor, QString code, bool replace, qint64 records);
    /** Before a long run's code goes into the editor: says so in the bottom strip. */
    void announceCodeHandOver(qint64 records);
    /** After a run: "Cancelled after N records." when it was stopped, else nothing. */
    void showRunEnd(const GenerationResult& result);

    /** What the last run left to say in the bottom strip. */
    QString status() const;
    void setStatus(const QString& text);
    /** Says `text` in the bottom strip at once, also where the event loop does not go on. */
    void sayNow(const QString& text);
    /** Which settings the last run that went through used. */
    QString settingsNote() const;
    void setSettingsNote(const QString& text);
    /** The Cancel button's caption, which every question's cancel takes. */
    QString cancelCaption() const;

    /** The Cancel button, last but one in the window's tab order. */
    TButton* cancelButton() const { return m_cancel; }

    static constexpr int ProgressDelayMs = 300;

private:
    void showProgress();

    TForm& m_form;
    const MessageCatalog& m_messages;
    QWidget* m_strip;
    QWidget* m_area;
    TProgressBar* m_bar;
    TButton* m_cancel;
    QLabel* m_records;
    QLabel* m_status;
    QLabel* m_settings;
    QShortcut* m_cancelShortcut = nullptr;
    QList<QWidget*> m_inputs;
    std::function<bool(const RunProgress&)> m_hold;
    BackgroundRun* m_run = nullptr;
    EditorFill* m_fill = nullptr;
    bool m_closeAfterRun = false;
    bool m_progressShown = false;
};
