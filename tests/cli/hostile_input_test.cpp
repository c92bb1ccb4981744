// SPDX-License-Identifier: MIT
// quelbrix-gen as an attacker or an unlucky user runs it: odd targets for -o, closed standard
// streams, FIFOs, endless inputs, missing files and file names that are not UTF-8.
#include "core/temp_dir.h"
#include "gen_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs the built quelbrix-gen in child processes and checks its exit code, its messages and the
// bytes it leaves behind. Each test sets up a Job, a temporary folder with a small CSV, a template
// and an empty options file, builds a command line from it and hands that to RunGen. Csv put
// through Job's template without the comment gives Code, so a successful run can be compared byte
// for byte. Where a run needs closed descriptors or a memory limit, an inChild hook applies them
// in the child, which leaves the test process as it was.
const QByteArray Csv = "ID;NAME\r\n1;a\r\n2;b\r\n";
// One line for each record of Csv, with the CRLF ending kept: 20 bytes in all.
const QByteArray Code = "(1, 'a')\r\n(2, 'b')\r\n";

// dir has to stay the first member: members are initialized in the order they are declared, and
// the three paths below are made by writing into it.
struct Job {
    TempDir dir;
    QString csv = dir.write(QStringLiteral("in.csv"), Csv);
    QString templ = dir.write(QStringLiteral("t.tpl"), "(@@ID@@, '@@NAME@@')");
    QString options = dir.write(QStringLiteral("o.ini"), {});
    // `more` goes last, so a test can add options such as -o, the input file, or nothing at all to
    // read standard input.
    QStringList args(const QStringList& more) const {
        return QStringList{"--options",   options, "--template",  templ,
                           "--separator", ";",     "--no-comment"} +
               more;
    }
};

