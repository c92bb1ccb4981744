// SPDX-License-Identifier: MIT
#include "app/placeholder_highlighter.h"
#include "fake_dialogs.h"

#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace window_driver;

namespace {

/** A little longer than the pause after the last change. */
constexpr int Settle = TForm1::LiveUpdateDelayMs + 100;

/** Types `text` key by key; a line break is the Return key. */
void type(QWidget* editor, const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, lines[i]);
    }
}

struct LiveWindow : MainWindowFixture {
    LiveWindow() {
        comboBox(form, "ComboBoxDelimiter")->setCurrentIndex(1); // ";"
        form->show();
        showPage(form, "TabSheetCSV");
    }
    void typeRecords(const QString& text) {
        showPage(form, "TabSheetCSV");
        richEdit(form, "RichEditRecords")->setFocus();
        type(richEdit(form, "RichEditRecords"), text);
    }
    void typeTemplate(const QString& text) {
        showPage(form, "TabSheetTemplate");
        richEdit(form, "RichEditCodeTemplate")->setFocus();
        type(richEdit(form, "RichEditCodeTemplate"), text);
    }
    /** Waits out the pause; a busy machine may take a little longer to run the update. */
    void settle() {
        QTest::qWait(Settle);
        (void)QTest::qWaitFor([this] { return !form->liveUpdatePending(); }, 5000);
    }
};

enum class Look { Known, Unknown, OpenMark };

