// SPDX-License-Identifier: MIT
#include "codegen/generation_run.h"
#include "fake_dialogs.h"
#include "options/option_table.h"
#include "test_files.h"
#include "widgets/editor_text.h"

#include <QDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace window_driver;

namespace {

// Drives the main window by mouse and keys through long generations and checks what a cancel, a
// close, an error or too much code leaves in the editor, the controls and the files. LongRun sets
// the window up over a big file, and whileRunning presses a button and calls back in the middle of
// the run, where a test looks at the progress and stops it. The template and the expected code
// both come from lineWith, so the right output line for a record follows from its number alone.
// Answers for the dialogs must be queued before the click that opens them, because the click
// returns only after the run.
constexpr int Records = 600000;
// A thirtieth of Records, so that a cancel sent from the callback finds most of the file still
// unread.
constexpr int HeldAfter = 20000;
// The order is shared by the header line, the placeholders of the template and the values in each
// data row. A new column must be added to the rows written by hand below as well.
const QStringList Fields{"ID", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"};

/** Each record's A holds a later placeholder, which the expansion must leave as it is. */
QString lineWith(const std::function<QString(const QString&)>& value) {
    QStringList parts;
    for (const QString& field : Fields)
        parts << QLatin1Char('\'') + value(field) + QLatin1Char('\'');
    // The 300 trailing characters make up most of a line. Record 5000 gives 393 characters, or 395
    // bytes with CR LF, so 5000 records come to just under 2 MB.
    return QStringLiteral("INSERT INTO T VALUES (") + parts.join(QStringLiteral(", ")) +
           QStringLiteral("); -- ") + QString(300, u'x');
}

QString codeOf(int record) {
    return lineWith([record](const QString& field) {
        if (field == QLatin1String("ID"))
            return QString::number(record);
        // A and K are expected to hold the same text, because the data puts @@K@@ into A and the
        // value of K into the last column. Record 100 gives k3 in both, as 100 % 97 is 3.
        if (field == QLatin1String("A") || field == QLatin1String("K"))
            return QStringLiteral("k%1").arg(record % 97);
        // Columns B to J hold their own names in lower case in the data rows.
        return field.toLower();
    });
}

/** A window over a file of several hundred thousand records, shown and active. */
struct LongRun : MainWindowFixture {
    QString csv;
    QString templateText = lineWith([](const QString& field) { return "@@" + field + "@@"; });

    /** `editorBytes`: the most code the window's output editor takes. */
    explicit LongRun(qint64 editorBytes = Environment{}.outputEditorBytes) {
        if (editorBytes != Environment{}.outputEditorBytes) {
            // The limit goes in with the environment a window is built from, so another limit
            // takes a new window. This has to come before the controls are set below, or their
            // settings would be lost with the old form.
            Environment env = environment();
            env.outputEditorBytes = editorBytes;
            form = std::make_unique<TForm1>(env);
        }
        QByteArray data = Fields.join(QLatin1Char(';')).toUtf8() + "\r\n";
        // The longest row takes 36 bytes: six digits of ID, 26 fixed characters, two digits of K
        // and CR LF. 40 per record therefore leaves room for the header too, and the array need
        // not grow in the loop.
        data.reserve(Records * 40);
        // Counting starts at 1 so that the ID is also the position of the record; the checks on
        // the first and last output line rely on it.
        for (int i = 1; i <= Records; ++i)
            data += QByteArray::number(i) + ";@@K@@;b;c;d;e;f;g;h;i;j;k" +
                    QByteArray::number(i % 97) + "\r\n";
        csv = dir.write(QStringLiteral("big.csv"), data);
        comboBox(form, "ComboBoxDelimiter")->setCurrentIndex(1); // ";"
        radioButton(form, "RadioButtonFile")->setChecked(true);
        lineEdit(form, "EditFileName")->setText(csv);
        checkBox(form, "CheckBoxTemplateComment")->setChecked(false);
        setTemplate(form, templateText);
        form->show();
        form->activateWindow();
        // The tests ask isVisible and send Escape to the window, which takes a window that is
        // really shown and active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    /** Presses `button`; `during` runs once, as soon as the run's progress shows. */
    void pressWhileRunning(QPushButton* button, const std::function<void()>& during) {
        EXPECT_TRUE(whileRunning(
            *form, HeldAfter, [button] { QTest::mouseClick(button, Qt::LeftButton); }, during))
            << "no progress showed";
    }

    QStringList outputLines() const {
        QStringList lines = editorLines(richEdit(form, "RichEditCode"));
        // Code that ends in a line break leaves one empty entry at the end. Without it the size of
        // the list is the number of records and the last entry is the last record's code.
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }

    /** The controls that must be off during a run and back on after it: every option's too. */
    QList<QWidget*> inputs() const {
        QList<QWidget*> all{
            button(form, "ButtonGenerateCode"),   button(form, "BitBtnSaveCode"),
            radioButton(form, "RadioButtonMemo"), lineEdit(form, "EditFileName"),
            button(form, "BitBtnSelectCSVFile"),  richEdit(form, "RichEditCodeTemplate"),
            richEdit(form, "RichEditCode")};
        for (const OptionRow& row : optionTable()) {
            if (row.kind == ComponentKind::None)
                continue;
            auto* component = form->findChild<QWidget*>(row.component);
            EXPECT_TRUE(component) << row.component.toStdString();
            // A missing component is reported once above and left out, so the loops over this list
            // can use each pointer without a check.
            if (component)
                all.append(component);
        }
        return all;
    }
};

TEST(RunProgressTest, ProgressShowsAndCancelKeepsTheCodeSoFar) {
    // By the button and by Escape, wherever the focus is.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel button");
        LongRun w;
        richEdit(w.form, "RichEditCode")->setPlainText(QStringLiteral("old code"));
        w.pressWhileRunning(button(w.form, "ButtonGenerateCode"), [&] {
            EXPECT_TRUE(w.form->runGoing());
            EXPECT_TRUE(button(w.form, "ButtonCancelRun")->isVisible());
            for (QWidget* input : w.inputs())
                EXPECT_FALSE(input->isEnabled()) << input->objectName().toStdString();
            // The share of the file read so far: some of it, not yet all.
            (void)QTest::qWaitFor(
                [&] { return progressBar(w.form, "ProgressBarRun")->value() > 0; }, 2000);
            EXPECT_GT(progressBar(w.form, "ProgressBarRun")->value(), 0);
            EXPECT_LT(progressBar(w.form, "ProgressBarRun")->value(),
                      progressBar(w.form, "ProgressBarRun")->maximum());
            if (escape)
                QTest::keyClick(w.form.get(), Qt::Key_Escape);
            else
                QTest::mouseClick(button(w.form, "ButtonCancelRun"), Qt::LeftButton);
        });
        EXPECT_TRUE(w.dialogs.shown.isEmpty());
        EXPECT_FALSE(w.form->runGoing());
        EXPECT_FALSE(button(w.form, "ButtonCancelRun")->isVisible());
        for (QWidget* input : w.inputs())
            EXPECT_TRUE(input->isEnabled()) << input->objectName().toStdString();

        // The records expanded before the cancel replace the old code, in order, and the
        // status names how many.
        const QStringList lines = w.outputLines();
        // front and back need at least one line, so an empty output has to end the test here.
        ASSERT_GT(lines.size(), 0);
        ASSERT_LT(lines.size(), Records);
        EXPECT_EQ(lines.front(), codeOf(1));
        // The last ID must equal the number of lines: if 20000 lines came out, the last one is
        // that of record 20000. A record lost or doubled on the way would shift it.
        EXPECT_EQ(lines.back(), codeOf(int(lines.size())));
        EXPECT_EQ(w.form->runStatus(),
                  QStringLiteral("Cancelled after %1 records.").arg(lines.size()));

        // The next run goes to the end and clears the status.
        checkBox(w.form, "CheckBoxReplace1")->setChecked(false);
        // One record with ID 7 and K as k7, which is what codeOf(7) builds, since 7 % 97 is 7.
        lineEdit(w.form, "EditFileName")
            ->setText(w.dir.write(QStringLiteral("small.csv"), "ID;A;B;C;D;E;F;G;H;I;J;K\r\n"
                                                               "7;@@K@@;b;c;d;e;f;g;h;i;j;k7\r\n"));
        QTest::mouseClick(button(w.form, "ButtonGenerateCode"), Qt::LeftButton);
        EXPECT_EQ(w.outputLines(), QStringList{codeOf(7)});
        EXPECT_EQ(w.form->runStatus(), QString());
    }
}

TEST(RunProgressTest, CancelWhileTheCodeGoesIntoTheEditorLeavesTheEditorAsItWas) {
    for (const bool clear : {true, false}) {
        SCOPED_TRACE(clear ? "replacing" : "appending");
        LongRun w;
        checkBox(w.form, "CheckBoxCodeClear")->setChecked(clear);
        richEdit(w.form, "RichEditCode")->setPlainText(QStringLiteral("old code"));
        // The second Escape comes while the code of the records done goes into the editor.
        bool filling = false;
        QTimer poll;
        poll.setInterval(5);
        // whileRunning calls its callback just once, so the second Escape has to come from a timer
        // that fires while the click has not yet returned.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!filling && w.form->runStatus().startsWith(QStringLiteral("Putting the code"))) {
                filling = true;
                EXPECT_TRUE(button(w.form, "ButtonCancelRun")->isVisible());
                QTest::keyClick(w.form.get(), Qt::Key_Escape);
            }
        });
        poll.start();
        // 100000 of the 600000 records is about 166 on a bar of 1000 steps, so the 150 awaited
        // below is reached shortly before the hold.
        EXPECT_TRUE(whileRunning(
            *w.form, 100000,
            [&] { QTest::mouseClick(button(w.form, "ButtonGenerateCode"), Qt::LeftButton); },
            [&] {
                // Held at a sixth of the file: enough code that filling the editor takes a while.
                (void)QTest::qWaitFor(
                    [&] { return progressBar(w.form, "ProgressBarRun")->value() >= 150; }, 20000);
                // This first Escape ends the reading of records; what was expanded until then
                // still goes to the editor, and that is the phase the poll waits for.
                QTest::keyClick(w.form.get(), Qt::Key_Escape);
            }));
        EXPECT_TRUE(filling);
        EXPECT_FALSE(w.form->runGoing());
        // Holds for both settings of the check box: neither the clearing nor a part of the new
        // code may remain after the second cancel.
        EXPECT_EQ(output(w.form), QStringLiteral("old code"));
        EXPECT_TRUE(w.form->runStatus().startsWith(QStringLiteral("Cancelled: the code of ")))
            << w.form->runStatus().toStdString();
        EXPECT_TRUE(w.dialogs.shown.isEmpty());
        for (QWidget* input : w.inputs())
            EXPECT_TRUE(input->isEnabled()) << input->objectName().toStdString();
    }
}

