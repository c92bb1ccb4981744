// SPDX-License-Identifier: MIT
#include "app/columns_page.h"

#include "app/message_catalog.h"
#include "app/run_controller.h"
#include "codegen/code_sinks.h"
#include "codegen/generation_run.h"
#include "core/app_error.h"
#include "csv/record_source.h"
#include "widgets/components.h"
#include "widgets/form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Profiles the records and shows the result as a table where the user sets a type and a key for
// each column. showProfile() rebuilds the rows and m_choices from m_profile, so one index means
// the same column in all three; edits come back through noteChoice(). m_profiled holds the inputs
// text of the last finished profile, and a different current text makes typedColumns() profile
// again. pageShown() also leaves out the inputs in m_failed. Choices for columns that the profile
// lacks wait in m_kept and return when a profile has their name.
constexpr ColumnType AllTypes[] = {
    ColumnType::Boolean,   ColumnType::Integer, ColumnType::BigInteger,
    ColumnType::Decimal,   ColumnType::Float,   ColumnType::Date,
    ColumnType::Timestamp, ColumnType::Time,    ColumnType::Text,
};

/** The inferred type as the table shows it: a decimal with its precision and scale. */
QString inferredText(const ColumnProfile& column) {
    const QString name = columnTypeName(column.type);
    if (column.type != ColumnType::Decimal)
        return name;
    return QStringLiteral("%1(%2,%3)").arg(name).arg(column.precision).arg(column.scale);
}

QTableWidgetItem* readOnlyItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

ColumnsPage::ColumnsPage(TForm& form, TPageControl* pages, ColumnsWindow& window,
                         const MessageCatalog& messages, RunController& runs)
    : m_form(form), m_window(window), m_messages(messages), m_runs(runs) {
    // Its tab follows "Records in groups".
    m_page = form.make<TTabSheet>("TabSheetColumns", pages);
    m_page->setCaption(QStringLiteral("Columns"));
    ButtonProfileRecords = form.make<TButton>("ButtonProfileRecords", m_page);
    ButtonProfileRecords->setText(QStringLiteral("&Profile records"));
    LabelColumnsRecords = form.make<TLabel>("LabelColumnsRecords", m_page);
    LabelColumnsRecords->setText(
        QStringLiteral("No profile yet: it reads every record and shows each column's type."));
    StringGridColumns = form.make<TStringGrid>("StringGridColumns", m_page);
    // The SQL that sql and ident write where their filters name none.
    LabelDialect = form.make<TLabel>("LabelDialect", m_page);
    LabelDialect->setText(QStringLiteral("SQL &dialect"));
    ComboBoxDialect = form.make<TComboBox>("ComboBoxDialect", m_page);
    ComboBoxDialect->addItems({QStringLiteral("standard SQL"), QStringLiteral("PostgreSQL"),
                               QStringLiteral("MySQL / MariaDB"), QStringLiteral("SQLite"),
                               QStringLiteral("SQL Server"), QStringLiteral("Oracle")});
    LabelDialect->setBuddy(ComboBoxDialect);
    arrange();

    QObject::connect(ButtonProfileRecords, &QPushButton::clicked, m_page,
                     form.guarded([this] { profileRecords(); }));
    QObject::connect(pages, &QTabWidget::currentChanged, m_page, [this] { pageShown(); });
    // Among the items only the key box can be changed by the user. The type boxes are cell
    // widgets, which raise no itemChanged, so showProfile() connects each of them itself.
    QObject::connect(StringGridColumns, &QTableWidget::itemChanged, m_page,
                     [this](QTableWidgetItem* item) {
                         if (item->column() == HeadKey)
                             noteChoice(item->row());
                     });
}

ColumnsPage::~ColumnsPage() = default;

void ColumnsPage::arrange() {
    auto* layout = new QVBoxLayout(m_page);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* top = new QHBoxLayout;
    top->addWidget(ButtonProfileRecords);
    top->addWidget(LabelColumnsRecords, 1);
    top->addSpacing(12);
    top->addWidget(LabelDialect);
    top->addWidget(ComboBoxDialect);
    layout->addLayout(top);
    layout->addWidget(StringGridColumns, 1);
    LabelColumnsRecords->setWordWrap(true);
    // HeadSamples is the last value of Head, with the number 6, so this makes 7 columns. A new
    // head belongs before it, and the caption with the head texts needs one more part at the same
    // position.
    StringGridColumns->setColumnCount(HeadSamples + 1);
    StringGridColumns->verticalHeader()->setVisible(false);
    StringGridColumns->horizontalHeader()->setStretchLastSection(true);
    StringGridColumns->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGridColumns->setSelectionMode(QAbstractItemView::SingleSelection);
    // The heads follow a caption file: they are read again whenever the page is shown.
    StringGridColumns->setHorizontalHeaderLabels(
        m_messages.text(Message::CaptionColumnHeads).split(u'|'));
}