// The marker for a file that cannot be opened keeps it distinct from an empty one in a comparison.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Two equal numbers, taken before and after a run, show that the file was written in place.
// Writing a new file and renaming it over the old one would change the number.
ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST(HostileInputTest, MessagesNameTheFile) {
    Job job;
    const QString missing = job.dir.path(QStringLiteral("data.csv"));
    const QString folder = job.dir.path(QString());
    // `input` is fed to standard input, and `err` is the message without the program's prefix and
    // the line end, which the loop adds.
    const struct {
        const char* what;
        QStringList args;
        QByteArray input;
        QString err;
    } cases[] = {
        {"missing CSV", job.args({missing}), {}, missing + ": File not found."},
        {"folder as CSV", job.args({folder}), {}, folder + ": It is a folder."},
        {"missing template",
         {"--options", job.options, "--template", missing, job.csv},
         {},
         missing + ": File not found."},
        {"folder as template",
         {"--options", job.options, "--template", folder, job.csv},
         {},
         folder + ": It is a folder."},
        {"missing options",
         {"--options", missing, "--template", job.templ, job.csv},
         {},
         missing + ": File not found."},
        {"empty input", job.args({}), {}, "standard input: No header line: the input is empty."},
        // An empty file name is a wrong command line (GenProcessTest.EveryBadOptionValueIs...).
    };
    for (const auto& c : cases) {
        const GenResult r = RunGen(c.args, c.input);
        EXPECT_EQ(r.exitCode, 1) << c.what;
        // Compares the whole of standard error, so a second message or a missing line end fails
        // too.
        EXPECT_EQ(QString::fromUtf8(r.err), "quelbrix-gen: " + c.err + "\n") << c.what;
        EXPECT_EQ(r.out, QByteArray()) << c.what;
    }

    // The window's options file beside the program, but a folder: said, not skipped.
    const QString program = job.dir.path(QStringLiteral("quelbrix-gen"));
    // The program looks for its default options file in its own folder, so a copy is run from the
    // temporary one, where Quelbrix.ini can be made a folder.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUELBRIX_GEN), program));
    ASSERT_TRUE(QDir().mkdir(job.dir.path(QStringLiteral("Quelbrix.ini"))));
    // No --options here: naming a file would keep the program from turning to the one beside it.
    GenRun beside({"--template", job.templ, job.csv});
    beside.program = program;
    const GenResult folderIni = RunGen(beside);
    EXPECT_EQ(folderIni.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(folderIni.err),
              "quelbrix-gen: " + job.dir.path(QStringLiteral("Quelbrix.ini")) +
                  ": File access denied.\n");

    // A name from the template is echoed only as far as a reader can take it.
    const QString longName = QString(100'000, QLatin1Char('N'));
    const QString templ =
        job.dir.write(QStringLiteral("long.tpl"), "@@" + longName.toUtf8() + "@@");
    const GenResult r = RunGen({"--options", job.options, "--template", templ, job.csv});
    EXPECT_EQ(r.exitCode, 1);
    // Leaves room for the 255 characters echoed, the dots and the wording around them, while
    // 100,000 characters could not fit.
    EXPECT_LT(r.err.size(), 600);
    EXPECT_TRUE(r.err.contains(QByteArray(255, 'N') + "...")) << r.err.left(400).toStdString();
}

TEST(HostileInputTest, StandardStreamsAndTheirFilesSurvive) {
    const struct {
        const char* what;
        const char* target; // -o, or nothing for standard output
        bool append;
        int closed; // descriptor closed before the start, or -1
        int exitCode;
        QByteArray before; // what the file on standard output held
        QByteArray after;
    } cases[] = {
        {"-o /dev/stdout into a file", "/dev/stdout", false, -1, 0, "old", Code},
        {"-o /dev/stdout appends after >>", "/dev/stdout", true, -1, 0, "old\r\n",
         "old\r\n" + Code},
        {"-o /dev/fd/1", "/dev/fd/1", true, -1, 0, "x", "x" + Code},
        {"-o /proc/self/fd/1", "/proc/self/fd/1", true, -1, 0, "y", "y" + Code},
        {"standard input closed", nullptr, false, 0, 0, "", Code},
        {"standard error closed", nullptr, false, 2, 0, "", Code},
    };
    for (const auto& c : cases) {
        Job job;
        const QString out = job.dir.write(QStringLiteral("stdout.txt"), c.before);
        // Has to be read before the run, as the number to compare with afterwards.
        const ino_t inode = inodeOf(out);
        GenRun run(
            job.args(c.target ? QStringList{"-o", c.target, job.csv} : QStringList{job.csv}));
        run.outputFile = out;
        run.appendOutput = c.append;
        // The hook captures a plain copy of the number, not a reference to the table row.
        const int closed = c.closed;
        if (closed >= 0)
            run.inChild = [closed] { ::close(closed); };
        const GenResult r = RunGen(run);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << " " << r.err.toStdString();
        EXPECT_EQ(bytesOf(out), c.after) << c.what;
        EXPECT_EQ(inodeOf(out), inode) << c.what << ": the file was replaced";
    }

    // Standard output closed: the code goes to its file, never to a file opened in its place.
    Job job;
    const QString saved = job.dir.path(QStringLiteral("saved.sql"));
    GenRun toFile(job.args({"-o", saved, job.csv}));
    // On POSIX an open takes the lowest free descriptor, so with 1 closed the next file opened may
    // become descriptor 1, and anything written to standard output would land in it.
    toFile.inChild = [] { ::close(1); };
    EXPECT_EQ(RunGen(toFile).exitCode, 0);
    EXPECT_EQ(bytesOf(saved), Code);
    GenRun toClosed(job.args({job.csv}));
    toClosed.inChild = [] { ::close(1); };
    const GenResult r = RunGen(toClosed);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "quelbrix-gen: standard output is closed.\n");
}

