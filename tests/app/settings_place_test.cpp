// SPDX-License-Identifier: MIT
#include "fake_dialogs.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace window_driver;

namespace {

/**
 * The program file in bin/ of a temporary folder that it may not keep its files in: an
 * installed layout (share/quelbrix beside bin), or a read-only bin folder.
 */
struct InstalledWindow {
    // Declared first and so destroyed last: the folder outlives the window, which works in it. The
    // form likewise comes after dialogs and links, because it is given pointers to both.
    TempDir dir;
    FakeDialogs dialogs;
    FakeLinks links;
    std::unique_ptr<TForm1> form;
    bool readOnly;

    explicit InstalledWindow(bool readOnly = false) : readOnly(readOnly) {
        QDir().mkpath(dir.path(QStringLiteral("bin")));
        // The bin folder has to exist before its permissions can be taken away. The share folder
        // is made only in the writable layout, so each of the two conditions is tested without the
        // other.
        if (readOnly)
            setBinWritable(false);
        else
            QDir().mkpath(dir.path(QStringLiteral("share/quelbrix/translations")));
    }
    // The window goes first, while bin still has the permissions under test, so anything it writes
    // on closing meets them. Write permission comes back afterwards because a folder without it
    // does not let its entries be removed.
    ~InstalledWindow() {
        form.reset();
        setBinWritable(true);
    }
    // setPermissions replaces the whole set, so read and execute are named again in both cases. On
    // a folder, execute is the right to enter it.
    void setBinWritable(bool writable) {
        QFile::setPermissions(
            dir.path(QStringLiteral("bin")),
            QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                (writable ? QFileDevice::WriteOwner : QFileDevice::Permissions()));
    }
    // The fixture does not create this folder. A test can therefore take its existence as a sign
    // that the window made it.
    QString config() const { return dir.path(QStringLiteral("home/.config/Quelbrix")); }
    // A second call builds a new window on the same paths, so it sees what an earlier one left on
    // disk. Call close() before it, since the new form is built before the assignment drops an old
    // one.
    void open() {
        form = std::make_unique<TForm1>(
            Environment{dir.path(QStringLiteral("bin/Quelbrix")), &dialogs, &links, config()});
    }
    void close() { form.reset(); }
    // The names come sorted, ignoring case, so expected lists are written in that order:
    // Quelbrix.ini before Quelbrix.tpl.
    QStringList besideProgram() const {
        return QDir(dir.path(QStringLiteral("bin"))).entryList(QDir::Files);
    }
};

TEST(SettingsPlaceWindowTest, KeptInTheConfigurationFolderAndReadBack) {
    for (const bool readOnly : {false, true}) {
        if (readOnly && ::geteuid() == 0)
            continue; // root may write into any folder
        InstalledWindow w(readOnly);
        w.open();
        lineEdit(w.form, "EditPrefixSuffix")->setText(QStringLiteral("##"));
        checkBox(w.form, "CheckBoxQuotes")->setChecked(false);
        setTemplate(w.form, QStringLiteral("V(#ID#);"));
        w.close();
        EXPECT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join('\n').toStdString();
        EXPECT_EQ(w.besideProgram(), QStringList());
        EXPECT_EQ(QDir(w.config()).entryList(QDir::Files),
                  (QStringList{"Quelbrix.ini", "Quelbrix.tpl"}));
        EXPECT_EQ(w.dir.read(QStringLiteral("home/.config/Quelbrix/Quelbrix.tpl")),
                  QByteArray("V(#ID#);"));

        // The form is a new object, so the values checked below can only have come from the files.
        w.open();
        EXPECT_EQ(lineEdit(w.form, "EditPrefixSuffix")->text(), QStringLiteral("##"));
        EXPECT_FALSE(checkBox(w.form, "CheckBoxQuotes")->isChecked());
        EXPECT_EQ(richEdit(w.form, "RichEditCodeTemplate")->toPlainText(),
                  QStringLiteral("V(#ID#);"));
    }
}

TEST(SettingsPlaceWindowTest, ACopyWithItsFilesBesideItStaysPortable) {
    InstalledWindow w;
    // This file must be there before open(). The share folder exists here as well, so the test
    // also shows that a file beside the program outweighs the installed layout.
    w.dir.write(QStringLiteral("bin/Quelbrix.tpl"), "kept here");
    w.open();
    EXPECT_EQ(richEdit(w.form, "RichEditCodeTemplate")->toPlainText(), QStringLiteral("kept here"));
    w.close();
    EXPECT_EQ(w.besideProgram(), (QStringList{"Quelbrix.ini", "Quelbrix.tpl"}));
    EXPECT_FALSE(QFileInfo::exists(w.config()));
}

TEST(SettingsPlaceWindowTest, CaptionFiles) {
    const QByteArray german = "[BEGIN FORM]\r\nForm1\tTForm1\t\r\nLabel7\tTLabel\tinstalliert\r\n";
    const QByteArray own = "[BEGIN FORM]\r\nForm1\tTForm1\t\r\nLabel7\tTLabel\town\r\n";
    const struct {
        const char* label;
        QLocale::Language language;
        bool ownFile;        // a caption file of the user's in the configuration folder
        const char* caption; // null: the built-in one
    } cases[] = {
        {"installed German file on a German desktop", QLocale::German, false, "installiert"},
        {"not on an English one", QLocale::English, false, nullptr},
        {"the user's own file first", QLocale::German, true, "own"},
    };
    // Keeps the default locale, which is global to the process, so that it can be put back after
    // the loop.
    const QLocale before;
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(c.language));
        InstalledWindow w;
        // Present in all three cases, so in the English one it is the locale, not a missing file,
        // that keeps the built-in caption.
        w.dir.write(QStringLiteral("share/quelbrix/translations/Quelbrix.de"), german);
        if (c.ownFile) {
            QDir().mkpath(w.config());
            w.dir.write(QStringLiteral("home/.config/Quelbrix/Quelbrix.en"), own);
        }
        w.open();
        // Read before the window is shown. In the English case the label must still have this text
        // once the window is exposed.
        const QString builtIn = label(w.form, "Label7")->text();
        w.form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.form.get()));
        // The condition keeps the null caption of the English case from being compared: that case
        // falls through to builtIn.
        EXPECT_EQ(label(w.form, "Label7")->text(), c.ownFile || c.language == QLocale::German
                                                       ? QString::fromUtf8(c.caption)
                                                       : builtIn)
            << c.label;
    }
    QLocale::setDefault(before);
}

TEST(SettingsPlaceWindowTest, SaveCaptionsWritesIntoTheConfigurationFolder) {
    InstalledWindow w;
    w.open();
    click(w.form, "ButtonSaveCaptions");
    EXPECT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join('\n').toStdString();
    EXPECT_TRUE(w.dir.read(QStringLiteral("home/.config/Quelbrix/Quelbrix.en"))
                    .startsWith("[BEGIN FORM]\r\nForm1\tTForm1\t"));
}

} // namespace