QList<QWidget*> ColumnsPage::runInputs() const {
    return {ButtonProfileRecords, StringGridColumns};
}

QList<QWidget*> ColumnsPage::tabOrder() const {
    return {ButtonProfileRecords, ComboBoxDialect, StringGridColumns};
}

bool ColumnsPage::profileRecords() {
    const RunSettings settings = m_window.runSettings();
    // Taken before the run, because the window goes on handling events during it. The text stored
    // afterwards has to describe what was read, not what the controls hold by then.
    const QString inputs = m_window.profileInputs();
    const RunMessages messages = m_messages.runMessages();
    GenerationResult result;
    try {
        const std::unique_ptr<RecordInput> source = m_window.recordSource(InputReach::All);
        if (!m_runs.runInWindow([&](RunObserver& observer) {
                ::profileRecords(settings, *source, result, messages, &observer);
            }))
            return false;
    } catch (...) {
        // Covers a failure to open the records as well as one during the run. pageShown() will not
        // try these inputs again by itself, but the button and typedColumns() still do.
        m_failed = inputs;
        throw;
    }
    m_runs.showRunEnd(result);
    // A cancel sets neither m_profiled nor m_failed, so the next visit to the page profiles again
    // if the inputs still differ from the profile shown.
    if (result.stopped)
        return false;
    m_profile = columnProfiles(result.columns, result.fieldNames.value_or(QStringList()));
    // Empty records have no header, not one column without a name.
    if (result.records == 0 && m_profile.size() == 1 && m_profile.front().name.isEmpty())
        m_profile.clear();
    m_profiled = inputs;
    try {
        LabelColumnsRecords->setText(
            m_messages.text(Message::MsgColumnsRead, {qlonglong(result.records)}));
    } catch (const AppError&) {
        // A caption file's faulty text gives way to the bare number.
        LabelColumnsRecords->setText(QString::number(result.records));
    }
    showProfile();
    return true;
}

std::optional<TypedColumns> ColumnsPage::typedColumns() {
    // Before the first profile m_profiled is empty and differs from whatever text the window
    // gives, so the first call always profiles. When the texts match, profileRecords() is not
    // called at all.
    if (m_profiled != m_window.profileInputs() && !profileRecords())
        return std::nullopt;
    // The :: is needed to reach the free function; the bare name would find this method.
    return ::typedColumns(m_profile, m_choices);
}

std::vector<ColumnSetting> ColumnsPage::columnSettings() const {
    std::vector<ColumnSetting> columns;
    // Entries with neither a type nor a key are left out, so a column the user never touched does
    // not appear in the job.
    for (const ColumnChoices* list : {&m_choices, &m_kept})
        for (const ColumnChoice& choice : *list)
            if (choice.type || choice.key)
                columns.push_back(ColumnSetting{choice.name, choice.type, choice.key});
    return columns;
}

void ColumnsPage::setColumnSettings(const std::vector<ColumnSetting>& columns) {
    ColumnChoices choices;
    for (const ColumnSetting& column : columns)
        choices.push_back(ColumnChoice{column.name, column.type, column.key});
    // Shown with the next profile; until then they are what the window keeps.
    m_kept = std::move(choices);
    // Blanked, not removed, so that m_choices keeps one entry for each row shown. Left as they
    // were, the old choices would be merged with the job's in showProfile() and outlive it.
    for (ColumnChoice& shown : m_choices)
        shown = ColumnChoice{shown.name, std::nullopt, false};
    if (!m_profile.empty())
        showProfile();
}

