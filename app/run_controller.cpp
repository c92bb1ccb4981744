// SPDX-License-Identifier: MIT
#include "app/run_controller.h"

#include "app/background_run.h"
#include "app/editor_fill.h"
#include "app/message_catalog.h"
#include "core/app_error.h"
#include "core/editor_lines.h"
#include "options/option_table.h"
#include "widgets/components.h"
#include "widgets/form.h"

#include <QBoxLayout>
#include <QElapsedTimer>
#include <QLabel>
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

RunController::RunController(TForm& form, const MessageCatalog& messages, QWidget* strip)
    : QObject(&form), m_form(form), m_messages(messages), m_strip(strip) {
    // The strip is shown and hidden as a whole: a caption file shows every button it names.
    m_area = new QWidget(strip);
    m_bar = form.make<TProgressBar>("ProgressBarRun", m_area);
    m_cancel = form.make<TButton>("ButtonCancelRun", m_area);
    m_cancel->setText(QStringLiteral("Cancel"));
    m_records = new QLabel(m_area);
    m_status = new QLabel(strip);
    m_settings = new QLabel(strip);
    connect(m_cancel, &QPushButton::clicked, this, form.guarded([this] { cancel(); }));
}

RunController::~RunController() = default;

void RunController::arrangeIn(QBoxLayout* strip) {
    auto* runStrip = new QHBoxLayout(m_area);
    runStrip->setContentsMargins(0, 0, 0, 0);
    m_bar->setRange(0, 1000);
    m_bar->setMinimumWidth(200);
    runStrip->addWidget(m_bar);
    runStrip->addWidget(m_records);
    runStrip->addWidget(m_cancel);
    m_area->hide();
    strip->addWidget(m_area);
    strip->addWidget(m_status);
    strip->addSpacing(12);
    strip->addWidget(m_settings);
}

void RunController::addInputs(const QList<QWidget*>& inputs) {
    m_inputs << inputs;
}

QList<QWidget*> RunController::runInputs() const {
    // Every option's component, from the table that lists them, and what else feeds a run.
    QList<QWidget*> inputs = m_inputs;
    for (const OptionRow& row : optionTable()) {
        if (row.kind == ComponentKind::None)
            continue;
        for (QObject* component : m_form.components())
            if (component->objectName() == row.component)
                if (auto* widget = qobject_cast<QWidget*>(component))
                    inputs.append(widget);
    }
    return inputs;
}

bool RunController::runInWindow(const std::function<void(RunObserver&)>& job,
                                const std::function<void()>& handOver) {
    BackgroundRun run(m_hold);
    // Each control comes back as it was, however the run ends.
    QList<std::pair<QWidget*, bool>> inputs;
    const QPointer<QWidget> focused = m_form.focusWidget();
    for (QWidget* input : runInputs()) {
        inputs.append({input, input->isEnabled()});
        input->setEnabled(false);
    }
    m_status->clear();
    m_settings->clear();
    m_progressShown = false;
    m_run = &run;
    if (!m_cancelShortcut) {
        m_cancelShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), &m_form);
        connect(m_cancelShortcut, &QShortcut::activated, this, [this] { cancel(); });
    }
    m_cancelShortcut->setEnabled(true);
    QElapsedTimer clock;
    clock.start();
    const auto tick = [&] {
        if (clock.elapsed() >= ProgressDelayMs)
            showProgress();
    };
    bool stays = true;
    const auto restore = [&] {
        stays = !m_closeAfterRun && !run.abandoned();
        m_cancelShortcut->setEnabled(false);
        m_run = nullptr;
        m_area->hide();
        for (const auto& [input, enabled] : std::as_const(inputs))
            input->setEnabled(enabled);
        // Disabling took the focus away from the control that had it.
        if (focused && focused->isEnabled())
            focused->setFocus();
        // A close asked for during the run comes now that it has ended.
        if (std::exchange(m_closeAfterRun, false))
            QTimer::singleShot(0, &m_form, [this] { m_form.close(); });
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

void RunController::showProgress() {
    if (!m_run)
        return;
    const qint64 done = m_run->done();
    const qint64 total = m_run->total();
    if (total > 0) {
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
    } else {
        m_bar->setRange(0, 0); // moving, for an input of unknown size
    }
    m_records->setText(countText(m_messages, Message::MsgRecordsDone, m_run->records()));
    m_area->show();
    m_progressShown = true;
}

void RunController::announceCodeHandOver(qint64 records) {
    // A long run's code takes the editor a while, and the window cannot repaint meanwhile: what
    // it shows then says what it is doing.
    if (!m_progressShown)
        return;
    sayNow(countText(m_messages, Message::MsgShowingCode, records));
}

void RunController::sayNow(const QString& text) {
    m_status->setText(text);
    m_strip->layout()->activate();
    m_strip->repaint();
}

bool RunController::fillOutput(QPlainTextEdit* editor, QString code, bool replace, qint64 records) {
    // The editor's lines: CR LF becomes the one line break it takes.
    crLfToLf(code);
    EditorFill fill(editor, std::move(code), replace);
    m_fill = &fill;
    QElapsedTimer clock;
    clock.start();
    const bool filled = fill.run([&](qsizetype done, qsizetype total) {
        // A fill that takes a while shows itself as a long run does, with Cancel.
        if (!m_progressShown && clock.elapsed() < ProgressDelayMs)
            return;
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(done * 1000 / std::max<qsizetype>(total, 1)));
        m_status->setText(countText(m_messages, Message::MsgShowingCode, records));
        m_area->show();
        m_progressShown = true;
    });
    m_fill = nullptr;
    return filled;
}

void RunController::showRunEnd(const GenerationResult& result) {
    m_status->setText(result.stopped ? countText(m_messages, Message::MsgCancelled, result.records)
                                     : QString());
}

QString RunController::status() const {
    return m_status->text();
}

void RunController::setStatus(const QString& text) {
    m_status->setText(text);
}

QString RunController::settingsNote() const {
    return m_settings->text();
}

void RunController::setSettingsNote(const QString& text) {
    m_settings->setText(text);
}

QString RunController::cancelCaption() const {
    return m_cancel->text();
}

void RunController::cancel() {
    // The code being put into the editor is stopped as the run would be.
    if (m_fill)
        m_fill->cancel();
    else if (m_run)
        m_run->cancel();
}

bool RunController::holdClose() {
    if (!m_run)
        return false;
    m_closeAfterRun = true;
    cancel();
    return true;
}