/** One highlighted piece of a template line. */
struct Range {
    int line;
    int start;
    int length;
    Look look;
    bool operator==(const Range&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Range& r) {
    const char* looks[] = {"known", "unknown", "open mark"};
    return os << "{line " << r.line << ", " << r.start << "+" << r.length << " "
              << looks[int(r.look)] << "}";
}

/** The highlighted pieces of every line, told apart by their looks. */
std::vector<Range> highlights(const QPlainTextEdit* editor) {
    std::vector<Range> out;
    for (QTextBlock b = editor->document()->firstBlock(); b.isValid(); b = b.next()) {
        for (const QTextLayout::FormatRange& f : b.layout()->formats()) {
            Look look = Look::Unknown;
            if (f.format == PlaceholderHighlighter::knownFormat())
                look = Look::Known;
            else if (f.format == PlaceholderHighlighter::openMarkFormat())
                look = Look::OpenMark;
            else
                EXPECT_EQ(f.format, PlaceholderHighlighter::unknownFormat());
            out.push_back({b.blockNumber(), f.start, f.length, look});
        }
    }
    return out;
}

TEST(PlaceholderHighlightTest, TypedPlaceholdersShowWhetherTheHeaderHasThem) {
    LiveWindow w;
    w.typeRecords(QStringLiteral("ID;Name\n1;Ann"));
    w.typeTemplate(QStringLiteral("x @@id@@ @@Nope@@ @@@@ @@ Name@@ @@NAME"));
    w.settle();
    EXPECT_EQ(highlights(richEdit(w.form, "RichEditCodeTemplate")),
              (std::vector<Range>{{0, 2, 6, Look::Known},     // matched as the run matches names
                                  {0, 9, 8, Look::Unknown},   // not in the header
                                  {0, 23, 9, Look::Unknown},  // the blank is part of the name
                                  {0, 33, 2, Look::OpenMark}, // never closed
                                  {0, 35, 4, Look::Unknown}}));
    // "@@@@" is an empty name, which the run leaves alone: not marked.

    // Another header: the same template is read again.
    comboBox(w.form, "ComboBoxDelimiter")
        ->setCurrentIndex(2); // ",": the header is one name "ID;Name"
    w.settle();
    EXPECT_EQ(highlights(richEdit(w.form, "RichEditCodeTemplate"))[0].look, Look::Unknown);
    // Another prefix/suffix.
    comboBox(w.form, "ComboBoxDelimiter")->setCurrentIndex(1);
    lineEdit(w.form, "EditPrefixSuffix")->setText(QStringLiteral("$"));
    w.settle();
    EXPECT_TRUE(highlights(richEdit(w.form, "RichEditCodeTemplate")).empty());
}

TEST(PlaceholderHighlightTest, PlaceholdersAcrossLinesPairAsTheRunPairsThem) {
    LiveWindow w;
    w.typeRecords(QStringLiteral("ID;NAME"));
    // The run reads "ID", line break, "b " as one name, then a line break as the next, and
    // finds the last mark unclosed.
    w.typeTemplate(QStringLiteral("a @@ID\nb @@NAME@@\n@@ID@@"));
    w.settle();
    EXPECT_EQ(highlights(richEdit(w.form, "RichEditCodeTemplate")),
              (std::vector<Range>{{0, 2, 2, Look::OpenMark},
                                  {0, 4, 2, Look::Unknown},
                                  {1, 0, 4, Look::Unknown},
                                  {1, 8, 2, Look::OpenMark},
                                  {2, 0, 2, Look::Unknown},
                                  {2, 4, 2, Look::OpenMark}}));
    // Closing the first line's placeholder there puts every later mark back in its pair.
    QTextCursor c(richEdit(w.form, "RichEditCodeTemplate")->document()->firstBlock());
    c.movePosition(QTextCursor::EndOfBlock);
    richEdit(w.form, "RichEditCodeTemplate")->setTextCursor(c);
    QTest::keyClicks(richEdit(w.form, "RichEditCodeTemplate"), QStringLiteral("@@"));
    EXPECT_EQ(highlights(richEdit(w.form, "RichEditCodeTemplate")),
              (std::vector<Range>{
                  {0, 2, 6, Look::Known}, {1, 2, 8, Look::Known}, {2, 0, 6, Look::Known}}));
}

TEST(PlaceholderHighlightTest, TheTextItsUndoAndTheSavedTemplateStayAsTheyAre) {
    LiveWindow w;
    w.typeTemplate(QStringLiteral("(@@ID@@, @@X)"));
    QTextDocument* doc = richEdit(w.form, "RichEditCodeTemplate")->document();
    const int undoSteps = doc->availableUndoSteps();
    doc->setModified(false);
    w.typeRecords(QStringLiteral("ID"));
    w.settle(); // the header changes: the whole template is highlighted again
    EXPECT_EQ(highlights(richEdit(w.form, "RichEditCodeTemplate")).front().look, Look::Known);
    EXPECT_EQ(doc->availableUndoSteps(), undoSteps);
    EXPECT_FALSE(doc->isModified());
    EXPECT_EQ(richEdit(w.form, "RichEditCodeTemplate")->toPlainText(),
              QStringLiteral("(@@ID@@, @@X)"));
    w.close();
    EXPECT_EQ(w.dir.read(QStringLiteral("Quelbrix.tpl")), QByteArray("(@@ID@@, @@X)"));
}

TEST(PlaceholderHighlightTest, FileModeTakesTheNamesFromTheFilesFirstLine) {
    LiveWindow w;
    w.dir.write(QStringLiteral("in.csv"), "CITY;ZIP\r\nBern;3000\r\n");
    lineEdit(w.form, "EditFileName")->setText(w.dir.path(QStringLiteral("in.csv")));
    radioButton(w.form, "RadioButtonFile")->setChecked(true);
    w.typeTemplate(QStringLiteral("@@zip@@ @@ID@@"));
    w.settle();
    const std::vector<Range> h = highlights(richEdit(w.form, "RichEditCodeTemplate"));
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].look, Look::Known);
    EXPECT_EQ(h[1].look, Look::Unknown);
    // A file that cannot be read has no names at all.
    lineEdit(w.form, "EditFileName")->setText(w.dir.path(QStringLiteral("missing.csv")));
    w.settle();
    EXPECT_EQ(highlights(richEdit(w.form, "RichEditCodeTemplate"))[0].look, Look::Unknown);
}

