// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <utility>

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

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> m_ready;
    std::function<void(QString)> m_open;
    std::function<bool(const QString&)> m_takes;
};
