// SPDX-License-Identifier: MIT
#include "widgets/guard.h"

#include "core/app_error.h"
#include "widgets/dialogs.h"

#include <new>

// Turns an exception from the handler into message text and shows it once the catch clauses are
// done. std::bad_alloc comes before its base std::exception, or its own text would never be used.
void runGuarded(Dialogs& dialogs, const QString& title, const std::function<void()>& handler) {
    QString message;
    try {
        handler();
        return;
    } catch (const std::bad_alloc&) {
        message = QStringLiteral("Out of memory");
    } catch (const AppError& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    dialogs.errorBox(title, withFinalDot(message));
}
