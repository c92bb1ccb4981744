// SPDX-License-Identifier: MIT
// quelbrix-gen ended by a signal in the middle of a run with -o or --out-dir: the old file or
// folder stays as it was and nothing is left beside it.
#include "gen_process.h"

#include "core/temp_dir.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const QByteArray OldContents = "old contents\r\n";

/** The signals that end the program by default, as its parent leaves them when it starts it. */
constexpr int EndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGXFSZ};

/** Writing to a pipe whose reader has gone gives EPIPE here, not the end of the tests. */
class PipeSignalIgnored {
public:
    PipeSignalIgnored() { m_old = std::signal(SIGPIPE, SIG_IGN); }
    ~PipeSignalIgnored() { std::signal(SIGPIPE, m_old); }

private:
    void (*m_old)(int);
};

/**
 * A run of the built quelbrix-gen whose records come through a pipe that stays open: it stands
 * in the middle of its run, the code of the records so far written, until the pipe is closed.
 */
class RunInTheMiddle {
public:
    RunInTheMiddle(const TempDir& files, const QString& target)
        : RunInTheMiddle(files, {QStringLiteral("-o"), target}, QFileInfo(target).absolutePath()) {}
    /** With the output's arguments `output`; the code is written below `watched`. */
    RunInTheMiddle(const TempDir& files, const QStringList& output, const QString& watched)
        : m_folder(files.path(QString())), m_targetFolder(watched) {
        m_args = QStringList{QStringLiteral(QUELBRIX_GEN),
                             QStringLiteral("--options"),
                             files.write(QStringLiteral("empty.ini"), {}),
                             QStringLiteral("--template"),
                             files.write(QStringLiteral("t.tpl"),
                                         "(@@ID@@, '@@NAME@@', 'some more text')"),
                             QStringLiteral("--separator"),
                             QStringLiteral(";")} +
                 output;
    }
    ~RunInTheMiddle() {
        if (m_input >= 0)
            ::close(m_input);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    /** Starts the program and feeds it records until its output has grown; false on failure. */
    bool start() {
        if (!spawn())
            return false;
        // Records until the code of some of them is in the output file, waiting for more.
        QElapsedTimer clock;
        clock.start();
        for (qint64 id = 0; clock.elapsed() < 30'000; ++id) {
            QByteArray records;
            for (int i = 0; i < 4096; ++i, ++id)
                records += QByteArray::number(id) + ";name " + QByteArray::number(id) + "\r\n";
            if (!feed(records))
                return false;
            if (outputBytes() > 0)
                return true;
        }
        return false;
    }

    /** Starts the program and gives it `records` after the header, the input left open. */
    bool startWith(const QByteArray& records) { return spawn() && feed(records); }

    /** Closes the input: the run goes on to its end. */
    void closeInput() {
        ::close(m_input);
        m_input = -1;
    }
    /** Whether the program is still running. */
    bool running() const { return ::kill(m_pid, 0) == 0 && !exited(); }
    /** Sends `sig` and waits: the wait status. */
    int signalAndWait(int sig) {
        ::kill(m_pid, sig);
        return wait();
    }

    /** Sends `sig`, closes the input and waits: the wait status. */
    int endWith(int sig) {
        ::kill(m_pid, sig);
        closeInput();
        return wait();
    }

    QByteArray errors() const {
        QFile file(m_folder + QStringLiteral("/stderr.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    /** Starts the program and gives it the header; false on failure. */
    bool spawn() {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const QByteArray errors = QFile::encodeName(m_folder + QStringLiteral("/stderr.txt"));
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The signals as a shell starts a program in the foreground: default, not blocked.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int sig : EndingSignals)
            sigaddset(&defaults, sig);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

        std::vector<QByteArray> bytes;
        for (const QString& arg : m_args)
            bytes.push_back(QFile::encodeName(arg));
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        const int spawned =
            ::posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(fds[0]);
        m_input = fds[1];
        if (spawned != 0) {
            m_pid = 0;
            return false;
        }

        return feed("ID;NAME\r\n");
    }

    bool exited() const {
        // A zombie has ended: its state in /proc says so.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close < 0 || line.mid(close + 2, 1) == "Z";
    }

    int wait() {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = 0;
        return status;
    }

    bool feed(const QByteArray& bytes) {
        PipeSignalIgnored ignored;
        const char* data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(m_input, data, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            left -= n;
        }
        return true;
    }

    /** The size of the file the program writes in the target's folder, named or not. */
    qint64 outputBytes() const {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(m_pid);
        const QStringList entries = QDir(fds).entryList(QDir::Files | QDir::System);
        for (const QString& fd : entries) {
            const QString path = fds + QLatin1Char('/') + fd;
            const QString link = QFile::symLinkTarget(path);
            if (!link.startsWith(m_targetFolder + QLatin1Char('/')))
                continue;
            struct stat st {};
            if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
                st.st_size > 0)
                return st.st_size;
        }
        return 0;
    }

    QString m_folder;
    QString m_targetFolder;
    QStringList m_args;
    pid_t m_pid = 0;
    int m_input = -1;
};

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

/** Whether files without a name can be made in `folder` (O_TMPFILE). */
bool anonymousFilesIn(const QString& folder) {
#ifdef O_TMPFILE
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
#else
    Q_UNUSED(folder);
    return false;
#endif
}

/** The signals that end a program by default and that it can catch. */
const struct {
    const char* name;
    int sig;
} CatchableSignals[] = {
    {"SIGTERM", SIGTERM},
    {"SIGINT", SIGINT},
    {"SIGHUP", SIGHUP},
    {"SIGPIPE", SIGPIPE},
};

TEST(InterruptedRunTest, ASignalLeavesTheOldFileAndNothingBesideIt) {
    for (const auto& c : CatchableSignals) {
        SCOPED_TRACE(c.name);
        TempDir files;  // the template and the like
        TempDir output; // the target alone
        const QString target = output.write(QStringLiteral("out.sql"), OldContents);
        RunInTheMiddle run(files, target);
        ASSERT_TRUE(run.start()) << run.errors().toStdString();
        const int status = run.endWith(c.sig);
        // Ended by the signal itself, as a shell sees it.
        EXPECT_TRUE(WIFSIGNALED(status))
            << "status " << status << " " << run.errors().toStdString();
        EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, c.sig);
        EXPECT_EQ(bytesOf(target), OldContents);
        EXPECT_EQ(
            QDir(output.path(QString()))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList{"out.sql"});
    }
}

TEST(InterruptedRunTest, AKilledRunLeavesNothingWhereFilesCanBeWithoutAName) {
    TempDir files;
    TempDir output;
    if (!anonymousFilesIn(output.path(QString())))
        GTEST_SKIP() << "the file system of " << output.path(QString()).toStdString()
                     << " has no files without a name (O_TMPFILE)";
    const QString target = output.write(QStringLiteral("out.sql"), OldContents);
    RunInTheMiddle run(files, target);
    ASSERT_TRUE(run.start()) << run.errors().toStdString();
    const int status = run.endWith(SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(bytesOf(target), OldContents);
    EXPECT_EQ(QDir(output.path(QString()))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{"out.sql"});
}

TEST(InterruptedRunTest, ARunThatEndsWritesTheWholeFile) {
    // The same run given the end of its input: the code replaces the old file, nothing beside.
    TempDir files;
    TempDir output;
    const QString target = output.write(QStringLiteral("out.sql"), OldContents);
    const QByteArray name = QFile::encodeName(target);
    ASSERT_EQ(::chmod(name.constData(), 0640), 0);
    RunInTheMiddle run(files, target);
    ASSERT_TRUE(run.start()) << run.errors().toStdString();
    const int status = run.endWith(0); // no signal: only the input closed
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.errors().toStdString();
    const QByteArray code = bytesOf(target);
    EXPECT_TRUE(code.startsWith("/* Template used:\r\n")) << code.left(100).toStdString();
    EXPECT_TRUE(code.endsWith("', 'some more text')\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(QDir(output.path(QString()))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{"out.sql"});
}

} // namespace

namespace {

QStringList entriesOf(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList stagingFoldersIn(const QString& dir) {
    return entriesOf(dir).filter(QStringLiteral("quelbrix-staging-"));
}

} // namespace

TEST(InterruptedRunTest, ASignalLeavesTheFolderAsItWasAndNoStagingFolder) {
    for (const auto& c : CatchableSignals) {
        for (const bool folderThere : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (folderThere ? " into a folder" : " new folder"));
            TempDir files;
            TempDir output;
            const QString dir = output.path(QStringLiteral("out"));
            if (folderThere) {
                ASSERT_TRUE(QDir().mkpath(dir));
                output.write(QStringLiteral("out/1.sql"), OldContents);
            }
            RunInTheMiddle run(files,
                               {QStringLiteral("--out-dir"), dir, QStringLiteral("--file-name"),
                                QStringLiteral("@@ID@@.sql")},
                               output.path(QString()));
            ASSERT_TRUE(run.start()) << run.errors().toStdString();
            const int status = run.endWith(c.sig);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig)
                << "status " << status << " " << run.errors().toStdString();
            if (folderThere) {
                EXPECT_EQ(entriesOf(dir), QStringList{"1.sql"});
                EXPECT_EQ(bytesOf(dir + QStringLiteral("/1.sql")), OldContents);
            } else {
                EXPECT_EQ(entriesOf(output.path(QString())), QStringList{});
            }
        }
    }
}

TEST(InterruptedRunTest, ASignalDuringTheMovesGivesAllOldFilesOrAllNew) {
    // Enough files that the moves into place take a while: the signal comes as soon as the
    // first one has moved, and the end must still be all one or all the other.
    constexpr int Files = 20000;
    TempDir files;
    TempDir output;
    const QString dir = output.path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(dir));
    QByteArray records;
    for (int i = 1; i <= Files; ++i) {
        const QByteArray id = QByteArray::number(i).rightJustified(5, '0');
        QFile old(dir + QLatin1Char('/') + QString::fromLatin1(id) + QStringLiteral(".sql"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(OldContents);
        records += id + ";n\r\n";
    }
    RunInTheMiddle run(files,
                       {QStringLiteral("--no-comment"), QStringLiteral("--out-dir"), dir,
                        QStringLiteral("--file-name"), QStringLiteral("@@ID@@.sql")},
                       dir);
    ASSERT_TRUE(run.startWith(records)) << run.errors().toStdString();
    run.closeInput();
    const QString first = dir + QStringLiteral("/00001.sql");
    while (run.running() && bytesOf(first) == OldContents) {
    }
    run.signalAndWait(SIGTERM);

    const QStringList names = entriesOf(dir);
    ASSERT_EQ(names.size(), Files) << run.errors().toStdString();
    int fresh = 0;
    for (const QString& name : names) {
        const QByteArray code = bytesOf(dir + QLatin1Char('/') + name);
        fresh += code == OldContents ? 0 : 1;
        if (code != OldContents) {
            EXPECT_EQ(code, "(" + name.left(5).toLatin1() + ", 'n', 'some more text')\r\n");
        }
    }
    EXPECT_TRUE(fresh == 0 || fresh == Files) << fresh << " of " << Files << " files replaced";
}

TEST(InterruptedRunTest, AKilledRunsStagingFolderGoesWithTheNextRunButALiveRunsStays) {
    TempDir files;
    TempDir output;
    const QString dir = output.path(QStringLiteral("out"));
    for (const char* folder : {"out/.quelbrix-staging-mine12", "out/.quelbrix-staging-x"})
        ASSERT_TRUE(QDir().mkpath(output.path(QString::fromLatin1(folder))));
    output.write(QStringLiteral("out/keep.txt"), "kept");
    // A folder of the user's that only looks like ours, and one of another program's naming.
    output.write(QStringLiteral("out/.quelbrix-staging-mine12/notes.txt"), "mine");
    output.write(QStringLiteral("out/.quelbrix-staging-x/notes.txt"), "mine");
    const QStringList args{QStringLiteral("--out-dir"), dir, QStringLiteral("--file-name"),
                           QStringLiteral("@@ID@@.sql")};
    {
        RunInTheMiddle killed(files, args, output.path(QString()));
        ASSERT_TRUE(killed.start()) << killed.errors().toStdString();
        killed.endWith(SIGKILL);
    }
    QStringList found = stagingFoldersIn(dir);
    found.removeAll(QStringLiteral(".quelbrix-staging-mine12"));
    found.removeAll(QStringLiteral(".quelbrix-staging-x"));
    ASSERT_EQ(found.size(), 1);
    const QString leftover = found[0];

    // The next run removes it and says so; its own, while it writes, is left alone by another.
    TempDir liveFiles;
    RunInTheMiddle live(liveFiles, args, output.path(QString()));
    ASSERT_TRUE(live.start()) << live.errors().toStdString();
    const QStringList now = stagingFoldersIn(dir);
    ASSERT_EQ(now.size(), 3) << now.join(' ').toStdString();
    EXPECT_FALSE(now.contains(leftover)) << leftover.toStdString();
    const QString records = files.write(QStringLiteral("r.csv"), "ID;NAME\r\n7;seven\r\n");
    const GenResult next =
        RunGen(QStringList{"--defaults", "--no-comment", "--template",
                           files.path(QStringLiteral("t.tpl")), "--separator", "semicolon"} +
               args + QStringList{records});
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(stagingFoldersIn(dir), now);
    EXPECT_EQ(bytesOf(dir + QStringLiteral("/7.sql")), "(7, 'seven', 'some more text')\r\n");
    EXPECT_EQ(live.endWith(0), 0) << live.errors().toStdString();
    EXPECT_EQ(live.errors().count("Removed the staging folder"), 1) << live.errors().toStdString();
    EXPECT_EQ(stagingFoldersIn(dir),
              QStringList({".quelbrix-staging-mine12", ".quelbrix-staging-x"}));
    EXPECT_EQ(bytesOf(dir + QStringLiteral("/keep.txt")), "kept");

    // A killed run into a folder that was not there leaves its staging folder beside it.
    const QString made = output.path(QStringLiteral("made"));
    const QStringList madeArgs{QStringLiteral("--out-dir"), made, QStringLiteral("--file-name"),
                               QStringLiteral("@@ID@@.sql")};
    {
        RunInTheMiddle killed(files, madeArgs, output.path(QString()));
        ASSERT_TRUE(killed.start()) << killed.errors().toStdString();
        killed.endWith(SIGKILL);
    }
    ASSERT_EQ(stagingFoldersIn(output.path(QString())).size(), 1);
    const GenResult again =
        RunGen(QStringList{"--defaults", "--no-comment", "--template",
                           files.path(QStringLiteral("t.tpl")), "--separator", "semicolon"} +
               madeArgs + QStringList{records});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains("Removed the staging folder")) << again.err.toStdString();
    EXPECT_EQ(stagingFoldersIn(output.path(QString())), QStringList{});
    EXPECT_EQ(entriesOf(made), QStringList{"7.sql"});
}
