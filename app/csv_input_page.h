// SPDX-License-Identifier: MIT
#pragma once

#include "app/window_parts.h"
#include "csv/csv_look.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class JobController;
class RecordInput;
class MessageCatalog;
class QObject;
class QTextDocument;
class QWidget;
class RunController;
class TBitBtn;
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TForm;
class TLabel;
class TPageControl;
class TPanel;
class TRadioButton;
class TRichEdit;
class TTabSheet;

/** What the CSV Input page's extraction of field names gives the rest of the window. */
class CsvInputWindow {
public:
    virtual ~CsvInputWindow() = default;
    /** Empties the menu of extracted field names. */
    virtual void resetFieldNameMenu() = 0;
    /** Fills it with the window's field names; "*All*" inserts `allNames` when given. */
    virtual void buildFieldNameMenu(const std::optional<QStringList>& allNames) = 0;
    /** The header the menu was built from, in column order. */
    virtual void setExtractedHeader(const QStringList& header) = 0;
};

/**
 * The CSV Input page: where the records come from (typed or pasted, or a file and its sheet),
 * how they are cut (separator, standard quoting, a header or not), the hint at what their first
 * lines look like, and the extraction of their field names.
 */
class CsvInputPage {
public:
    /** Creates the page in `pages` and its components through `form`. */
    CsvInputPage(TForm& form, TPageControl* pages, CsvInputWindow& window,
                 const MessageCatalog& messages, RunController& runs, JobController& jobs,
                 WindowLists& lists);
    ~CsvInputPage();
    /** The hidden caption buttons run `save` and `load`. */
    void onCaptionButtons(std::function<void()> save, std::function<void()> load);

    TTabSheet* page() const { return m_page; }
    /** The records as the input mode gives them; every run, the preview's too, reads them here. */
    std::unique_ptr<RecordInput> recordSource(InputReach reach) const;
    /** The separator chosen (TAB when nothing is selected). */
    QChar separatorInUse() const;
    bool standardCsv() const;
    /** Whether the first line is a record too. */
    bool noHeader() const;
    bool sortsFieldNames() const;
    /** Whether the records are read from a file. */
    bool fromFile() const;
    /** The records file's name as typed. */
    QString fileName() const;
    /** The sheet chosen; empty: none listed (the first is read). */
    QString sheetInUse() const;
    /** The sheet chosen when it is not the first; else empty. */
    QString chosenSheet() const;
    /** Reads the records from the file `name` from now on, as "Select..." does. */
    void selectCsvFile(const QString& name);
    /** Chooses the sheet `sheet` (its name or number from 1) when the box lists it. */
    void chooseSheet(const QString& sheet);
    /** Takes the records typed or pasted from now on. */
    void useTypedRecords();
    /** The folder records were chosen from last, where the file questions start. */
    const QString& recordsFolder() const { return m_csvFolder; }
    void setRecordsFolder(const QString& folder) { m_csvFolder = folder; }

    /** The header's names as the run would read them now; none without a header. */
    QStringList liveHeaderFieldNames() const;
    /** The fields of the first record (the header, when there is one); none when unreadable. */
    QStringList liveFirstRecord() const;

    /** The records typed or pasted as they are kept for the next start; nothing when too big. */
    std::optional<QByteArray> keptRecords() const;
    /** Puts back the records typed or pasted that the last start kept. */
    void setKeptRecords(const QString& text);
    /**
     * The options file sets `component` next: the sheet box first gets the sheets of the
     * records file that was read back before it.
     */
    void beforeLoading(const QObject* component);

    /** The editors whose changes the preview follows. */
    TRichEdit* recordsEditor() const { return RichEditRecords; }
    /** The components whose changes are a job's besides the options' (the records' source). */
    QList<QObject*> jobInputs() const;
    QList<QWidget*> runInputs() const;
    QList<QWidget*> tabOrder() const;

    /** The most the records editor keeps for the next start, in bytes of UTF-8. */
    static constexpr qint64 KeptRecordsBytes = qint64(16) << 20;

private:
    // The page's components.
    TRichEdit* RichEditRecords;
    TPanel* Panel2;
    TLabel* Label3;
    TLabel* Label1;
    TComboBox* ComboBoxDelimiter;
    TRadioButton* RadioButtonMemo;
    TRadioButton* RadioButtonFile;
    TEdit* EditFileName;
    TBitBtn* BitBtnSelectCSVFile;
    TButton* ButtonSaveCaptions;
    TButton* ButtonLoadCaptions;
    TPanel* Panel3;
    TLabel* Label5;
    TButton* ButtonExtractFieldNames;
    TCheckBox* CheckBoxSortFieldNames;
    TCheckBox* CheckBoxStandardCsv;
    TLabel* LabelCsvLook;
    TButton* ButtonUseCsvLook;
    TCheckBox* CheckBoxNoHeader;
    TLabel* LabelSheet;
    TComboBox* ComboBoxSheet;

    void create(TPageControl* pages);
    /**
     * The records editor shows one of two documents: the records typed or pasted, or the notice
     * of file mode. The records stay whatever the mode, with their undo, and the notice is never
     * part of them.
     */
    void createRecordsDocuments();
    void arrange();
    void connectHandlers();
    void radioButtonMemoFileClick();
    void selectClick();
    /** Lists the sheets of the records file when it is a spreadsheet; the box shows for two. */
    void showSheets();
    void extractFieldNamesClick();
    /** Looks at the first lines of the records as they are now, then shows what it saw. */
    void lookAtRecords();
    /** Shows the hint when the first lines looked at disagree with the separator or quoting. */
    void showCsvLook();
    /** Takes the separator and standard quoting that the first lines of the records show. */
    void useCsvLookClick();

    TForm& m_form;
    CsvInputWindow& m_window;
    const MessageCatalog& m_messages;
    RunController& m_runs;
    JobController& m_jobs;
    WindowLists& m_lists;
    TTabSheet* m_page = nullptr;
    QTextDocument* m_records = nullptr;
    QTextDocument* m_fileNotice = nullptr;
    // Where the file questions start: the folder of the CSV file chosen last.
    QString m_csvFolder;
    // The hint about what the first lines of new records look like, and its button.
    QWidget* m_csvLookArea = nullptr;
    std::optional<CsvLook> m_csvLook;
};