QString pane(const LiveWindow& w) {
    return richEdit(w.form, "RichEditPreview")->toPlainText();
}

/** Errors read in the red of the placeholders that do not fit. */
bool paneShowsAnError(const LiveWindow& w) {
    return richEdit(w.form, "RichEditPreview")->palette().color(QPalette::Text) ==
           PlaceholderHighlighter::unknownFormat().foreground().color();
}

TEST(LivePreviewTest, ShowsTheFirstThreeRecordsWithTheCurrentSettings) {
    LiveWindow w;
    richEdit(w.form, "RichEditCode")->setPlainText(QStringLiteral("earlier code"));
    w.typeRecords(QStringLiteral("ID;NAME\n1;O'Brien\n2;NULL\n\n4;four\n5;five"));
    w.typeTemplate(QStringLiteral("(@@ID@@, '@@NAME@@')"));
    w.settle();
    // No template comment; the empty third record is a record.
    EXPECT_EQ(pane(w), QStringLiteral("(1, 'O''Brien')\n(2, NULL)\n(, '')\n"));
    EXPECT_FALSE(paneShowsAnError(w));
    EXPECT_EQ(label(w.form, "LabelPreview")->text(),
              QStringLiteral("Preview: records 1-3 of the records editor"));

    // Every option counts, and the preview is what "Generate code!" gives for these records.
    checkBox(w.form, "CheckBoxQuotes")->setChecked(false);
    checkBox(w.form, "CheckBoxCRLF")->setChecked(true);
    checkBox(w.form, "CheckBoxReplace2")->setChecked(true);
    lineEdit(w.form, "EditFind2")->setText(QStringLiteral("brien"));
    lineEdit(w.form, "EditReplace2")->setText(QStringLiteral("B."));
    w.settle();
    EXPECT_EQ(pane(w), QStringLiteral("(1, 'O'B.')\n\n(2, NULL)\n\n(, '')\n\n"));

    // Nothing a generation leaves behind changes.
    EXPECT_EQ(output(w.form), QStringLiteral("earlier code"));
    EXPECT_TRUE(w.form->fieldNames().isEmpty());
    EXPECT_TRUE(w.form->templateFields().isEmpty());
    checkBox(w.form, "CheckBoxTemplateComment")->setChecked(false);
    clickGenerate(w.form);
    EXPECT_TRUE(output(w.form).startsWith(pane(w)));
    w.typeTemplate(QStringLiteral(" @@ID@@"));
    w.settle();
    EXPECT_EQ(w.form->templateFields(), (QStringList{"ID", "NAME"}));
    EXPECT_TRUE(w.dialogs.shown.isEmpty());
}

TEST(LivePreviewTest, ShowsRecordsInGroupsAndABadGroupSize) {
    LiveWindow w;
    w.typeRecords(QStringLiteral("ID\n1\n2\n3\n4"));
    w.typeTemplate(QStringLiteral("(@@ID@@)"));
    lineEdit(w.form, "EditGroupHeader")->setText(QStringLiteral("["));
    lineEdit(w.form, "EditBetweenRecords")->setText(QStringLiteral(","));
    lineEdit(w.form, "EditGroupFooter")->setText(QStringLiteral("]"));
    lineEdit(w.form, "EditGroupSize")->setText(QStringLiteral("2"));
    w.settle();
    // The three records shown close their group as if they were all.
    EXPECT_EQ(pane(w), QStringLiteral("[\n(1),\n(2)\n]\n[\n(3)\n]\n"));

    lineEdit(w.form, "EditGroupSize")->setText(QStringLiteral("x"));
    w.settle();
    EXPECT_TRUE(paneShowsAnError(w));
    EXPECT_TRUE(pane(w).startsWith(QStringLiteral("Error: records per group")));
    EXPECT_TRUE(w.dialogs.shown.isEmpty());
}