TEST(RunProgressTest, CodeBeyondTheEditorsLimitGoesToAFileWhenAsked) {
    // The limit is 1048576 bytes. The big file is written here too, but the run below reads the
    // smaller one named in its place.
    LongRun w(qint64(1) << 20);
    QByteArray data = Fields.join(QLatin1Char(';')).toUtf8() + "\r\n";
    for (int i = 1; i <= 5000; ++i) // about 2 MB of code
        data += QByteArray::number(i) + ";@@K@@;b;c;d;e;f;g;h;i;j;k" + QByteArray::number(i % 97) +
                "\r\n";
    lineEdit(w.form, "EditFileName")->setText(w.dir.write(QStringLiteral("some.csv"), data));
    richEdit(w.form, "RichEditCode")->setPlainText(QStringLiteral("old code"));

    // Cancel: nothing anywhere, the editor as it was.
    QTest::mouseClick(button(w.form, "ButtonGenerateCode"), Qt::LeftButton);
    // No answer is queued for this question or the next, and both must end as a press of Cancel
    // would.
    ASSERT_EQ(w.dialogs.questions.size(), 1);
    EXPECT_EQ(w.dialogs.questions[0],
              QStringLiteral("The code is larger than 1 MB, more than the output editor takes; "
                             "the editor is as it was. \"Generate to file...\" writes the code "
                             "straight into a file."));
    // The position in this list is the answer: the 0 queued further down picks the first button.
    EXPECT_EQ(w.dialogs.questionButtons[0],
              (QStringList{QStringLiteral("Generate to &file..."), QStringLiteral("Cancel")}));
    EXPECT_TRUE(w.dialogs.shown.isEmpty());
    EXPECT_EQ(output(w.form), QStringLiteral("old code"));
    EXPECT_TRUE(button(w.form, "ButtonGenerateCode")->isEnabled());

    // Appended code counts with what the editor holds.
    checkBox(w.form, "CheckBoxCodeClear")->setChecked(false);
    richEdit(w.form, "RichEditCode")->setPlainText(QString(1000000, u'o'));
    lineEdit(w.form, "EditFileName")
        ->setText(w.dir.write(QStringLiteral("few.csv"), data.first(100000)));
    QTest::mouseClick(button(w.form, "ButtonGenerateCode"), Qt::LeftButton);
    ASSERT_EQ(w.dialogs.questions.size(), 2);
    EXPECT_EQ(w.dialogs.questions[1], w.dialogs.questions[0]);
    // The document counts the end of its last paragraph as a character, so the million characters
    // put in give 1000001 when nothing was appended.
    EXPECT_EQ(richEdit(w.form, "RichEditCode")->document()->characterCount(), 1000001);
    checkBox(w.form, "CheckBoxCodeClear")->setChecked(true);
    richEdit(w.form, "RichEditCode")->setPlainText(QStringLiteral("old code"));
    // Goes back to the file of 5000 records, so that the last part runs under the same settings as
    // the first.
    lineEdit(w.form, "EditFileName")->setText(w.dir.path(QStringLiteral("some.csv")));

    // "Generate to file...": the whole code in the file, the editor still as it was.
    w.dialogs.questionAnswers << 0;
    w.dialogs.saveAnswers << w.dir.path(QStringLiteral("some.sql"));
    QTest::mouseClick(button(w.form, "ButtonGenerateCode"), Qt::LeftButton);
    const QList<QByteArray> lines = w.dir.read(QStringLiteral("some.sql")).split('\n');
    // Each of the 5000 lines ends in CR LF, and splitting at LF leaves an empty piece after the
    // last one. A shorter list must stop the test before index 4999 is read.
    ASSERT_EQ(lines.size(), 5001);
    // Index 4999 is record 5000, with k53 in A and K. The split takes away only the LF, so the CR
    // is still at the end of the line.
    EXPECT_EQ(lines[4999], codeOf(5000).toUtf8() + '\r');
    EXPECT_EQ(output(w.form), QStringLiteral("old code"));
    EXPECT_TRUE(w.form->runStatus().startsWith(QStringLiteral("Wrote 5000 records")));
}

