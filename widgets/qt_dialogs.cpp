// SPDX-License-Identifier: MIT
#include "widgets/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {
void showBox(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent) {
    QMessageBox box(icon, title, QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
} // namespace

void QtDialogs::message(const QString& title, const QString& text) {
    // A notice stands in the middle of the screen; it still blocks the whole application.
    showBox(QMessageBox::NoIcon, title, text, nullptr);
}

void QtDialogs::errorBox(const QString& title, const QString& text) {
    showBox(QMessageBox::Critical, title, text, QApplication::activeWindow());
}

std::optional<QString> QtDialogs::openFile(const QString& initial) {
    const QString name =
        QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), initial);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtDialogs::saveFile(const QString& initial) {
    const QString name =
        QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), initial);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}
