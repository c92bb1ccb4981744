// SPDX-License-Identifier: MIT
// A file written whole or not at all: its temporary with a name and without, what carries over,
// and the signals that remove a named temporary before they end the program.
#include "core/atomic_write.h"

#include "core/temp_dir.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Temporary = AtomicWrite::Temporary;

QStringList entriesOf(const TempDir& dir) {
    return QDir(dir.path(QString()))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

bool anonymousFilesIn(const TempDir& dir) {
#ifdef O_TMPFILE
    const int fd =
        ::open(QFile::encodeName(dir.path(QString())).constData(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
#else
    Q_UNUSED(dir);
    return false;
#endif
}

class AtomicWriteTest : public ::testing::TestWithParam<Temporary> {};

TEST_P(AtomicWriteTest, ReplacesWholeKeepingTheModeAndTheLink) {
    TempDir dir;
    const QString target = dir.write(QStringLiteral("out.sql"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    {
        AtomicWrite file(target, GetParam());
        ASSERT_TRUE(file.open());
        // Without a name where the file system has them; else beside the target.
        const bool anonymous = GetParam() == Temporary::Anonymous && anonymousFilesIn(dir);
        EXPECT_EQ(file.anonymous(), anonymous);
        EXPECT_EQ(entriesOf(dir).size(), anonymous ? 1 : 2)
            << entriesOf(dir).join(' ').toStdString();
        ASSERT_TRUE(file.write("new "));
        ASSERT_TRUE(file.write("code"));
        EXPECT_EQ(dir.read(QStringLiteral("out.sql")), QByteArray("old"));
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(dir.read(QStringLiteral("out.sql")), QByteArray("new code"));
    EXPECT_EQ(modeOf(target) & 07777, 0640u);
    EXPECT_EQ(entriesOf(dir), QStringList{"out.sql"});

    // A link: the file it points to is replaced, the link stays.
    const QString link = dir.path(QStringLiteral("link.sql"));
    ASSERT_TRUE(QFile::link(target, link));
    {
        AtomicWrite file(link, GetParam());
        ASSERT_TRUE(file.open() && file.write("through the link") && file.commit());
    }
    EXPECT_TRUE(S_ISLNK(modeOf(link)));
    EXPECT_EQ(dir.read(QStringLiteral("out.sql")), QByteArray("through the link"));
    EXPECT_EQ(entriesOf(dir), (QStringList{"link.sql", "out.sql"}));

    // A new file gets the mode any new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const QString fresh = dir.path(QStringLiteral("fresh.sql"));
    {
        AtomicWrite file(fresh, GetParam());
        ASSERT_TRUE(file.open() && file.write("x") && file.commit());
    }
    EXPECT_EQ(modeOf(fresh) & 07777, 0666u & ~mask);
}

TEST_P(AtomicWriteTest, DroppedBeforeCommitItLeavesNoTrace) {
    TempDir dir;
    const QString target = dir.write(QStringLiteral("out.sql"), "old");
    {
        AtomicWrite file(target, GetParam());
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("half"));
    }
    {
        AtomicWrite file(dir.path(QStringLiteral("new.sql")), GetParam());
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("half"));
    }
    EXPECT_EQ(dir.read(QStringLiteral("out.sql")), QByteArray("old"));
    EXPECT_EQ(entriesOf(dir), QStringList{"out.sql"});

    // A missing folder: nothing made, errno says why.
    AtomicWrite file(dir.path(QStringLiteral("none/out.sql")), GetParam());
    EXPECT_FALSE(file.open());
    EXPECT_EQ(errno, ENOENT);
}

INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicWriteTest,
                         ::testing::Values(Temporary::Anonymous, Temporary::Named),
                         [](const auto& info) {
                             return info.param == Temporary::Anonymous ? "Anonymous" : "Named";
                         });

/** Exit codes of the forked child when it does not get as far as the signal. */
enum ChildFailure { OpenFailed = 90, NoTemporary, SignalDidNotEnd, CommitFailed };

/**
 * Forks a child that writes `target` through a named temporary, with the handlers installed,
 * and raises `sig` in the middle; `before` runs in the child first. The wait status.
 */
int signalInTheMiddle(const QString& target, int sig, void (*before)() = nullptr) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // As a shell starts a program: the signal at its default, nothing blocked, no core.
        std::signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        if (before)
            before();
        removeTemporariesOnSignals();
        AtomicWrite file(target, Temporary::Named);
        if (!file.open() || !file.write("half"))
            ::_exit(OpenFailed);
        if (QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files).size() != 2)
            ::_exit(NoTemporary);
        ::raise(sig);
        if (!file.write(" and the rest") || !file.commit())
            ::_exit(CommitFailed);
        ::_exit(SignalDidNotEnd);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(AtomicWriteSignalTest, ASignalRemovesTheNamedTemporaryAndStillEndsTheProgram) {
    const struct {
        const char* name;
        int sig;
    } cases[] = {{"SIGTERM", SIGTERM},
                 {"SIGINT", SIGINT},
                 {"SIGHUP", SIGHUP},
                 {"SIGPIPE", SIGPIPE},
                 {"SIGXFSZ", SIGXFSZ}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString target = dir.write(QStringLiteral("out.sql"), "old");
        const int status = signalInTheMiddle(target, c.sig);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.sig);
        EXPECT_EQ(dir.read(QStringLiteral("out.sql")), QByteArray("old"));
        EXPECT_EQ(entriesOf(dir), QStringList{"out.sql"});
    }
}

volatile sig_atomic_t ownHandlerRan = 0;

TEST(AtomicWriteSignalTest, ASignalIgnoredOrHandledByTheProgramStaysSo) {
    TempDir dir;
    const QString target = dir.write(QStringLiteral("out.sql"), "old");
    // nohup: the signal is ignored, the file written whole.
    const int ignored = signalInTheMiddle(target, SIGHUP, [] { std::signal(SIGHUP, SIG_IGN); });
    ASSERT_TRUE(WIFEXITED(ignored));
    EXPECT_EQ(WEXITSTATUS(ignored), SignalDidNotEnd);
    EXPECT_EQ(dir.read(QStringLiteral("out.sql")), QByteArray("half and the rest"));
    EXPECT_EQ(entriesOf(dir), QStringList{"out.sql"});

    // A handler of the program's own runs instead.
    const int handled = signalInTheMiddle(
        target, SIGTERM, [] { std::signal(SIGTERM, [](int) { ownHandlerRan = 1; }); });
    ASSERT_TRUE(WIFEXITED(handled));
    EXPECT_EQ(WEXITSTATUS(handled), SignalDidNotEnd);
}

/** Forks a child that runs `body` with the handlers installed, as a shell starts it. */
int inChild(const std::function<void()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGTERM, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        removeTemporariesOnSignals();
        body();
        ::_exit(SignalDidNotEnd);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(AtomicWriteSignalTest, ARegisteredFolderGoesWithASignalUnlessItIsHeld) {
    TempDir dir;
    const QByteArray root = QFile::encodeName(dir.path(QString()));
    const auto makeFolder = [&](const char* name) {
        ASSERT_TRUE(QDir().mkpath(dir.path(QString::fromLatin1(name) + "/a/b")));
        dir.write(QString::fromLatin1(name) + "/a/b/code.sql", "code");
    };
    makeFolder("staging");
    int status = inChild([&] {
        const int parent = ::open(root.constData(), O_RDONLY | O_DIRECTORY);
        if (registerFolderForSignals(parent, "staging") < 0)
            ::_exit(OpenFailed);
        ::raise(SIGTERM);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(entriesOf(dir), QStringList{});

    // Held, the signal waits for the work to be done; released, the folder stays.
    makeFolder("staging");
    status = inChild([&] {
        const int parent = ::open(root.constData(), O_RDONLY | O_DIRECTORY);
        const int slot = registerFolderForSignals(parent, "staging");
        if (slot < 0)
            ::_exit(OpenFailed);
        HandledSignalsHeld held;
        if (!holdRegisteredFolder(slot))
            ::_exit(CommitFailed);
        ::raise(SIGTERM);
        ::close(::openat(parent, "done", O_WRONLY | O_CREAT, 0666));
        releaseRegisteredFolder(slot);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(entriesOf(dir), QStringList({"done", "staging"}));
}

TEST(AtomicWriteSignalTest, ATreeIsRemovedAtAnyDepthWithAFewDescriptorsLinksAsLinks) {
    TempDir dir;
    const QString kept = dir.write(QStringLiteral("kept.txt"), "kept");
    ASSERT_TRUE(QDir().mkdir(dir.path(QStringLiteral("tree"))));
    int fd = ::open(QFile::encodeName(dir.path(QStringLiteral("tree"))).constData(),
                    O_RDONLY | O_DIRECTORY);
    // Deeper than the descriptors allowed below, each folder with a file and a link out.
    constexpr int Depth = 1500;
    for (int i = 0; i < Depth && fd >= 0; ++i) {
        ::close(::openat(fd, "f", O_WRONLY | O_CREAT, 0666));
        ASSERT_EQ(::symlinkat(QFile::encodeName(dir.path(QString())).constData(), fd, "up"), 0);
        ASSERT_EQ(::mkdirat(fd, "d", 0777), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0);
    ::close(fd);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    const rlimit few{64, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    const int folder =
        ::open(QFile::encodeName(dir.path(QString())).constData(), O_RDONLY | O_DIRECTORY);
    removeTreeAt(folder, "tree");
    ::close(folder);
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(entriesOf(dir), QStringList{"kept.txt"});
    EXPECT_EQ(dir.read(QStringLiteral("kept.txt")), "kept");
}

} // namespace