TEST(RunProgressTest, ALineTooLongForTheEditorIsRefusedWithItsOwnWords) {
    MainWindowFixture f;
    checkBox(f.form, "CheckBoxTemplateComment")->setChecked(false);
    setTemplate(f.form, QStringLiteral("<@@ID@@>"));
    richEdit(f.form, "RichEditCode")->setPlainText(QStringLiteral("old code"));
    // With the brackets of the template the single record makes a line of 1100002 characters. The
    // code as a whole is too large as well, yet the question must speak of the line.
    setRecords(f.form, QStringLiteral("ID\n") + QString(1100000, u'x'));
    QTest::mouseClick(button(f.form, "ButtonGenerateCode"), Qt::LeftButton);
    ASSERT_EQ(f.dialogs.questions.size(), 1);
    EXPECT_TRUE(f.dialogs.questions[0].startsWith(
        QStringLiteral("A line of the code is longer than 1 MB, more than the output editor ")))
        << f.dialogs.questions[0].toStdString();
    EXPECT_EQ(output(f.form), QStringLiteral("old code"));
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
}

TEST(RunProgressTest, FromTheRecordsEditorTheShareIsOfItsLines) {
    LongRun w;
    // Counts the header too, so the loop below writes 299999 records.
    const int lines = 300000;
    QString memo = Fields.join(QLatin1Char(';')) + QLatin1Char('\n');
    for (int i = 1; i < lines; ++i)
        memo += QStringLiteral("%1;@@K@@;b;c;d;e;f;g;h;i;j;k%2\n").arg(i).arg(i % 97);
    radioButton(w.form, "RadioButtonMemo")->setChecked(true);
    setRecords(w.form, memo);
    // Stays at -1 if the callback is never reached, and then the check for more than 0 fails.
    int share = -1;
    w.pressWhileRunning(button(w.form, "ButtonGenerateCode"), [&] {
        (void)QTest::qWaitFor([&] { return progressBar(w.form, "ProgressBarRun")->value() > 0; },
                              2000);
        share = progressBar(w.form, "ProgressBarRun")->value();
        QTest::mouseClick(button(w.form, "ButtonCancelRun"), Qt::LeftButton);
    });
    // The bar showed the lines read of all lines, which the records after it cannot undercut.
    const qsizetype done = w.outputLines().size();
    EXPECT_GT(share, 0);
    // The 1 added is the header line. With 20000 records done the bound is 20001 * 1000 / 300000,
    // which is 66 in whole numbers. The share was read before the cancel, so it cannot be above
    // the bound taken from the final count.
    EXPECT_LE(share, int((done + 1) * 1000 / lines));
    EXPECT_EQ(w.outputLines().back(), codeOf(int(done)));
}

