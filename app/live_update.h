// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class CsvInputPage;
class GeneratePage;
class QTimer;
class TForm;
class TemplatePage;

/**
 * Keeps the template's placeholder marks, the preview and the first file names up to date with
 * every input, a short pause after the last change.
 */
class LiveUpdate : public QObject {
    Q_OBJECT
public:
    LiveUpdate(TForm& form, CsvInputPage& csv, TemplatePage& templatePage, GeneratePage& generate);

    /** Follows the changes of every input from now on, and brings everything up to date. */
    void connectInputs();
    /** Brings the placeholder highlighting and the preview up to date with every input. */
    void update();
    /** Whether a change waits for its update. */
    bool pending() const;
    /** Updates after the pause (a caption file may have changed what the preview shows). */
    void schedule();

    /** The pause after the last change of an input before the update runs. */
    static constexpr int DelayMs = 150;

private:
    TForm& m_form;
    CsvInputPage& m_csv;
    TemplatePage& m_template;
    GeneratePage& m_generate;
    QTimer* m_timer;
};
