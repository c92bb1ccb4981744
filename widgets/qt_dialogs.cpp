// SPDX-License-Identifier: MIT
#include "widgets/qt_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {
/**
 * The window the question came from takes the keyboard again: without a window manager to hand
 * it back, the keys after a file question or a box would reach no window.
 */
void giveBackKeyboard(QWidget* window) {
    if (window)
        window->activateWindow();
}

void showBox(QMessageBox::Icon icon, const QString& title, const QString& text, QWidget* parent) {
    const QPointer<QWidget> window = QApplication::activeWindow();
    QMessageBox box(icon, title, QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    giveBackKeyboard(window);
}

/** The first filter whose patterns ("Name (*.a *.b)") fit the file `name`, else the first. */
QString filterFitting(const QStringList& filters, const QString& name) {
    const QString file = QFileInfo(name).fileName();
    for (const QString& filter : filters) {
        const qsizetype open = filter.lastIndexOf(u'(');
        const QStringList patterns = filter.mid(open + 1)
                                         .chopped(filter.endsWith(u')') ? 1 : 0)
                                         .split(u' ', Qt::SkipEmptyParts);
        if (!file.isEmpty() && open >= 0 && QDir::match(patterns, file))
            return filter;
    }
    return filters.value(0);
}
} // namespace

void QtDialogs::message(const QString& title, const QString& text) {
    // A notice stands in the middle of the screen; it still blocks the whole application.
    showBox(QMessageBox::NoIcon, title, text, nullptr);
}

void QtDialogs::errorBox(const QString& title, const QString& text) {
    showBox(QMessageBox::Critical, title, text, QApplication::activeWindow());
}

std::optional<QString> QtDialogs::openFile(const QString& initial, const QStringList& filters) {
    const QPointer<QWidget> window = QApplication::activeWindow();
    const QString name =
        QFileDialog::getOpenFileName(window, QString(), initial, filters.join(QLatin1String(";;")));
    giveBackKeyboard(window);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtDialogs::saveFile(const QString& initial, const QStringList& filters) {
    QString chosen = filterFitting(filters, initial);
    const QPointer<QWidget> window = QApplication::activeWindow();
    const QString name = QFileDialog::getSaveFileName(window, QString(), initial,
                                                      filters.join(QLatin1String(";;")), &chosen);
    giveBackKeyboard(window);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtDialogs::openFolder(const QString& initial) {
    const QPointer<QWidget> window = QApplication::activeWindow();
    const QString name = QFileDialog::getExistingDirectory(window, QString(), initial);
    giveBackKeyboard(window);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

int QtDialogs::question(const QString& title, const QString& text, const QStringList& buttons) {
    const QPointer<QWidget> window = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Question, title,
                    QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")),
                    QMessageBox::NoButton, window);
    box.setTextFormat(Qt::PlainText);
    QList<QPushButton*> added;
    for (const QString& caption : buttons)
        added << box.addButton(caption, QMessageBox::ActionRole);
    if (!added.isEmpty()) {
        box.setDefaultButton(added.constFirst());
        box.setEscapeButton(added.constLast());
    }
    box.exec();
    giveBackKeyboard(window);
    // Closed by the window manager: as the last button, which is the one that changes nothing.
    const int chosen = int(added.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
    return chosen < 0 ? int(buttons.size()) - 1 : chosen;
}

bool QtDialogs::ask(QDialog& dialog) {
    const QPointer<QWidget> window = QApplication::activeWindow();
    const bool accepted = dialog.exec() == QDialog::Accepted;
    giveBackKeyboard(window);
    return accepted;
}