// The records to take, typed on Generate Code: the preview shows those of the first three it
// takes and says so; "Generate code!" takes them from all the records; a bad condition shows.
TEST(LivePreviewTest, TakesOnlyTheRecordsThatMeetTheCondition) {
    LiveWindow w;
    w.typeRecords(QStringLiteral("ID;AGE\n1;17\n2;30\n3;18\n4;40"));
    w.typeTemplate(QStringLiteral("(@@ID@@)"));
    showPage(w.form, "TabSheetGenerateCode");
    lineEdit(w.form, "EditWhere")->setFocus();
    type(lineEdit(w.form, "EditWhere"), QStringLiteral("AGE>=18"));
    w.settle();
    EXPECT_EQ(pane(w), QStringLiteral("(2)\n(3)\n"));
    EXPECT_EQ(label(w.form, "LabelPreview")->text(),
              QStringLiteral("Preview: records 1-3 of the records editor (2 of the first 3 "
                             "records taken)"));
    checkBox(w.form, "CheckBoxTemplateComment")->setChecked(false);
    clickGenerate(w.form);
    EXPECT_EQ(output(w.form), QStringLiteral("(2)\n(3)\n(4)\n"));

    lineEdit(w.form, "EditWhere")->setText(QStringLiteral("AGE>99"));
    w.settle();
    EXPECT_EQ(pane(w), QStringLiteral("0 of the first 3 records taken"));
    EXPECT_FALSE(paneShowsAnError(w));
    lineEdit(w.form, "EditWhere")->setText(QStringLiteral("AGE=>1"));
    w.settle();
    EXPECT_TRUE(paneShowsAnError(w));
    EXPECT_TRUE(pane(w).startsWith(
        QStringLiteral("Error in the condition of the records to take \"AGE=>1\": Error: unknown "
                       "operator")))
        << pane(w).toStdString();
    lineEdit(w.form, "EditWhere")->clear();
    w.settle();
    EXPECT_EQ(label(w.form, "LabelPreview")->text(),
              QStringLiteral("Preview: records 1-3 of the records editor"));
    EXPECT_TRUE(w.dialogs.shown.isEmpty());
}

// Groups by value, typed on Records in groups: the header then takes the group's first record.
TEST(LivePreviewTest, ShowsGroupsByValue) {
    LiveWindow w;
    w.typeRecords(QStringLiteral("T;ID\na;1\na;2\nb;3"));
    w.typeTemplate(QStringLiteral("(@@ID@@)"));
    lineEdit(w.form, "EditGroupHeader")->setText(QStringLiteral("@@T@@ @@#group@@:"));
    lineEdit(w.form, "EditGroupFooter")->setText(QStringLiteral("@@#count@@."));
    showPage(w.form, "TabSheetGroups");
    lineEdit(w.form, "EditGroupBy")->setFocus();
    type(lineEdit(w.form, "EditGroupBy"), QStringLiteral("T"));
    w.settle();
    EXPECT_EQ(pane(w), QStringLiteral("a 1:\n(1)\n(2)\n2.\nb 2:\n(3)\n1.\n"));
    lineEdit(w.form, "EditGroupBy")->setText(QStringLiteral("X"));
    w.settle();
    EXPECT_TRUE(paneShowsAnError(w));
    EXPECT_TRUE(w.dialogs.shown.isEmpty());
}

