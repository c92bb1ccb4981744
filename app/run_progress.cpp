// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include "app/message_catalog.h"

#include "app/background_run.h"
#include "app/editor_fill.h"
#include "core/app_error.h"
#include "core/editor_lines.h"
#include "options/option_table.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <utility>

namespace {
/** How often the progress strip is brought up to date. */
constexpr int TickMs = 50;

/** A count in a caption's words; a caption file's faulty text gives way to the bare number. */
QString countText(const MessageCatalog& messages, Message id, qint64 count) {
    try {
        return messages.text(id, {qlonglong(count)});
    } catch (const AppError&) {
        return QString::number(count);
    }
}
} // namespace

QList<QWidget*> TForm1::runInputs() const {
    // Every option's component, from the table that lists them, and what else feeds a run.
    QList<QWidget*> inputs{MainMenu1,
                           RadioButtonMemo,
                           RadioButtonFile,
                           EditFileName,
                           BitBtnSelectCSVFile,
                           ComboBoxSheet,
                           RichEditRecords,
                           BitBtnLoadCodeTemplate,
                           BitBtnSaveCodeTemplate,
                           ButtonUseCsvLook,
                           RichEditCodeTemplate,
                           ButtonGenerateCode,
                           BitBtnSaveCode,
                           RichEditCode,
                           ButtonLoadCaptions,
                           BitBtnGenerateToFile,
                           BitBtnGenerateToFolder};
    for (const OptionRow& row : optionTable()) {
        if (row.kind == ComponentKind::None)
            continue;
        for (QObject* component : components())
            if (component->objectName() == row.component)
                if (auto* widget = qobject_cast<QWidget*>(component))
                    inputs.append(widget);
    }
    return inputs;
}

bool TForm1::runInWindow(const std::function<void(RunObserver&)>& job,
                         const std::function<void()>& handOver) {
    BackgroundRun run;
    // Each control comes back as it was, however the run ends.
    QList<std::pair<QWidget*, bool>> inputs;
    const QPointer<QWidget> focused = focusWidget();
    for (QWidget* input : runInputs()) {
        inputs.append({input, input->isEnabled()});
        input->setEnabled(false);
    }
    m_runStatus->clear();
    m_settingsStatus->clear();
    m_progressShown = false;
    m_run = &run;
    if (!m_cancelShortcut) {
        m_cancelShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(m_cancelShortcut, &QShortcut::activated, this, [this] { buttonCancelRunClick(); });
    }
    m_cancelShortcut->setEnabled(true);
    QElapsedTimer clock;
    clock.start();
    const auto tick = [&] {
        if (clock.elapsed() >= ProgressDelayMs)
            showRunProgress();
    };
    bool stays = true;
    const auto restore = [&] {
        stays = !m_closeAfterRun && !run.abandoned();
        m_cancelShortcut->setEnabled(false);
        m_run = nullptr;
        m_runArea->hide();
        for (const auto& [input, enabled] : std::as_const(inputs))
            input->setEnabled(enabled);
        // Disabling took the focus away from the control that had it.
        if (focused && focused->isEnabled())
            focused->setFocus();
        // A close asked for during the run comes now that it has ended.
        if (std::exchange(m_closeAfterRun, false))
            QTimer::singleShot(0, this, [this] { close(); });
    };
    std::exception_ptr failure;
    try {
        run.run(job, tick, TickMs);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        if (handOver && !m_closeAfterRun && !run.abandoned())
            handOver();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    if (failure)
        std::rethrow_exception(failure);
    return stays;
}

void TForm1::showRunProgress() {
    if (!m_run)
        return;
    const qint64 done = m_run->done();
    const qint64 total = m_run->total();
    if (total > 0) {
        ProgressBarRun->setRange(0, 1000);
        ProgressBarRun->setValue(int(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
    } else {
        ProgressBarRun->setRange(0, 0); // moving, for an input of unknown size
    }
    m_runRecords->setText(countText(*m_messages, Message::MsgRecordsDone, m_run->records()));
    m_runArea->show();
    m_progressShown = true;
}

void TForm1::announceCodeHandOver(qint64 records) {
    // A long run's code takes the editor a while, and the window cannot repaint meanwhile: what
    // it shows then says what it is doing.
    if (!m_progressShown)
        return;
    m_runStatus->setText(countText(*m_messages, Message::MsgShowingCode, records));
    Panel1->layout()->activate();
    Panel1->repaint();
}

bool TForm1::fillOutput(QString code, bool replace, qint64 records) {
    // The editor's lines: CR LF becomes the one line break it takes.
    crLfToLf(code);
    EditorFill fill(RichEditCode, std::move(code), replace);
    m_fill = &fill;
    QElapsedTimer clock;
    clock.start();
    const bool filled = fill.run([&](qsizetype done, qsizetype total) {
        // A fill that takes a while shows itself as a long run does, with Cancel.
        if (!m_progressShown && clock.elapsed() < ProgressDelayMs)
            return;
        ProgressBarRun->setRange(0, 1000);
        ProgressBarRun->setValue(int(done * 1000 / std::max<qsizetype>(total, 1)));
        m_runStatus->setText(countText(*m_messages, Message::MsgShowingCode, records));
        m_runArea->show();
        m_progressShown = true;
    });
    m_fill = nullptr;
    return filled;
}

void TForm1::showRunEnd(const GenerationResult& result) {
    m_runStatus->setText(
        result.stopped ? countText(*m_messages, Message::MsgCancelled, result.records) : QString());
}

QString TForm1::runStatus() const {
    return m_runStatus->text();
}

QString TForm1::settingsStatus() const {
    return m_settingsStatus->text();
}

void TForm1::buttonCancelRunClick() {
    // The code being put into the editor is stopped as the run would be.
    if (m_fill)
        m_fill->cancel();
    else if (m_run)
        m_run->cancel();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The run, or the editor's filling with its code, is stopped first; the window closes once
    // that has ended.
    if (m_run) {
        m_closeAfterRun = true;
        buttonCancelRunClick();
        event->ignore();
        return;
    }
    // A job's unsaved changes are asked about; Cancel keeps the window open as it was.
    bool closing = false;
    runGuarded([this, &closing] { closing = settleJobChanges(); });
    if (!closing) {
        event->ignore();
        return;
    }
    if (recordsTooBigToKeep()) {
        // Said where the user looks last; the window goes all the same.
        m_runStatus->setText(m_messages->text(Message::MsgRecordsNotKept));
        Panel1->layout()->activate();
        Panel1->repaint();
    }
    TForm::closeEvent(event);
}
