// SPDX-License-Identifier: MIT
#include "core/program_paths.h"

#include "core/temp_dir.h"
#include "qstring_printer.h"

#include <QDir>
#include <QFileInfo>
#include <unistd.h>

#include <gtest/gtest.h>

// Covers the paths and the title derived from the program's file name, and the choice of the
// folder for settings. SettingsPlace takes the program path and a configuration folder and decides
// between portable and per-user storage; file(), folder(), prepare() and captionFiles() follow
// from that. The tests build a small install tree in a temporary folder, because the decision
// depends on what is on disk and on permissions.
TEST(ProgramPathsTest, FileBesideProgramReplacesTheExtension) {
    // Only the last extension of the file name is replaced. In ".hidden" the dot comes first, so
    // the whole name counts as extension and ".ini" is left.
    const struct {
        const char* program;
        const char* expected;
    } cases[] = {
        {"/opt/q/Quelbrix", "/opt/q/Quelbrix.ini"},
        {"/opt/q/Quelbrix.exe", "/opt/q/Quelbrix.ini"},
        {"/opt/q/my.tool.bin", "/opt/q/my.tool.ini"},
        {"/opt/q.d/Quelbrix", "/opt/q.d/Quelbrix.ini"}, // a dot in the folder is no extension
        {"/opt/q/.hidden", "/opt/q/.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileBesideProgram(QString::fromUtf8(c.program), QStringLiteral(".ini")),
                  QString::fromUtf8(c.expected))
            << c.program;
}

TEST(ProgramPathsTest, ApplicationTitle) {
    // The title ends at the first dot, unlike the file names above, so "my.tool.bin" gives "my".
    // The first letter is kept as it is and the rest is made lower case: "quelBrix" gives
    // "quelbrix".
    const struct {
        const char* program;
        const char* title;
    } cases[] = {
        {"/opt/q/Quelbrix", "Quelbrix"},
        {"/opt/q/QUELBRIX.EXE", "Quelbrix"},
        {"/opt/q/my.tool.bin", "my"},
        {"/opt/q.d/quelBrix", "quelbrix"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applicationTitle(QString::fromUtf8(c.program)), QString::fromUtf8(c.title))
            << c.program;
}

namespace {

/** A program file in `bin/` of a temporary folder, and a configuration folder not made yet. */
struct InstallTree {
    TempDir dir;
    // Only the folder bin is made; the program file itself is never created, so the tests work
    // from its path alone.
    InstallTree() { QDir().mkpath(dir.path(QStringLiteral("bin"))); }
    QString program() const { return dir.path(QStringLiteral("bin/Quelbrix")); }
    QString config() const { return dir.path(QStringLiteral("home/.config/Quelbrix")); }
    // This folder next to bin is all that tells an installed program from one in a build folder.
    void markInstalled() const {
        QDir().mkpath(dir.path(QStringLiteral("share/quelbrix/translations")));
    }
};

// The execute right stays in both cases, since without it the files in the folder could not be
// reached at all. Only creating and deleting entries is switched.
void setWritable(const QString& folder, bool writable) {
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                              (writable ? QFileDevice::WriteOwner : QFileDevice::Permissions()));
}

} // namespace

TEST(SettingsPlaceTest, PortableBesideTheProgramElseTheConfigurationFolder) {
    const bool root = ::geteuid() == 0; // root may write into any folder
    // A settings file beside the program decides first, even in a read-only folder. Without one an
    // installed program uses the configuration folder, and any other is portable if its folder can
    // be written.
    const struct {
        const char* label;
        bool installed;
        bool writable;
        const char* besideFile; // a settings file already beside the program
        bool portable;
    } cases[] = {
        {"build folder", false, true, nullptr, true},
        {"read-only folder", false, false, nullptr, root},
        {"read-only folder with options", false, false, "Quelbrix.ini", true},
        {"read-only folder with template", false, false, "Quelbrix.tpl", true},
        {"installed, writable for this user", true, true, nullptr, false},
        {"installed, options beside", true, true, "Quelbrix.ini", true},
    };
    for (const auto& c : cases) {
        InstallTree tree;
        if (c.installed)
            tree.markInstalled();
        // The file has to be created before the folder is made read-only below.
        if (c.besideFile)
            tree.dir.write(QStringLiteral("bin/") + QLatin1String(c.besideFile), "");
        // The permissions must be set before SettingsPlace is constructed, so that its choice is
        // made on the finished tree.
        setWritable(tree.dir.path(QStringLiteral("bin")), c.writable);
        const SettingsPlace place(tree.program(), tree.config());
        EXPECT_EQ(place.portable(), c.portable) << c.label;
        EXPECT_EQ(place.file(QStringLiteral(".tpl")),
                  c.portable ? tree.dir.path(QStringLiteral("bin/Quelbrix.tpl"))
                             : tree.config() + QStringLiteral("/Quelbrix.tpl"))
            << c.label;
        // The configuration folder is made only when it is the place.
        EXPECT_TRUE(place.prepare()) << c.label;
        EXPECT_EQ(QFileInfo(tree.config()).isDir(), !c.portable) << c.label;
        // Without the write permission the entries of bin could not be deleted with the tree. The
        // checks above are EXPECTs, so this line is reached even after one of them fails.
        setWritable(tree.dir.path(QStringLiteral("bin")), true);
    }
}

TEST(SettingsPlaceTest, NamesFollowTheProgramFileAndTheUsersFolder) {
    InstallTree tree;
    tree.markInstalled();
    // The settings are named after the program file: QB.bin gives QB.ini, though the configuration
    // folder keeps its own name.
    const SettingsPlace place(tree.dir.path(QStringLiteral("bin/QB.bin")), tree.config());
    EXPECT_EQ(place.file(QStringLiteral(".ini")), tree.config() + QStringLiteral("/QB.ini"));
    EXPECT_EQ(place.folder(), tree.config());

    // With this variable set, the user's folder is looked for below it and not in the home folder
    // of whoever runs the tests.
    qputenv("XDG_CONFIG_HOME", tree.dir.path(QStringLiteral("xdg")).toUtf8());
    EXPECT_EQ(userConfigFolder(), tree.dir.path(QStringLiteral("xdg/Quelbrix")));
    // Without a second argument the place falls back to the user's configuration folder.
    EXPECT_EQ(SettingsPlace(tree.program()).file(QStringLiteral(".ini")),
              tree.dir.path(QStringLiteral("xdg/Quelbrix/Quelbrix.ini")));
    // The environment is shared by the whole process, so the variable is removed before other
    // tests run.
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(SettingsPlaceTest, CaptionFilesBesideTheProgramThenConfigurationThenInstalled) {
    InstallTree tree;
    const QStringList extensions{QStringLiteral(".de"), QStringLiteral(".en")};
    // Both extensions are listed for one folder before the next folder starts. None of these files
    // exists in the tree, so the list holds candidates, not files found.
    const QStringList own{tree.dir.path(QStringLiteral("bin/Quelbrix.de")),
                          tree.dir.path(QStringLiteral("bin/Quelbrix.en")),
                          tree.config() + QStringLiteral("/Quelbrix.de"),
                          tree.config() + QStringLiteral("/Quelbrix.en")};
    EXPECT_EQ(SettingsPlace(tree.program(), tree.config()).captionFiles(extensions, "de"), own);

    tree.markInstalled();
    const SettingsPlace installed(tree.program(), tree.config());
    // The installed folder adds only the file for the language asked for, here .de, although .en
    // is among the extensions.
    EXPECT_EQ(installed.captionFiles(extensions, "de"),
              own + QStringList{tree.dir.path(QStringLiteral("share/quelbrix/translations/"
                                                             "Quelbrix.de"))});
    // With no language there is no installed file to name, and the list stays as it was before
    // installation.
    EXPECT_EQ(installed.captionFiles(extensions, QString()), own);
}
