// SPDX-License-Identifier: MIT
#include "app/groups_page.h"

#include "widgets/components.h"
#include "widgets/form.h"

#include <QGridLayout>
#include <utility>

// Builds the tab page for the texts around records and groups, the group size and the field that
// starts a new group. The constructor makes a label and an edit per setting through the form and
// only then calls arrange, which lays out the pointers filled so far. The page keeps no copy of
// what is typed: groupHeader reads its edit when asked. The show methods bring the page to the
// front and put the keyboard in the edit concerned.
GroupsPage::GroupsPage(TForm& form, TPageControl* pages) {
    // Its tab follows "Generate Code" (the message page's tab is hidden).
    m_page = form.make<TTabSheet>("TabSheetGroups", pages);
    m_page->setCaption(QStringLiteral("Records in groups"));
    // The pointers are passed by reference, so each call fills two of the page's members. The
    // buddy link lets the letter after & in the caption move the keyboard to the edit.
    const auto groupRow = [&](const char* labelName, const char* caption, const char* editName,
                              TLabel*& label, TEdit*& edit) {
        label = form.make<TLabel>(labelName, m_page);
        label->setText(QString::fromUtf8(caption));
        edit = form.make<TEdit>(editName, m_page);
        label->setBuddy(edit);
    };
    groupRow("LabelBetweenRecords", "text &between records", "EditBetweenRecords",
             LabelBetweenRecords, EditBetweenRecords);
    groupRow("LabelAfterLast", "text after the &last record of a group", "EditAfterLast",
             LabelAfterLast, EditAfterLast);
    groupRow("LabelGroupHeader", "&header line before each group", "EditGroupHeader",
             LabelGroupHeader, EditGroupHeader);
    groupRow("LabelGroupFooter", "&footer line after each group", "EditGroupFooter",
             LabelGroupFooter, EditGroupFooter);
    groupRow("LabelGroupSize", "records per &group (0: all in one group)", "EditGroupSize",
             LabelGroupSize, EditGroupSize);
    EditGroupSize->setText(QStringLiteral("0"));
    groupRow("LabelGroupBy", "&new group wherever this field's value changes", "EditGroupBy",
             LabelGroupBy, EditGroupBy);
    LabelGroupEscapes = form.make<TLabel>("LabelGroupEscapes", m_page);
    LabelGroupEscapes->setText(QStringLiteral(
        "In these texts \\t stands for a tab, \\n for a line break and \\\\ "
        "for a backslash. Placeholders apply only to the header and footer of groups "
        "by value (the group's first record's, @@#group@@ and, in the footer, @@#count@@); "
        "the replacements of the Generate Code page never do."));
    arrange();
}

void GroupsPage::arrange() {
    // Each label beside its edit, the note on escapes below them.
    auto* groups = new QGridLayout(m_page);
    groups->setContentsMargins(8, 8, 8, 8);
    const std::pair<TLabel*, TEdit*> groupRows[] = {
        {LabelBetweenRecords, EditBetweenRecords}, {LabelAfterLast, EditAfterLast},
        {LabelGroupHeader, EditGroupHeader},       {LabelGroupFooter, EditGroupFooter},
        {LabelGroupSize, EditGroupSize},           {LabelGroupBy, EditGroupBy}};
    // After the loop row is 6: the note takes row 6 across both columns, and the empty row 7 takes
    // the spare height, so the rows stay together at the top.
    int row = 0;
    for (const auto& [label, edit] : groupRows) {
        groups->addWidget(label, row, 0);
        groups->addWidget(edit, row, 1);
        ++row;
    }
    EditGroupSize->setMaximumWidth(120);
    EditGroupBy->setMaximumWidth(240);
    LabelGroupBy->setWordWrap(true);
    LabelGroupEscapes->setWordWrap(true);
    groups->addWidget(LabelGroupEscapes, row, 0, 1, 2);
    groups->setColumnStretch(1, 1);
    groups->setRowStretch(row + 1, 1);
}

void GroupsPage::showGroupSize() {
    m_page->pageControl()->setCurrentWidget(m_page);
    EditGroupSize->setFocus();
}

// The old field name is selected, so typing replaces it.
void GroupsPage::showGroupBy() {
    m_page->pageControl()->setCurrentWidget(m_page);
    EditGroupBy->selectAll();
    EditGroupBy->setFocus();
}

QString GroupsPage::groupHeader() const {
    return EditGroupHeader->text();
}

// The same order as the rows in arrange; an edit added there belongs here too.
QList<QWidget*> GroupsPage::tabOrder() const {
    return {EditBetweenRecords, EditAfterLast, EditGroupHeader,
            EditGroupFooter,    EditGroupSize, EditGroupBy};
}
