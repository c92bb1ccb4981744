// SPDX-License-Identifier: MIT
#pragma once

#include "app/column_choices.h"
#include "app/window_parts.h"
#include "codegen/column_profile.h"
#include "codegen/run_settings.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MessageCatalog;
class RecordInput;
class RunController;
class QWidget;
class TButton;
class TComboBox;
class TForm;
class TLabel;
class TPageControl;
class TStringGrid;
class TTabSheet;

/** What the Columns page takes from the rest of the window. */
class ColumnsWindow {
public:
    virtual ~ColumnsWindow() = default;
    /** Every setting of a run as the controls hold them now. */
    virtual RunSettings runSettings() const = 0;
    /** The records as the input mode gives them. */
    virtual std::unique_ptr<RecordInput> recordSource(InputReach reach) const = 0;
    /**
     * A text that changes whenever what a profile reads changes: the records or their file,
     * how they are cut, the template's date and decimal filters.
     */
    virtual QString profileInputs() const = 0;
};

/**
 * The Columns page: the profile of every record's values, a row per column (its name, the type
 * its values fit, the type to use, whether it is a key, whether it has empty values, its longest
 * value and a few samples). The types and keys set here make the SQL templates.
 */
class ColumnsPage {
public:
    /** Creates the page in `pages` and its components through `form`. */
    ColumnsPage(TForm& form, TPageControl* pages, ColumnsWindow& window,
                const MessageCatalog& messages, RunController& runs);
    ~ColumnsPage();

    TTabSheet* page() const { return m_page; }
    QList<QWidget*> runInputs() const;
    QList<QWidget*> tabOrder() const;

    /**
     * Profiles the records as they are now, off the window's thread; false when it was
     * cancelled or the window goes (the profile shown before stays). Throws AppError.
     */
    bool profileRecords();
    /**
     * The columns with the types and keys set, profiling first when there is no profile or the
     * records changed since; nothing when that profile was cancelled.
     */
    std::optional<TypedColumns> typedColumns();
    /** What the user set, a row per column of the profile shown. */
    const ColumnChoices& choices() const { return m_choices; }
    /** The types and keys set, as a job keeps them: the columns shown, then those kept. */
    std::vector<ColumnSetting> columnSettings() const;
    /** A job's types and keys, for the columns of their names now and in profiles to come. */
    void setColumnSettings(const std::vector<ColumnSetting>& columns);
    /** `changed` runs whenever the user sets a type or a key. */
    void onChoiceChanged(std::function<void()> changed) { m_changed = std::move(changed); }

private:
    // The page's components.
    TButton* ButtonProfileRecords;
    TLabel* LabelDialect;
    TComboBox* ComboBoxDialect;
    TLabel* LabelColumnsRecords;
    TStringGrid* StringGridColumns;

    enum Head { HeadName, HeadInferred, HeadUse, HeadKey, HeadNullable, HeadLongest, HeadSamples };
    void arrange();
    /** Fills the table from the profile, keeping what the user set for columns of the same name. */
    void showProfile();
    /** The row's type box and key box into m_choices. */
    void noteChoice(int row);
    /** Profiles when the page is shown and what it read changed. */
    void pageShown();

    TForm& m_form;
    ColumnsWindow& m_window;
    const MessageCatalog& m_messages;
    RunController& m_runs;
    TTabSheet* m_page = nullptr;
    std::vector<ColumnProfile> m_profile;
    ColumnChoices m_choices;
    // Choices of columns the shown profile lacks (a job's, for other records): kept, not shown.
    ColumnChoices m_kept;
    std::function<void()> m_changed;
    // What the shown profile read; none before the first.
    std::optional<QString> m_profiled;
    // What the last profile that failed read: showing the page does not fail again on it.
    std::optional<QString> m_failed;
};
