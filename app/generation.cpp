// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include "app/component_settings.h"
#include "app/groups_page.h"
#include "app/job_controller.h"
#include "app/template_page.h"

#include "app/message_catalog.h"
#include "app/run_controller.h"

#include "app/background_run.h"
#include "app/editor_records.h"
#include "codegen/generation_run.h"
#include "codegen/placeholders.h"
#include "codegen/run_settings.h"
#include "core/editor_lines.h"
#include "core/file_output.h"
#include "core/input_guard.h"
#include "options/option_table.h"
#include "sheets/record_file.h"
#include "widgets/dialogs.h"
#include "widgets/editor_text.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <memory>

RunSettings TForm1::runSettings() const {
    RunSettings settings = componentSettings(*this);
    settings.templateText = m_template->templateText();
    return settings;
}

std::optional<RunSettings> TForm1::settingsForRun() {
    m_lists.templateFields.clear();
    if (!m_template->checkPrefixSuffix())
        return std::nullopt;
    RunSettings settings = runSettings();
    // The run refuses a size that is no number; the user lands where it can be put right.
    if (!parseGroupSize(settings.groups.size)) {
        m_groups->showGroupSize();
    }
    return settings;
}

void TForm1::refuseReplacingInput(const QString& file, Writing writing) const {
    // The window's own Quelbrix.tpl and .ini are its state, written when it likes: no input.
    std::vector<RunInput> inputs;
    if (RadioButtonFile->isChecked() && !EditFileName->text().isEmpty())
        inputs.push_back({QStringLiteral("records"), EditFileName->text()});
    if (writing != Writing::Template && !m_template->templateFile().isEmpty())
        inputs.push_back({QStringLiteral("template"), m_template->templateFile()});
    if (writing != Writing::Job && !m_jobs->jobFile().isEmpty())
        inputs.push_back({QStringLiteral("job"), m_jobs->jobFile()});
    refuseOutputOverInput(file, inputs);
}

std::unique_ptr<LineSource> TForm1::recordSource(InputReach reach) const {
    if (reach == InputReach::Glance)
        return std::make_unique<CutLines>(recordSource(InputReach::Start), GlanceLineBytes,
                                          CheckBoxStandardCsv->isChecked());
    // A file is read line by line as the run goes, so its start costs what a small file costs.
    if (RadioButtonFile->isChecked())
        return openRecordFile(EditFileName->text(), sheetInUse());
    // The whole text is split fastest in one pass; the start is taken line by line.
    if (reach == InputReach::Start)
        return std::make_unique<DocumentLines>(m_records);
    return std::make_unique<EditorLines>(splitEditorLines(m_records->toRawText()));
}

void TForm1::showSheets() {
    QStringList names;
    const QString file = EditFileName->text();
    try {
        names = recordFormatFor(file).tables(file);
    } catch (const FileError&) {
        // The run says what is wrong with the file; the box just has nothing to offer.
    }
    const QString before = ComboBoxSheet->currentText();
    {
        const QSignalBlocker quiet(ComboBoxSheet);
        ComboBoxSheet->clear();
        ComboBoxSheet->addItems(names);
        ComboBoxSheet->setCurrentIndex(std::max<int>(0, int(names.indexOf(before))));
    }
    const bool choice = names.size() > 1;
    LabelSheet->setVisible(choice);
    ComboBoxSheet->setVisible(choice);
}

QString TForm1::sheetInUse() const {
    return ComboBoxSheet->count() > 0 ? ComboBoxSheet->currentText() : QString();
}

void TForm1::chooseSheet(const QString& sheet) {
    int item = ComboBoxSheet->findText(sheet, Qt::MatchExactly);
    bool number = false;
    if (item < 0)
        item = sheet.toInt(&number) - 1;
    if (item >= 0 && item < ComboBoxSheet->count())
        ComboBoxSheet->setCurrentIndex(item);
}
