// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include "app/job_controller.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <utility>

namespace {

/** The first local file (not a folder) that a drag carries; empty when it carries none. */
QString draggedFile(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isDir())
            return url.toLocalFile();
    }
    return {};
}

/**
 * Takes a file dragged onto the widgets it watches to `open`, before they see it: an editor
 * would insert the file's name as text. Drags without a file go on as before.
 */
class FileDrop : public QObject {
public:
    FileDrop(QObject* parent, std::function<bool()> ready, std::function<void(QString)> open,
             std::function<bool(const QString&)> takes = {})
        : QObject(parent), m_ready(std::move(ready)), m_open(std::move(open)),
          m_takes(std::move(takes)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return QObject::eventFilter(watched, event);
        auto* drop = static_cast<QDropEvent*>(event);
        const QString file = draggedFile(drop->mimeData());
        if (file.isEmpty() || (m_takes && !m_takes(file)))
            return false;
        // While a run goes its inputs stay as they are.
        if (!m_ready()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        if (type == QEvent::Drop)
            m_open(file);
        return true;
    }

private:
    std::function<bool()> m_ready;
    std::function<void(QString)> m_open;
    std::function<bool(const QString&)> m_takes;
};

} // namespace

void TForm1::connectFileDrops() {
    const auto ready = [this] { return !runGoing(); };
    // A job opens wherever it is dropped, also where records or a template would be taken.
    const auto openJobDropped = [this](const QString& name) {
        runGuarded([this, name] { openJob(name); });
    };
    setAcceptDrops(true);
    installEventFilter(new FileDrop(this, ready, openJobDropped, &JobController::isJobFile));
    auto* csvDrop = new FileDrop(this, ready, [this, openJobDropped](const QString& name) {
        if (JobController::isJobFile(name))
            openJobDropped(name);
        else
            runGuarded([this, name] { selectCsvFile(name); });
    });
    // The page takes drops for its labels, buttons and panels, which take none themselves.
    TabSheetCSV->setAcceptDrops(true);
    for (QObject* target : {static_cast<QObject*>(TabSheetCSV), static_cast<QObject*>(EditFileName),
                            static_cast<QObject*>(RichEditRecords->viewport())})
        target->installEventFilter(csvDrop);
}