void ColumnsPage::showProfile() {
    // Gathers shown and kept choices before both lists are rebuilt. If "id" was set to Integer and
    // "city" was a key, and the new profile has "id" and "name", then m_choices becomes "id" with
    // Integer and a blank "name", while "city" moves to m_kept.
    ColumnChoices before = std::move(m_choices);
    before.insert(before.end(), m_kept.begin(), m_kept.end());
    m_choices.clear();
    m_kept.clear();
    for (const ColumnProfile& column : m_profile) {
        ColumnChoice choice{column.name, std::nullopt, false};
        // Runs through the whole list, so the last entry that sets something wins; blank ones
        // never replace a choice.
        for (const ColumnChoice& old : before)
            if (old.name == column.name && (old.type || old.key))
                choice = old;
        m_choices.push_back(choice);
    }
    for (const ColumnChoice& old : before) {
        const bool shown = std::any_of(m_choices.begin(), m_choices.end(),
                                       [&](const ColumnChoice& c) { return c.name == old.name; });
        if (!shown && (old.type || old.key))
            m_kept.push_back(old);
    }

    // Filling the cells would otherwise raise itemChanged and report the stored keys as changes by
    // the user, through noteChoice() and m_changed. Only the widget's own signals are blocked, so
    // its model still updates the view.
    QSignalBlocker quiet(StringGridColumns);
    StringGridColumns->clearContents();
    StringGridColumns->setRowCount(int(m_profile.size()));
    StringGridColumns->setHorizontalHeaderLabels(
        m_messages.text(Message::CaptionColumnHeads).split(u'|'));
    const QString inferred = m_messages.text(Message::CaptionColumnInferred);
    for (int row = 0; row < int(m_profile.size()); ++row) {
        const ColumnProfile& column = m_profile[std::size_t(row)];
        const ColumnChoice& choice = m_choices[std::size_t(row)];
        StringGridColumns->setItem(row, HeadName, readOnlyItem(column.name));
        StringGridColumns->setItem(row, HeadInferred, readOnlyItem(inferredText(column)));
        auto* use = new TComboBox(StringGridColumns);
        use->addItem(inferred);
        for (ColumnType type : AllTypes)
            use->addItem(columnTypeName(type));
        // Entry 0 is the inferred type, which shifts the others by one: Integer is AllTypes[1] and
        // so entry 2. noteChoice() takes the 1 off again, so both places and the order of AllTypes
        // must stay in step.
        if (choice.type)
            use->setCurrentIndex(
                int(std::find(std::begin(AllTypes), std::end(AllTypes), *choice.type) -
                    std::begin(AllTypes)) +
                1);
        // Connected only after the index is set. The blocker above covers the table, not this box,
        // so an earlier connection would pass a stored type on as a new choice.
        QObject::connect(use, &QComboBox::currentIndexChanged, m_page,
                         [this, row] { noteChoice(row); });
        StringGridColumns->setCellWidget(row, HeadUse, use);
        auto* key = new QTableWidgetItem;
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        key->setCheckState(choice.key ? Qt::Checked : Qt::Unchecked);
        StringGridColumns->setItem(row, HeadKey, key);
        // Shown as a box that cannot be changed: the data says it, not the user.
        auto* nullable = readOnlyItem(QString());
        nullable->setCheckState(column.hasEmpty ? Qt::Checked : Qt::Unchecked);
        nullable->setFlags(Qt::ItemIsSelectable);
        StringGridColumns->setItem(row, HeadNullable, nullable);
        auto* longest = readOnlyItem(QLocale().toString(column.longest));
        longest->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        StringGridColumns->setItem(row, HeadLongest, longest);
        StringGridColumns->setItem(row, HeadSamples,
                                   readOnlyItem(column.samples.join(QStringLiteral("  |  "))));
    }
    StringGridColumns->resizeColumnsToContents();
}

void ColumnsPage::noteChoice(int row) {
    // Also catches the -1 that an item reports when it is in no table.
    if (row < 0 || std::size_t(row) >= m_choices.size())
        return;
    ColumnChoice& choice = m_choices[std::size_t(row)];
    if (const auto* use = qobject_cast<QComboBox*>(StringGridColumns->cellWidget(row, HeadUse))) {
        const int index = use->currentIndex();
        // Entry 0 and the -1 of a box without a selection both mean that the inferred type
        // applies. Entry 2 gives AllTypes[1], Integer.
        choice.type = index > 0 && index <= int(std::size(AllTypes))
                          ? std::optional(AllTypes[index - 1])
                          : std::nullopt;
    }
    if (const QTableWidgetItem* key = StringGridColumns->item(row, HeadKey))
        choice.key = key->checkState() == Qt::Checked;
    if (m_changed)
        m_changed();
}

void ColumnsPage::pageShown() {
    // The signal comes for a switch to whichever tab, so visits to other pages end here.
    if (m_page->pageControl()->currentWidget() != m_page)
        return;
    // A caption file loaded since may have changed them.
    StringGridColumns->setHorizontalHeaderLabels(
        m_messages.text(Message::CaptionColumnHeads).split(u'|'));
    if (m_runs.going())
        return;
    const QString inputs = m_window.profileInputs();
    if (m_profiled == inputs || m_failed == inputs)
        return;
    // After the switch has been painted: the run keeps the window live meanwhile.
    QTimer::singleShot(0, m_page, m_form.guarded([this] {
        // Tested again because the user may have left the page, started a run or had the records
        // profiled between the posting and this call. With m_page as the context, the call is
        // dropped if the page is gone by then.
        if (m_page->pageControl()->currentWidget() == m_page && !m_runs.going() &&
            m_profiled != m_window.profileInputs())
            profileRecords();
    }));
}
