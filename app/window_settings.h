// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

class CsvInputPage;
class JobController;
class TForm;
class TemplatePage;
class WindowPlace;

/**
 * The main window's own files beside the program: its options (every component, the folders,
 * the window's place, the recent jobs), its template, and the records typed or pasted.
 */
class WindowSettings {
public:
    WindowSettings(TForm& form, CsvInputPage& csv, TemplatePage& templatePage, JobController& jobs,
                   WindowPlace& place);

    void load();
    /** Writes every file; the failures' messages are thrown together. */
    void save();
    /** Writes the options and the template file; the failures' messages join `failures`. */
    void saveOptionsAndTemplate(QStringList& failures);

private:
    TForm& m_form;
    CsvInputPage& m_csv;
    TemplatePage& m_template;
    JobController& m_jobs;
    WindowPlace& m_place;
};
