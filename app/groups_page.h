// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>

class QWidget;
class TEdit;
class TForm;
class TLabel;
class TPageControl;
class TTabSheet;

/** The Records in groups page: the texts between records and around each group, its size. */
class GroupsPage {
public:
    /** Creates the page in `pages` and its components through `form`. */
    GroupsPage(TForm& form, TPageControl* pages);

    TTabSheet* page() const { return m_page; }
    /** Takes the user to the group size, which a run refused. */
    void showGroupSize();
    /** Takes the user to the field of groups by value, selected, which a run refused. */
    void showGroupBy();
    /** The header line before each group, as typed. */
    QString groupHeader() const;
    /** The page's controls in tab order. */
    QList<QWidget*> tabOrder() const;

private:
    // The page's components.
    TLabel* LabelBetweenRecords;
    TEdit* EditBetweenRecords;
    TLabel* LabelAfterLast;
    TEdit* EditAfterLast;
    TLabel* LabelGroupHeader;
    TEdit* EditGroupHeader;
    TLabel* LabelGroupFooter;
    TEdit* EditGroupFooter;
    TLabel* LabelGroupSize;
    TEdit* EditGroupSize;
    TLabel* LabelGroupBy;
    TEdit* EditGroupBy;
    TLabel* LabelGroupEscapes;

    void arrange();

    TTabSheet* m_page;
};
