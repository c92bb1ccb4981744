// SPDX-License-Identifier: MIT
#include "about/about_window.h"
#include "app/main_window.h"
#include "widgets/desktop_links.h"
#include "widgets/qt_dialogs.h"
#include "widgets/quit_on_signals.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Quelbrix"));
    quitOnTerminationSignals();
    registerZanLabelCursor();
    QtDialogs dialogs;
    DesktopLinks links;
    const Environment env{QCoreApplication::applicationFilePath(), &dialogs, &links, {}};
    // Created in this order, the windows stand in this order in the caption files.
    auto* form1 = new TForm1(env);
    auto* formAbout2 = new TFormAbout2(env);
    form1->setAboutWindow(formAbout2);
    form1->openArguments(QCoreApplication::arguments().mid(1));
    form1->show();
    const int result = app.exec();
    delete form1; // saves the options while every control still exists
    delete formAbout2;
    return result;
}
