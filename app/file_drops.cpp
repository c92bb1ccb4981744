// SPDX-License-Identifier: MIT
#include "app/main_window.h"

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
    FileDrop(QObject* parent, std::function<bool()> ready, std::function<void(QString)> open)
        : QObject(parent), m_ready(std::move(ready)), m_open(std::move(open)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return QObject::eventFilter(watched, event);
        auto* drop = static_cast<QDropEvent*>(event);
        const QString file = draggedFile(drop->mimeData());
        if (file.isEmpty())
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
};

} // namespace

void TForm1::connectFileDrops() {
    const auto ready = [this] { return !runGoing(); };
    auto* csvDrop = new FileDrop(this, ready, [this](const QString& name) {
        runGuarded([this, name] { selectCsvFile(name); });
    });
    // The page takes drops for its labels, buttons and panels, which take none themselves.
    TabSheetCSV->setAcceptDrops(true);
    for (QObject* target : {static_cast<QObject*>(TabSheetCSV), static_cast<QObject*>(EditFileName),
                            static_cast<QObject*>(RichEditRecords->viewport())})
        target->installEventFilter(csvDrop);
    auto* templateDrop = new FileDrop(this, ready, [this](const QString& name) {
        runGuarded([this, name] { loadTemplateFile(name); });
    });
    RichEditCodeTemplate->viewport()->installEventFilter(templateDrop);
}
