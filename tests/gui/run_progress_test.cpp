// SPDX-License-Identifier: MIT
#include "fake_dialogs.h"
#include "test_files.h"
#include "widgets/editor_text.h"

#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr int Records = 600000;
const QStringList Fields{"ID", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"};

/**
 * Each record's A holds a later placeholder, which takes the expansion its slow, literal way:
 * a run over all records takes seconds, but a few hundred milliseconds of it give little code.
 */
QString lineWith(const std::function<QString(const QString&)>& value) {
    QStringList parts;
    for (const QString& field : Fields)
        parts << QLatin1Char('\'') + value(field) + QLatin1Char('\'');
    return QStringLiteral("INSERT INTO T VALUES (") + parts.join(QStringLiteral(", ")) +
           QStringLiteral("); -- ") + QString(300, u'x');
}

QString codeOf(int record) {
    return lineWith([record](const QString& field) {
        if (field == QLatin1String("ID"))
            return QString::number(record);
        if (field == QLatin1String("A") || field == QLatin1String("K"))
            return QStringLiteral("k%1").arg(record % 97);
        return field.toLower();
    });
}

/** A window over a file of several hundred thousand records, shown and active. */
struct LongRun : MainWindowFixture {
    QString csv;
    QString templateText = lineWith([](const QString& field) { return "@@" + field + "@@"; });

    LongRun() {
        QByteArray data = Fields.join(QLatin1Char(';')).toUtf8() + "\r\n";
        data.reserve(Records * 40);
        for (int i = 1; i <= Records; ++i)
            data += QByteArray::number(i) + ";@@K@@;b;c;d;e;f;g;h;i;j;k" +
                    QByteArray::number(i % 97) + "\r\n";
        csv = dir.write(QStringLiteral("big.csv"), data);
        form->ComboBoxDelimiter->setCurrentIndex(1); // ";"
        form->RadioButtonFile->setChecked(true);
        form->EditFileName->setText(csv);
        form->CheckBoxTemplateComment->setChecked(false);
        form->RichEditCodeTemplate->setPlainText(templateText);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    /** Presses `button`; `during` runs once, as soon as the run's progress shows. */
    void pressWhileRunning(QPushButton* button, const std::function<void()>& during) {
        bool seen = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!seen && form->ProgressBarRun->isVisible()) {
                seen = true;
                during();
            }
        });
        poll.start();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(seen) << "no progress showed";
    }

    QStringList outputLines() const {
        QStringList lines = editorLines(form->RichEditCode);
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        return lines;
    }

    /** The controls that must be off during a run and back on after it. */
    QList<QWidget*> inputs() const {
        return {form->ButtonGenerateCode,   form->BitBtnSaveCode,
                form->RadioButtonMemo,      form->EditFileName,
                form->BitBtnSelectCSVFile,  form->ComboBoxDelimiter,
                form->RichEditCodeTemplate, form->EditPrefixSuffix,
                form->CheckBoxCodeClear,    form->EditFind1,
                form->EditGroupSize,        form->RichEditCode};
    }
};

TEST(RunProgressTest, ProgressShowsAndCancelKeepsTheCodeSoFar) {
    // By the button and by Escape, wherever the focus is.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel button");
        LongRun w;
        w.form->RichEditCode->setPlainText(QStringLiteral("old code"));
        w.pressWhileRunning(w.form->ButtonGenerateCode, [&] {
            EXPECT_TRUE(w.form->runGoing());
            EXPECT_TRUE(w.form->ButtonCancelRun->isVisible());
            for (QWidget* input : w.inputs())
                EXPECT_FALSE(input->isEnabled()) << input->objectName().toStdString();
            // The share of the file read so far: some of it, not yet all.
            QTest::qWaitFor([&] { return w.form->ProgressBarRun->value() > 0; }, 2000);
            EXPECT_GT(w.form->ProgressBarRun->value(), 0);
            EXPECT_LT(w.form->ProgressBarRun->value(), w.form->ProgressBarRun->maximum());
            if (escape)
                QTest::keyClick(w.form.get(), Qt::Key_Escape);
            else
                QTest::mouseClick(w.form->ButtonCancelRun, Qt::LeftButton);
        });
        EXPECT_TRUE(w.dialogs.shown.isEmpty());
        EXPECT_FALSE(w.form->runGoing());
        EXPECT_FALSE(w.form->ButtonCancelRun->isVisible());
        for (QWidget* input : w.inputs())
            EXPECT_TRUE(input->isEnabled()) << input->objectName().toStdString();

        // The records expanded before the cancel replace the old code, in order, and the
        // status names how many.
        const QStringList lines = w.outputLines();
        ASSERT_GT(lines.size(), 0);
        ASSERT_LT(lines.size(), Records);
        EXPECT_EQ(lines.front(), codeOf(1));
        EXPECT_EQ(lines.back(), codeOf(int(lines.size())));
        EXPECT_EQ(w.form->runStatus(),
                  QStringLiteral("Cancelled after %1 records.").arg(lines.size()));
        EXPECT_EQ(w.form->recordValues().value(0), QString::number(lines.size()));

        // The next run goes to the end and clears the status.
        w.form->CheckBoxReplace1->setChecked(false);
        w.form->EditFileName->setText(w.dir.write(QStringLiteral("small.csv"),
                                                  "ID;A;B;C;D;E;F;G;H;I;J;K\r\n"
                                                  "7;@@K@@;b;c;d;e;f;g;h;i;j;k7\r\n"));
        QTest::mouseClick(w.form->ButtonGenerateCode, Qt::LeftButton);
        EXPECT_EQ(w.outputLines(), QStringList{codeOf(7)});
        EXPECT_EQ(w.form->runStatus(), QString());
    }
}

TEST(RunProgressTest, AFailedRunGivesTheControlsBack) {
    LongRun w;
    w.form->EditFileName->setText(w.dir.path(QStringLiteral("missing.csv")));
    QTest::mouseClick(w.form->ButtonGenerateCode, Qt::LeftButton);
    ASSERT_EQ(w.dialogs.errors().size(), 1);
    EXPECT_FALSE(w.form->runGoing());
    for (QWidget* input : w.inputs())
        EXPECT_TRUE(input->isEnabled()) << input->objectName().toStdString();
}

TEST(RunProgressTest, ClosingDuringARunCancelsItThenClosesAndSaves) {
    LongRun w;
    w.pressWhileRunning(w.form->ButtonGenerateCode, [&] { EXPECT_FALSE(w.form->close()); });
    EXPECT_FALSE(w.form->runGoing());
    EXPECT_LT(w.outputLines().size(), Records);
    EXPECT_TRUE(w.dialogs.shown.isEmpty());
    QTest::qWaitFor([&] { return !w.form->isVisible(); }, 2000);
    EXPECT_FALSE(w.form->isVisible());
    w.close();
    EXPECT_EQ(QString::fromUtf8(w.dir.read(QStringLiteral("Quelbrix.tpl"))).trimmed(),
              w.templateText);
    EXPECT_TRUE(w.dir.read(QStringLiteral("Quelbrix.ini")).contains(w.csv.toUtf8()));
}

} // namespace
