// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include "app/run_controller.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>
#include <utility>

namespace {
/** A page: its settings panel on top, the editor filling the rest, an optional bottom panel. */
void arrangePage(QWidget* page, QWidget* top, QWidget* editor, QWidget* bottom = nullptr) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(editor, 1);
    if (bottom)
        layout->addWidget(bottom);
}
} // namespace

void TForm1::arrangeControls() {
    // No fixed minimum: the layouts give one at which every control keeps the room its caption
    // needs, and it follows the captions when a caption file changes them.
    resize(800, 480);

    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->setMenuBar(MainMenu1);
    window->addWidget(PageControl1, 1);
    window->addWidget(Panel1);

    auto* bottomStrip = new QHBoxLayout(Panel1);
    bottomStrip->setContentsMargins(8, 6, 8, 6);
    m_runs->arrangeIn(bottomStrip);
    bottomStrip->addStretch(1);
    bottomStrip->addWidget(ButtonAbout);

    // CSV Input
    arrangePage(TabSheetCSV, Panel2, RichEditRecords, Panel3);
    auto* csvTop = new QGridLayout(Panel2);
    csvTop->setContentsMargins(8, 8, 8, 4);
    csvTop->addWidget(Label3, 0, 0);
    auto* separatorRow = new QHBoxLayout;
    separatorRow->addWidget(ComboBoxDelimiter);
    separatorRow->addSpacing(12);
    separatorRow->addWidget(CheckBoxStandardCsv);
    separatorRow->addStretch(1);
    separatorRow->addWidget(ButtonSaveCaptions);
    separatorRow->addWidget(ButtonLoadCaptions);
    csvTop->addLayout(separatorRow, 0, 1, 1, 3);
    // What the first lines of new records look like, under the settings it would change.
    auto* lookRow = new QHBoxLayout(m_csvLookArea);
    lookRow->setContentsMargins(0, 0, 0, 0);
    lookRow->addWidget(LabelCsvLook, 1);
    lookRow->addWidget(ButtonUseCsvLook);
    // One line where there is room; a long translation wraps rather than widen the window.
    LabelCsvLook->setAutoSize(false);
    LabelCsvLook->setWordWrap(true);
    m_csvLookArea->hide();
    csvTop->addWidget(m_csvLookArea, 1, 0, 1, 4);
    csvTop->addWidget(RadioButtonMemo, 2, 0, 1, 2);
    // Beside the records' source: it says how the records begin, wherever they come from.
    csvTop->addWidget(CheckBoxNoHeader, 2, 2, 1, 2, Qt::AlignRight);
    csvTop->addWidget(RadioButtonFile, 3, 0);
    csvTop->addWidget(EditFileName, 3, 1, 1, 2);
    csvTop->addWidget(BitBtnSelectCSVFile, 3, 3);
    auto* sheetRow = new QHBoxLayout;
    sheetRow->addWidget(LabelSheet);
    sheetRow->addWidget(ComboBoxSheet, 1);
    csvTop->addLayout(sheetRow, 4, 1, 1, 2);
    csvTop->addWidget(Label1, 5, 0, 1, 4);
    csvTop->setColumnStretch(2, 1);

    auto* csvBottom = new QVBoxLayout(Panel3);
    csvBottom->setContentsMargins(8, 4, 8, 8);
    csvBottom->addWidget(Label5);
    auto* extractRow = new QHBoxLayout;
    extractRow->addWidget(ButtonExtractFieldNames);
    extractRow->addSpacing(12);
    extractRow->addWidget(CheckBoxSortFieldNames);
    extractRow->addStretch(1);
    csvBottom->addLayout(extractRow);

    // The message store is never seen: its labels sit on their hidden page without a layout, so
    // their long texts do not widen the window.

    arrangeTabOrder();
}

void TForm1::arrangeTabOrder() {
    // Page by page, top to bottom and left to right as the controls are seen; the tab bar
    // comes first and the About button last.
    // The tab bar itself, not the page control: ordering the page control would order the last
    // control inside its pages.
    const QList<QWidget*> order{PageControl1->tabBar(), ComboBoxDelimiter,
                                CheckBoxStandardCsv,    ButtonSaveCaptions,
                                ButtonUseCsvLook,       ButtonLoadCaptions,
                                RadioButtonMemo,        CheckBoxNoHeader,
                                RadioButtonFile,        EditFileName,
                                BitBtnSelectCSVFile,    ComboBoxSheet,
                                RichEditRecords,        ButtonExtractFieldNames,
                                CheckBoxSortFieldNames, EditPrefixSuffix,
                                CheckBoxPreview,        EditQuote,
                                EditPrefixUserDef,      EditSuffixUserDef,
                                EditSepAllFields,       BitBtnLoadCodeTemplate,
                                BitBtnSaveCodeTemplate, RichEditCodeTemplate,
                                RichEditPreview,        CheckBoxTemplateComment,
                                CheckBoxReplace1,       EditFind1,
                                EditReplace1,           CheckBoxQuotes,
                                CheckBoxReplace2,       EditFind2,
                                EditReplace2,           CheckBoxCodeClear,
                                CheckBoxReplace3,       EditFind3,
                                EditReplace3,           CheckBoxCRLF,
                                ComboBoxEscape,         CheckBoxEmptyNull,
                                EditFileNameTemplate,   BitBtnGenerateToFolder,
                                ButtonGenerateCode,     ComboBoxLineEnds,
                                BitBtnSaveCode,         BitBtnGenerateToFile,
                                RichEditCode,           EditBetweenRecords,
                                EditAfterLast,          EditGroupHeader,
                                EditGroupFooter,        EditGroupSize,
                                ButtonCancelRun,        ButtonAbout};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}