TEST(LivePreviewTest, ErrorsShowInThePaneWithTheRunsMessages) {
    const struct {
        const char* label;
        const char* prefixSuffix;
        const char* templ;
        const char* message;
    } cases[] = {
        {"unterminated", "@@", "a @@ID@@ b @@NAME c",
         "Template: line 1: Error: field name not terminated by suffix @@;\n"
         "error location in template in/after this position:\n"
         " b @@NAME c."},
        {"unknown field", "@@", "@@ID@@\n@@CITY@@",
         "Template: line 2: Error: field name within template not available in CSV data: \n CITY "
         "\n (maybe also caused by wrong CSV separator) The fields of the header: ID, NAME."},
        {"empty prefix/suffix", "", "@@ID@@",
         "Error: prefix/suffix for field value placeholders must be set!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LiveWindow w;
        w.typeRecords(QStringLiteral("ID;NAME\n1;Ann"));
        lineEdit(w.form, "EditPrefixSuffix")->setText(QString::fromUtf8(c.prefixSuffix));
        w.typeTemplate(QString::fromUtf8(c.templ));
        w.settle();
        EXPECT_EQ(pane(w), QString::fromUtf8(c.message));
        EXPECT_TRUE(paneShowsAnError(w));
        EXPECT_TRUE(w.dialogs.shown.isEmpty()); // no message box
    }

    // The texts come from the message labels, so a caption file translates them.
    LiveWindow w;
    label(w.form, "LabelErrFldNameNotAvail")->setText(QStringLiteral("Unbekannt:%s%s%s"));
    w.typeRecords(QStringLiteral("ID"));
    w.typeTemplate(QStringLiteral("@@X@@"));
    w.settle();
    EXPECT_EQ(pane(w),
              QStringLiteral("Template: line 1: Unbekannt:\nX\n The fields of the header: ID."));

    // A file that cannot be read.
    lineEdit(w.form, "EditFileName")->setText(w.dir.path(QStringLiteral("missing.csv")));
    radioButton(w.form, "RadioButtonFile")->setChecked(true);
    w.settle();
    EXPECT_EQ(pane(w), QStringLiteral("File not found."));
    EXPECT_TRUE(paneShowsAnError(w));
    EXPECT_EQ(label(w.form, "LabelPreview")->text(),
              QStringLiteral("Preview: records 1-3 of missing.csv"));

    // Fixed, the pane shows code again in the ordinary colour.
    lineEdit(w.form, "EditFileName")
        ->setText(w.dir.write(QStringLiteral("found.csv"), "X\r\n1\r\n"));
    w.settle();
    EXPECT_EQ(pane(w), QStringLiteral("1\n"));
    EXPECT_FALSE(paneShowsAnError(w));
}

TEST(LivePreviewTest, WithoutARecordAHintInsteadOfCode) {
    const struct {
        const char* records;
        const char* templ;
    } cases[] = {{"", "no placeholder"}, {"ID;NAME", "@@ID@@"}, {"ID;NAME\n", "@@ID@@"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        LiveWindow w;
        w.typeRecords(QString::fromUtf8(c.records));
        w.typeTemplate(QString::fromUtf8(c.templ));
        w.settle();
        EXPECT_EQ(pane(w), label(w.form, "LabelMsgPreviewNoRecord")->text());
        EXPECT_FALSE(paneShowsAnError(w));
    }
}

/** Bytes this process has read from files so far. */
qint64 bytesReadByProcess() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

TEST(LivePreviewTest, FileModeReadsOnlyTheStartOfALargeFile) {
    LiveWindow w;
    QByteArray bytes = "ID;CITY\r\n1;Z\xC3\xBCrich\r\n2;Bern\r\n3;Chur\r\n";
    const QByteArray more = "4;Basel\r\n";
    bytes.reserve(bytes.size() + 64 * 1024 * 1024);
    while (bytes.size() < 64 * 1024 * 1024)
        bytes += more;
    bytes += "5;Gen\xE8ve\r\n"; // not UTF-8: read whole, the file would be Windows-1252
    const QString path = w.dir.write(QStringLiteral("large.csv"), bytes);
    bytes.clear();
    w.typeTemplate(QStringLiteral("<@@CITY@@>"));
    lineEdit(w.form, "EditFileName")->setText(path);
    radioButton(w.form, "RadioButtonFile")->setChecked(true);
    w.settle();
    ASSERT_EQ(pane(w), QString::fromUtf8("<Zürich>\n<Bern>\n<Chur>\n"));
    EXPECT_EQ(label(w.form, "LabelPreview")->text(),
              QStringLiteral("Preview: records 1-3 of large.csv"));

    const qint64 before = bytesReadByProcess();
    ASSERT_GE(before, 0);
    w.form->liveUpdate();
    EXPECT_LT(bytesReadByProcess() - before, 4 * 1024 * 1024);
}

TEST(LivePreviewTest, AHugeValueOrLineShowsCutWithAMark) {
    LiveWindow w;
    // A value of 3 MB: more than the preview reads of a line, far more than it shows.
    const QByteArray big(3 * 1024 * 1024, 'x');
    const QString path =
        w.dir.write(QStringLiteral("wide.csv"), "ID;CITY\r\n1;" + big + "\r\n2;Bern\r\n");
    w.typeTemplate(QStringLiteral("<@@ID@@:@@CITY@@>"));
    lineEdit(w.form, "EditFileName")->setText(path);
    radioButton(w.form, "RadioButtonFile")->setChecked(true);
    w.settle();
    ASSERT_FALSE(paneShowsAnError(w)) << pane(w).left(200).toStdString();
    const QStringList shown = pane(w).split(u'\n');
    ASSERT_EQ(shown.size(), 3);
    EXPECT_LT(shown[0].size(), 8192);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("<1:xxxx")));
    EXPECT_TRUE(shown[0].endsWith(QChar(0x2026)));
    EXPECT_EQ(shown[1], QStringLiteral("<2:Bern>"));

    // Code made long by the template is cut just the same.
    setTemplate(w.form, QStringLiteral("@@ID@@ ").repeated(5000));
    w.settle();
    const QStringList cut = pane(w).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(cut.size(), 2);
    for (const QString& line : cut) {
        EXPECT_LT(line.size(), 8192);
        EXPECT_TRUE(line.endsWith(QChar(0x2026)));
    }
}