TEST(HostileInputTest, EachInputIsOpenedOnceSoAFifoWorks) {
    for (const char* which : {"--options", "--template", "input"}) {
        Job job;
        const QString fifo = job.dir.path(QStringLiteral("fifo"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QByteArray content = Csv;
        QStringList args;
        if (QLatin1String(which) == QLatin1String("--options")) {
            // Changes the field marks from @@ to ##. The template below uses ##, so the expected
            // code comes out only if the options really were read from the FIFO.
            content = "[Options_Edit]\r\nEditPrefixSuffix=\\##\\\r\n";
            job.templ = job.dir.write(QStringLiteral("hash.tpl"), "(##ID##, '##NAME##')");
            args = QStringList{"--options",   fifo, "--template",   job.templ,
                               "--separator", ";",  "--no-comment", job.csv};
        } else if (QLatin1String(which) == QLatin1String("--template")) {
            content = "(@@ID@@, '@@NAME@@')";
            args = QStringList{"--options",   job.options, "--template",   fifo,
                               "--separator", ";",         "--no-comment", job.csv};
        } else {
            args = job.args({fifo});
        }
        // Writes once and closes: a second open would wait for a writer for ever.
        std::thread writer([&] {
            // Opening a FIFO for writing blocks until something opens it for reading, hence the
            // separate thread.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
            if (fd >= 0) {
                (void)!::write(fd, content.constData(), content.size());
                ::close(fd);
            }
        });
        GenRun run(args);
        // Ends a run that hangs on the FIFO, so that the test fails instead of waiting.
        run.timeoutMs = 10'000;
        const GenResult r = RunGen(run);
        if (r.exitCode < 0) { // let the writer go
            // If the program did not open the FIFO, the writer still waits in its open. A
            // non-blocking open for reading succeeds at once and releases it, so the join below
            // can return.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
            ::close(fd);
        }
        // Comes before the checks and the next round: the thread uses `fifo` and `content` by
        // reference, and destroying a thread that was not joined ends the whole process.
        writer.join();
        EXPECT_EQ(r.exitCode, 0) << which << " " << r.err.toStdString();
        EXPECT_EQ(r.out, Code) << which;
    }
}

TEST(HostileInputTest, EndlessInputsEndWithOutOfMemoryNotACrash) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Sanitizers reserve very large ranges of addresses for their shadow memory.
    GTEST_SKIP() << "a sanitizer needs more address space than the limit leaves";
#else
    Job job;
    // /dev/zero has no end, so reading it whole grows until an allocation fails. It stands in turn
    // for the input, the template and the options.
    const QStringList cases[] = {
        job.args({"/dev/zero"}),
        {"--options", job.options, "--template", "/dev/zero", job.csv},
        {"--options", "/dev/zero", "--template", job.templ, job.csv},
    };
    for (const QStringList& args : cases) {
        GenRun run(args);
        run.inChild = [] {
            // 512 << 20 is 536,870,912 bytes, or 512 MiB, as both the soft and the hard limit on
            // address space. Set in the child, it makes allocations fail early without using up
            // the machine's memory.
            const rlimit limit{512u << 20, 512u << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        };
        const GenResult r = RunGen(run);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_EQ(r.err, "quelbrix-gen: Out of memory.\n") << args.join(' ').toStdString();
    }
#endif
}

TEST(HostileInputTest, FileNamesThatAreNotUtf8AreUsedAsTheyAre) {
    Job job;
    const QByteArray folder = QFile::encodeName(job.dir.path(QString()));
    // The byte E9 followed by a dot is not valid UTF-8, so a name that went through a decoding and
    // back could come out different. The hex escape ends at the dot; a hex digit there would be
    // taken into it.
    const QByteArray input = folder + "/caf\xE9.csv";
    const QByteArray templ = folder + "/t\xE9.tpl";
    const QByteArray output = folder + "/out\xE9.sql";
    for (const auto& [name, bytes] :
         {std::pair{input, Csv}, std::pair{templ, QByteArray("(@@ID@@, '@@NAME@@')")}}) {
        // Plain POSIX calls, because a QString could not be relied on to carry these bytes to
        // QFile unchanged.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
        ::close(fd);
    }
    // The shell hands the names over byte for byte (QProcess would decode them first).
    GenRun run;
    run.program = QStringLiteral("/bin/sh");
    ::setenv("QB_T", templ.constData(), 1);
    ::setenv("QB_O", output.constData(), 1);
    ::setenv("QB_I", input.constData(), 1);
    // After the -c script, sh takes the next argument as $0, here the program, and the one after
    // as $1, the options file. The other names come from the environment, quoted so that the shell
    // does not split them. With exec the program replaces the shell, and its exit code is the one
    // RunGen sees.
    run.args = QStringList{"-c",
                           "exec \"$0\" --options \"$1\" --template \"$QB_T\" --separator ';' "
                           "--no-comment -o \"$QB_O\" \"$QB_I\"",
                           QStringLiteral(QUELBRIX_GEN), job.options};
    const GenResult r = RunGen(run);
    ::unsetenv("QB_T");
    ::unsetenv("QB_O");
    ::unsetenv("QB_I");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Opened by the same raw bytes: a file written under a re-encoded name would not be found.
    const int fd = ::open(output.constData(), O_RDONLY);
    ASSERT_GE(fd, 0) << "not written under its own name";
    // Larger than the 20 bytes expected, so that extra output would show up in the comparison. The
    // resize then cuts the buffer to what was read.
    QByteArray written(256, '\0');
    written.resize(::read(fd, written.data(), written.size()));
    ::close(fd);
    EXPECT_EQ(written, Code);
}

} // namespace