TEST(RunProgressTest, AFailedRunGivesTheControlsBack) {
    LongRun w;
    // The name is set but no such file is written, so the run fails on its input.
    lineEdit(w.form, "EditFileName")->setText(w.dir.path(QStringLiteral("missing.csv")));
    QTest::mouseClick(button(w.form, "ButtonGenerateCode"), Qt::LeftButton);
    ASSERT_EQ(w.dialogs.errors().size(), 1);
    EXPECT_FALSE(w.form->runGoing());
    for (QWidget* input : w.inputs())
        EXPECT_TRUE(input->isEnabled()) << input->objectName().toStdString();
}

TEST(RunProgressTest, ClosingDuringARunCancelsItThenClosesAndSaves) {
    LongRun w;
    richEdit(w.form, "RichEditCode")->setPlainText(QStringLiteral("old code"));
    w.pressWhileRunning(button(w.form, "ButtonGenerateCode"),
                        [&] { EXPECT_FALSE(w.form->close()); });
    EXPECT_FALSE(w.form->runGoing());
    // The window goes at once, without first filling the editor.
    EXPECT_EQ(output(w.form), QStringLiteral("old code"));
    EXPECT_TRUE(w.dialogs.shown.isEmpty());
    (void)QTest::qWaitFor([&] { return !w.form->isVisible(); }, 2000);
    EXPECT_FALSE(w.form->isVisible());
    // The fixture is closed before the template and settings files are read back from its folder.
    w.close();
    EXPECT_EQ(QString::fromUtf8(w.dir.read(QStringLiteral("Quelbrix.tpl"))).trimmed(),
              w.templateText);
    EXPECT_TRUE(w.dir.read(QStringLiteral("Quelbrix.ini")).contains(w.csv.toUtf8()));
}

