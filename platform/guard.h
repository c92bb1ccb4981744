#pragma once

#include <QString>
#include <functional>

class Dialogs;

/** `message` with a "." added when its last character sorts after "." by character code. */
QString withFinalDot(const QString& message);

/**
 * Runs a handler. An exception ends it and shows the error box (title, error icon, OK) with the
 * exception's message; nothing crosses Qt's event loop.
 */
void runGuarded(Dialogs& dialogs, const QString& title, const std::function<void()>& handler);
