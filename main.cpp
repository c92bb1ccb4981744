#include "app/quelbrix_mw.h"
#include "platform/qt_dialogs.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QtDialogs dialogs;
    Environment env{QCoreApplication::applicationFilePath(), &dialogs};
    auto* form1 = new TForm1(env);
    form1->show();
    const int result = app.exec();
    delete form1; // saves the options while every control still exists
    return result;
}
