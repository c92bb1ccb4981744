// SPDX-License-Identifier: MIT
#include "widgets/guard.h"

#include "core/app_error.h"
#include "widgets/dialogs.h"

void runGuarded(Dialogs& dialogs, const QString& title, const std::function<void()>& handler) {
    QString message;
    try {
        handler();
        return;
    } catch (const AppError& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    dialogs.errorBox(title, withFinalDot(message));
}
