// SPDX-License-Identifier: MIT
#include "fake_dialogs.h"
#include "test_files.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

using namespace window_driver;

namespace {

/** What a file manager drags: the file's URL, and its text. */
std::unique_ptr<QMimeData> fileDrag(const QString& path) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(path)});
    data->setText(QUrl::fromLocalFile(path).toString());
    return data;
}

/** Drags `data` onto `target` and drops it there; whether the drop was taken. */
bool dropOn(QWidget* target, const QMimeData* data) {
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

struct DropWindow : MainWindowFixture {
    DropWindow() {
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
};

TEST(FileDropTest, AFileDroppedOnTheCsvPageIsSelected) {
    // The records editor, the file name and the page itself (which takes the drops of its
    // labels and buttons).
    for (const char* where : {"RichEditRecords", "EditFileName", "TabSheetCSV"}) {
        SCOPED_TRACE(where);
        DropWindow w;
        const QString csv = w.dir.write(QStringLiteral("data.csv"), "ID\r\n1\r\n");
        setRecords(w.form, QStringLiteral("ID\n7"));
        QWidget* target = w.form->findChild<QWidget*>(QLatin1String(where));
        if (target == richEdit(w.form, "RichEditRecords"))
            target = richEdit(w.form, "RichEditRecords")->viewport();
        ASSERT_TRUE(dropOn(target, fileDrag(csv).get()));
        EXPECT_EQ(lineEdit(w.form, "EditFileName")->text(), csv);
        EXPECT_TRUE(radioButton(w.form, "RadioButtonFile")->isChecked());
        EXPECT_FALSE(
            richEdit(w.form, "RichEditRecords")->toPlainText().contains(QLatin1String("file:")));
        EXPECT_TRUE(w.dialogs.shown.isEmpty());

        // The next "Select..." starts in its folder, as after choosing it there.
        QTest::mouseClick(button(w.form, "BitBtnSelectCSVFile"), Qt::LeftButton);
        EXPECT_EQ(w.dialogs.openInitials.value(0), w.dir.path(QStringLiteral(".")).chopped(2));
    }
}

TEST(FileDropTest, AFileDroppedOnTheTemplateIsLoaded) {
    DropWindow w;
    const QString templ = w.dir.write(QStringLiteral("t.sql"), "INSERT @@ID@@;\r\n");
    setTemplate(w.form, QStringLiteral("old"));
    ASSERT_TRUE(
        dropOn(richEdit(w.form, "RichEditCodeTemplate")->viewport(), fileDrag(templ).get()));
    EXPECT_EQ(richEdit(w.form, "RichEditCodeTemplate")->toPlainText(),
              QStringLiteral("INSERT @@ID@@;\n"));
    EXPECT_TRUE(radioButton(w.form, "RadioButtonMemo")->isChecked());

    // A file that cannot be read is reported as by "Load template from file...".
    const QString gone = w.dir.path(QStringLiteral("gone.sql"));
    ASSERT_TRUE(dropOn(richEdit(w.form, "RichEditCodeTemplate")->viewport(), fileDrag(gone).get()));
    EXPECT_EQ(w.dialogs.errors(),
              QStringList{QStringLiteral("Cannot open file \"%1\". File not found.").arg(gone)});
    EXPECT_EQ(richEdit(w.form, "RichEditCodeTemplate")->toPlainText(),
              QStringLiteral("INSERT @@ID@@;\n"));
}

TEST(FileDropTest, TextAndFoldersAreNoFiles) {
    DropWindow w;
    // Text goes into an editor as plain text, wherever it came from.
    QMimeData text;
    text.setText(QStringLiteral("ID;NAME"));
    ASSERT_TRUE(dropOn(richEdit(w.form, "RichEditRecords")->viewport(), &text));
    EXPECT_EQ(richEdit(w.form, "RichEditRecords")->toPlainText(), QStringLiteral("ID;NAME"));
    EXPECT_TRUE(radioButton(w.form, "RadioButtonMemo")->isChecked());

    // A folder is no CSV file: the page does not take it.
    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(w.dir.path(QStringLiteral(".")))});
    EXPECT_FALSE(dropOn(tabSheet(w.form, "TabSheetCSV"), &folder));
    EXPECT_TRUE(radioButton(w.form, "RadioButtonMemo")->isChecked());
    EXPECT_EQ(lineEdit(w.form, "EditFileName")->text(), QString());
}

} // namespace