// Hidden files are listed too, so a side file left behind under a dotted name would also show up
// in a comparison.
QStringList filesIn(const TempDir& dir) {
    return QDir(dir.path(QStringLiteral("."))).entryList(QDir::Files | QDir::Hidden);
}

TEST(GenerateToFileTest, TheFileHoldsWhatGenerateThenSaveWrites) {
    // A value with a lone LF becomes a line break of its own in the editor, and so in the file.
    QByteArray data = "ID;NAME;NOTE\r\n";
    // Every third name holds a two-byte UTF-8 letter and every thousandth note a lone LF. Record
    // 3000 has both.
    for (int i = 1; i <= 150000; ++i)
        data += QByteArray::number(i) + (i % 3 ? ";O'Brien;" : ";Zo\xC3\xAB;") +
                (i % 1000 ? "plain" : "two\nlines") + "\r\n";
    const struct {
        const char* what;
        int lineEnds;
        bool clear;
    } cases[] = {{"CR LF", 0, true}, {"LF", 1, true}, {"appending to nothing", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowFixture f;
        comboBox(f.form, "ComboBoxDelimiter")->setCurrentIndex(1);
        radioButton(f.form, "RadioButtonFile")->setChecked(true);
        lineEdit(f.form, "EditFileName")->setText(f.dir.write(QStringLiteral("in.csv"), data));
        setTemplate(f.form,
                    QStringLiteral("INSERT INTO T VALUES (@@ID@@, '@@NAME@@', '@@NOTE@@');"));
        comboBox(f.form, "ComboBoxLineEnds")->setCurrentIndex(c.lineEnds);
        checkBox(f.form, "CheckBoxCodeClear")->setChecked(c.clear);

        QTest::mouseClick(button(f.form, "ButtonGenerateCode"), Qt::LeftButton);
        f.dialogs.saveAnswers << f.dir.path(QStringLiteral("saved.sql"));
        QTest::mouseClick(button(f.form, "BitBtnSaveCode"), Qt::LeftButton);

        // Straight to the file: the editor is left alone.
        richEdit(f.form, "RichEditCode")->setPlainText(QStringLiteral("old code"));
        f.dialogs.saveAnswers << f.dir.path(QStringLiteral("direct.sql"));
        QTest::mouseClick(button(f.form, "BitBtnGenerateToFile"), Qt::LeftButton);
        EXPECT_TRUE(f.dialogs.shown.isEmpty());
        EXPECT_EQ(output(f.form), QStringLiteral("old code"));
        const QByteArray direct = f.dir.read(QStringLiteral("direct.sql"));
        // Two empty or cut-off files would also be equal, so a size above 6000000 bytes is asked
        // for first.
        EXPECT_GT(direct.size(), 150000 * 40);
        // Compared as a plain truth value, so a difference does not print megabytes of code.
        EXPECT_TRUE(direct == f.dir.read(QStringLiteral("saved.sql")));
        // Named after the records, in the folder the code was saved to.
        EXPECT_EQ(f.dialogs.saveInitials.last(), f.dir.path(QStringLiteral("in.sql")));
        // Nothing shows the code: the strip says where it went.
        EXPECT_TRUE(f.form->runStatus().startsWith(QStringLiteral("Wrote ")));
        EXPECT_TRUE(f.form->runStatus().endsWith(
            QStringLiteral(" to %1.").arg(f.dir.path(QStringLiteral("direct.sql")))))
            << f.form->runStatus().toStdString();
    }
}

TEST(GenerateToFileTest, ACancelOrAFailureLeavesTheOldFileAndNoOther) {
    LongRun w;
    richEdit(w.form, "RichEditCode")->setPlainText(QStringLiteral("old code"));
    const QString target = w.dir.write(QStringLiteral("out.sql"), "OLD\r\n");
    // Taken after the old target is written and before any run, so whatever a run leaves behind
    // makes the later lists differ.
    QStringList files = filesIn(w.dir);

    // Cancelled part-way, after more than one piece went to the side file.
    w.dialogs.saveAnswers << target;
    w.pressWhileRunning(button(w.form, "BitBtnGenerateToFile"), [&] {
        (void)QTest::qWaitFor([&] { return progressBar(w.form, "ProgressBarRun")->value() > 0; },
                              2000);
        QTest::mouseClick(button(w.form, "ButtonCancelRun"), Qt::LeftButton);
    });
    EXPECT_TRUE(w.dialogs.shown.isEmpty());
    EXPECT_TRUE(w.form->runStatus().startsWith(QStringLiteral("Cancelled after ")));
    // At least one record must have been done, or the cancel would say nothing about code already
    // on its way to the file.
    EXPECT_NE(w.form->runStatus(), QStringLiteral("Cancelled after 0 records."));
    EXPECT_EQ(output(w.form), QStringLiteral("old code"));
    EXPECT_TRUE(button(w.form, "BitBtnGenerateToFile")->isEnabled());
    EXPECT_EQ(w.dir.read(QStringLiteral("out.sql")), QByteArray("OLD\r\n"));
    EXPECT_EQ(filesIn(w.dir), files);

    // A record that ends the run with an error, far into the input.
    QByteArray data = "ID;NOTE\r\n";
    for (int i = 1; i <= 100000; ++i)
        data += QByteArray::number(i) + ";note " + QByteArray(40, 'n') + "\r\n";
    data += "100001;\"open\r\n";
    lineEdit(w.form, "EditFileName")->setText(w.dir.write(QStringLiteral("open.csv"), data));
    checkBox(w.form, "CheckBoxStandardCsv")->setChecked(true);
    setTemplate(w.form, QStringLiteral("INSERT @@ID@@, '@@NOTE@@';"));
    w.dialogs.saveAnswers << target;
    QTest::mouseClick(button(w.form, "BitBtnGenerateToFile"), Qt::LeftButton);
    ASSERT_EQ(w.dialogs.errors().size(), 1);
    EXPECT_TRUE(w.dialogs.errors()[0].contains(QStringLiteral("100002")))
        << w.dialogs.errors()[0].toStdString();

    // A full disk, as a file-size limit makes it.
    checkBox(w.form, "CheckBoxStandardCsv")->setChecked(false);
    // By default this signal ends the process when a write goes past the size limit. Ignored, it
    // lets the write fail with an error that the program can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    rlimit small = old;
    // 64 KB is far less than the code of 100000 records at more than 50 bytes each, so the limit
    // is met early in the run.
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    w.dialogs.saveAnswers << target;
    QTest::mouseClick(button(w.form, "BitBtnGenerateToFile"), Qt::LeftButton);
    // Has to come before the next ASSERT, which leaves the test when it fails; the low limit would
    // then stay for the rest of the process.
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_EQ(w.dialogs.errors().size(), 2);
    EXPECT_EQ(w.dialogs.errors()[1],
              QStringLiteral("Cannot create file \"%1\". Disk full.").arg(target));

    EXPECT_EQ(w.dir.read(QStringLiteral("out.sql")), QByteArray("OLD\r\n"));
    files << QStringLiteral("open.csv");
    // The directory listing comes sorted by name, so the name added at the end has to move to its
    // place before the two are compared. It is the one new file, and the test wrote it itself.
    files.sort();
    EXPECT_EQ(filesIn(w.dir), files);
    EXPECT_EQ(output(w.form), QStringLiteral("old code"));
}

} // namespace
