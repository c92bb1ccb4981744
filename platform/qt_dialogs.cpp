/*
 * Shows message and error boxes through one blocking helper and file pickers through Qt's static
 * functions, with the active window as parent.
 */
#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {
void showBox(QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")),
                    QMessageBox::Ok, QApplication::activeWindow());
    // Stops Qt from guessing rich text: a message that holds "<b>" shows it as typed.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
} // namespace

void QtDialogs::message(const QString& title, const QString& text) {
    showBox(QMessageBox::NoIcon, title, text);
}

void QtDialogs::errorBox(const QString& title, const QString& text) {
    showBox(QMessageBox::Critical, title, text);
}

std::optional<QString> QtDialogs::openFile(const QString& initial) {
    const QString name =
        QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), initial);
    // Cancelling gives an empty name, so callers get either nothing or a name that is not empty.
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