TEST(LivePreviewTest, TheSwitchHidesThePaneAndStopsTheUpdates) {
    LiveWindow w;
    showPage(w.form, "TabSheetTemplate");
    EXPECT_TRUE(richEdit(w.form, "RichEditPreview")->isVisible());
    w.typeRecords(QStringLiteral("ID\n1"));
    checkBox(w.form, "CheckBoxPreview")->setChecked(false);
    const QString before = pane(w);
    w.typeTemplate(QStringLiteral("<@@ID@@>"));
    w.settle();
    EXPECT_FALSE(richEdit(w.form, "RichEditPreview")->isVisible());
    EXPECT_EQ(pane(w), before);
    // Highlighting goes on without the preview.
    EXPECT_EQ(highlights(richEdit(w.form, "RichEditCodeTemplate")).front().look, Look::Known);
    checkBox(w.form, "CheckBoxPreview")->setChecked(true);
    w.settle();
    EXPECT_TRUE(richEdit(w.form, "RichEditPreview")->isVisible());
    EXPECT_EQ(pane(w), QStringLiteral("<1>\n"));
}

TEST(PlaceholderHighlightTest, StandardCsvTakesTheQuotedHeaderRecord) {
    LiveWindow w;
    setRecords(w.form, QStringLiteral("\"ID\";\"A\"\"B\"\n1;2"));
    w.typeTemplate(QStringLiteral("@@A\"B@@"));
    w.settle();
    EXPECT_EQ(highlights(richEdit(w.form, "RichEditCodeTemplate"))[0].look, Look::Unknown);
    checkBox(w.form, "CheckBoxStandardCsv")->setChecked(true);
    w.settle();
    EXPECT_EQ(highlights(richEdit(w.form, "RichEditCodeTemplate"))[0].look, Look::Known);
}

} // namespace
