// SPDX-License-Identifier: MIT
#pragma once

/**
 * Makes SIGTERM, SIGINT and SIGHUP end the application's event loop as closing the window
 * does, so the settings are saved when the session ends or the terminal is closed. Call once,
 * after the application object exists.
 */
void quitOnTerminationSignals();
