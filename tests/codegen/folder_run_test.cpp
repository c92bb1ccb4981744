// SPDX-License-Identifier: MIT
#include "codegen/folder_code_sink.h"
#include "codegen/generation_run.h"
#include "codegen/run_helpers.h"
#include "core/folder_output.h"
#include "csv/line_source.h"
#include "qstring_printer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

namespace {

/** Every entry below `dir`, hidden ones too, links as their targets: what a user would see. */
std::map<QString, QByteArray> snapshot(const QString& dir) {
    // Keys are paths relative to the folder, so two snapshots are equal only if names, kinds and
    // contents all agree. The map also sorts the names, which the tests that list them rely on.
    std::map<QString, QByteArray> entries;
    // Hidden and System are asked for so that a leftover dot file or a link with no target is seen
    // too. Links are not followed, so a link to /tmp is one entry and its contents are not walked.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString name = QDir(dir).relativeFilePath(info.filePath());
        // Links must be asked about first: isDir looks through a link, so one that points at a
        // folder would otherwise be recorded as a folder.
        if (info.isSymLink())
            entries[name] = "-> " + info.symLinkTarget().toUtf8();
        else if (info.isDir())
            entries[name] = "<dir>";
        else {
            QFile f(info.filePath());
            f.open(QIODevice::ReadOnly);
            entries[name] = f.readAll();
        }
    }
    return entries;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Without the template comment and with LF line ends, a file holds just the records' code, so
// tests can compare it whole. An empty name template goes with a fixed name given to the sink.
RunSettings settingsFor(const QString& codeTemplate, const QString& nameTemplate) {
    RunSettings settings;
    settings.separator = QLatin1Char(';');
    settings.templateText = codeTemplate;
    settings.templateComment = false;
    settings.lineEnds = LineEnds::Lf;
    settings.fileNameTemplate = nameTemplate;
    return settings;
}

// The two core records stand first and last with the edge record between them, so a file named by
// ROLE gets its records with another file's in between.
const QStringList Devices{QStringLiteral("HOST;IP;ROLE"), QStringLiteral("r1;10.0.0.1;core"),
                          QStringLiteral("s1;10.0.0.2;edge"), QStringLiteral("r2;10.0.0.3;core")};

} // namespace

// The count that runInto returns is of files, not records: three records give 3 when each has its
// own name and 2 when ROLE is the name.
TEST(FolderRun, NamesFromRecordsEqualNamesInRecordOrderNumbersAndGroups) {
    QTemporaryDir dir;
    EXPECT_EQ(
        runInto(dir.path(), settingsFor("host @@HOST@@", "@@ROLE@@/@@HOST|upper@@.cfg"), Devices),
        3);
    EXPECT_EQ(readFile(dir.filePath("core/R1.cfg")), "host r1\n");
    EXPECT_EQ(readFile(dir.filePath("edge/S1.cfg")), "host s1\n");

    // r1 and r2 share core.txt although s1 goes elsewhere between them, and their lines keep the
    // order of the records.
    QTemporaryDir same;
    EXPECT_EQ(runInto(same.path(), settingsFor("@@IP@@", "@@ROLE@@.txt"), Devices), 2);
    EXPECT_EQ(readFile(same.filePath("core.txt")), "10.0.0.1\n10.0.0.3\n");

    // A name may compare and take an else, as the code's template does.
    QTemporaryDir compared;
    // r2 has the role core and takes the short folder c, while s1 takes the else and gets the
    // folder edge from its value.
    EXPECT_EQ(runInto(compared.path(),
                      settingsFor("@@HOST@@", "@@?ROLE=core@@c@@:ROLE@@@@ROLE@@@@/ROLE@@/@@HOST@@"),
                      Devices),
              3);
    EXPECT_EQ(readFile(compared.filePath("c/r2")), "r2\n");
    EXPECT_EQ(readFile(compared.filePath("edge/s1")), "s1\n");

    QTemporaryDir numbered;
    RunSettings groups = settingsFor("@@HOST@@", "g@@#group|zfill(2)@@-r@@#record@@.txt");
    // Three records in groups of two make the groups r1, s1 and r2. Their first records are
    // numbers 1 and 3, hence g01-r1 and g02-r3; no file is named after record 2.
    groups.groups.size = QStringLiteral("2");
    groups.groups.header = QStringLiteral("-- group");
    groups.templateComment = true;
    EXPECT_EQ(runInto(numbered.path(), groups, Devices), 2);
    // The comment begins each file; a group's records go into the file named by its first.
    const QByteArray first = readFile(numbered.filePath("g01-r1.txt"));
    EXPECT_TRUE(first.endsWith("-- group\nr1\ns1\n")) << first.constData();
    EXPECT_TRUE(readFile(numbered.filePath("g02-r3.txt")).endsWith("-- group\nr2\n"));
    // Compares what comes before the group header in both files, so the comment must be the same
    // in each without its wording being fixed here.
    EXPECT_EQ(first.left(first.indexOf("-- group")),
              readFile(numbered.filePath("g02-r3.txt"))
                  .left(readFile(numbered.filePath("g02-r3.txt")).indexOf("-- group")));
    // A header field of the numbers' name is that field.
    QTemporaryDir field;
    // The value "own" names the file, where the record's number would have given 1.txt.
    runInto(field.path(), settingsFor("x", "@@#record@@.txt"),
            {QStringLiteral("#record"), QStringLiteral("own")});
    EXPECT_EQ(readFile(field.filePath("own.txt")), "x\n");
}

// Each case has one good record and then one whose name cannot be used. The error must give the
// line, the one reason and the promise that nothing was written, and the snapshots check that
// promise.
TEST(FolderRun, UnusableNamesStopTheRunWithTheLineItsOneReasonAndLeaveTheFolderAsItWas) {
    struct Case {
        std::string value;
        const char* nameTemplate;
        const char* planted; // a link planted in the folder first: "name=target"
        const char* reason;
    };
    // 256 characters is one more than the 255 bytes that common Linux file systems allow for a
    // single name.
    const std::string tooLong(256, 'x');
    // The same value can fail for different reasons, depending on the template: ".." alone is a
    // parent part, but before ".cfg" it makes "...cfg", an ordinary name that begins with a dot.
    // In ".d/@@N@@.x" with an empty value, the template's own ".d" is accepted and only ".x" is
    // refused.
    const Case cases[] = {
        {"", "@@N@@", nullptr, "is empty or names a folder"},
        {"a/", "@@N@@", nullptr, "is empty or names a folder"},
        {"/tmp/x", "@@N@@", nullptr, "is absolute"},
        {"a/../../x", "@@N@@", nullptr, "holds a \"..\" part"},
        {"..", "@@N@@", nullptr, "holds a \"..\" part"},
        {"a\x01.txt", "@@N@@", nullptr, "holds a control character"},
        {"sub/x.txt", "@@N@@", "sub=/tmp", "leads out of the folder through a symbolic link"},
        {"x.txt", "@@N@@", "x.txt=/tmp/victim", "leads out of the folder through a symbolic link"},
        {"d/x", "@@N@@", "d=../..", "leads out of the folder through a symbolic link"},
        {tooLong, "@@N@@", nullptr, "is too long"},
        {"y/" + tooLong, "@@N@@", nullptr, "is too long"},
        {std::string(2100, 'x') + "/" + std::string(2100, 'y'), "@@N@@", nullptr, "is too long"},
        // A part that begins with a dot no one wrote there: after an empty value, a value of
        // dots, a value's "/".
        {"", "@@N@@.cfg", nullptr, "has a part that begins with a dot"},
        {".", "@@N@@.cfg", nullptr, "has a part that begins with a dot"},
        {"..", "@@N@@.cfg", nullptr, "has a part that begins with a dot"},
        {"", "conf/@@N@@.cfg", nullptr, "has a part that begins with a dot"},
        {"..", "conf/@@N@@|@@#record@@", nullptr, "has a part that begins with a dot"},
        {"a/", "@@N@@.cfg", nullptr, "has a part that begins with a dot"},
        {"", ".d/@@N@@.x", nullptr, "has a part that begins with a dot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.substr(0, 40) + " in " + c.nameTemplate);
        QTemporaryDir dir;
        // A file the run has no name for, so that a clean-up that removes too much shows in the
        // snapshot.
        QFile keep(dir.filePath("keep.md"));
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("kept");
        keep.close();
        if (c.planted) {
            // The target is the first argument of link and the place of the link the second, the
            // reverse of the planted text. A target need not exist, and a relative one such as
            // "../.." counts from the folder that holds the link.
            const QStringList link = QString::fromUtf8(c.planted).split(QLatin1Char('='));
            ASSERT_TRUE(QFile::link(link[1], dir.filePath(link[0])));
        }
        // Taken after the link is planted, so the link itself must also still be there, unchanged,
        // after the run.
        const auto before = snapshot(dir.path());
        // The second record's name is the bad one: the first is written and must go again.
        const QStringList lines{QStringLiteral("N;V"), QStringLiteral("ok.txt;1"),
                                QString::fromStdString(c.value) + QStringLiteral(";2")};
        try {
            runInto(dir.path(), settingsFor("@@N@@", QString::fromUtf8(c.nameTemplate)), lines);
            ADD_FAILURE() << "no error";
        } catch (const AppError& error) {
            const QString message = error.message();
            EXPECT_TRUE(message.startsWith("Error in line 3: the file name"))
                << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
            EXPECT_TRUE(message.endsWith("; nothing was written")) << message.toStdString();
        }
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}

TEST(FolderRun, NamesAreWhatTheTemplateAndTheValuesSayAndNothingElse) {
    QTemporaryDir dir;
    // Both characters are Unicode noncharacters, from the range U+FDD0 to U+FDEF. They appear in
    // values here, and one also ends the name template; each must come out in the name as plain
    // text.
    const QString mark = QString(QChar(0xFDE0));
    const QString escape = QString(QChar(0xFDDF));
    // Dots the template writes at a part's start are the user's; a value such as ".env" names
    // a hidden file on purpose. A value never becomes a number's mark or a placeholder, and a
    // template's own noncharacters stay as they are.
    const QStringList lines{QStringLiteral("N;V"),
                            QStringLiteral(".env;v"),
                            QStringLiteral("x") + mark + QStringLiteral("y;v"),
                            QStringLiteral("@@V@@;v"),
                            QStringLiteral("@@#record@@;v"),
                            escape + QStringLiteral("a;v"),
                            QStringLiteral("a.b;v")};
    // The number at the end of each name is the record's, so the fourth gives "@@#record@@-4": the
    // placeholder in the template is filled in, the same text in the value is not.
    runInto(dir.path(), settingsFor("@@V@@", ".hidden/@@N@@-@@#record@@" + mark), lines);
    QStringList names;
    for (const auto& [name, bytes] : snapshot(dir.path()))
        names << name;
    // The names come in the snapshot's order, by character and not by record, so ".env" stands
    // before "@@" and the noncharacter stands last.
    EXPECT_EQ(names,
              QStringList({".hidden", ".hidden/.env-1" + mark, ".hidden/@@#record@@-4" + mark,
                           ".hidden/@@V@@-3" + mark, ".hidden/a.b-6" + mark,
                           ".hidden/x" + mark + "y-2" + mark, ".hidden/" + escape + "a-5" + mark}));
}

TEST(FolderRun, AFileThatIsAnInputIsRefusedWithBothNamesBeforeAnythingIsReplaced) {
    QTemporaryDir dir;
    QFile records(dir.filePath("records.csv"));
    ASSERT_TRUE(records.open(QIODevice::WriteOnly));
    records.write("N\nrecords\n");
    records.close();
    // A hard link makes out.txt and records.csv one file under two names. Comparing paths would
    // not show that the output would replace the input.
    ASSERT_EQ(::link(QFile::encodeName(records.fileName()).constData(),
                     QFile::encodeName(dir.filePath("out.txt")).constData()),
              0);
    const auto before = snapshot(dir.path());
    // The first input does not exist; it must not keep the second from being recognised.
    const QStringList inputs{QStringLiteral("missing.tpl"), records.fileName()};
    // An empty fixed name takes the names from the records, any other sends all the code to that
    // one name. setInputs has to come before the run, since the first case below is refused while
    // records are still being read. The output is local, so it is gone before the caller takes a
    // snapshot, also when the run throws.
    const auto run = [&](const QStringList& lines, qint64 maxBytes, const QString& fixed) {
        FolderOutput output(dir.path(), maxBytes);
        output.setInputs(inputs);
        FolderCodeSink sink(output, fixed);
        EditorLines source(lines);
        GenerationResult result;
        runGeneration(settingsFor("@@N@@", fixed.isEmpty() ? "@@N@@" : ""), source, sink, result);
        commitFolder(output);
    };
    try {
        // new.txt comes before the refused name, so the snapshot also checks that a file already
        // written does not stay.
        run({"N", "new.txt", "out.txt"}, 0, QString());
        ADD_FAILURE() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), "Error in line 3: the file \"" + dir.path() +
                                       "/out.txt\" is the input \"" + records.fileName() +
                                       "\"; nothing was written");
    }
    EXPECT_EQ(snapshot(dir.path()), before);

    // An older part that a run in parts would remove: found when the files move.
    ASSERT_TRUE(QFile::rename(dir.filePath("out.txt"), dir.filePath("out.0002.txt")));
    // The rename changed the folder, so the state to compare with is taken again. out.0002.txt is
    // still the same file as records.csv.
    const auto parted = snapshot(dir.path());
    try {
        // One short record fills only the first part, which makes out.0002.txt a leftover of an
        // older run that would be removed. No record is to blame, so the message has no line.
        run({"N", "a"}, 100, QStringLiteral("out.txt"));
        ADD_FAILURE() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), "Error: the file \"" + dir.path() +
                                       "/out.0002.txt\" is the input \"" + records.fileName() +
                                       "\"; nothing was written");
    }
    EXPECT_EQ(snapshot(dir.path()), parted);
}

TEST(FolderRun, AFaultInTheMiddleLeavesTheFolderAsItWas) {
    QTemporaryDir dir;
    // An old file under a name that the runs below also write: undoing must bring back its
    // contents, not just remove what is new.
    QFile old(dir.filePath("a"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old a");
    old.close();
    const auto before = snapshot(dir.path());
    // Expects the run to throw and the folder to be as before; the text in what tells the two uses
    // apart in a failure.
    const auto failing = [&](const QStringList& lines, const char* what) {
        EXPECT_THROW(runInto(dir.path(), settingsFor("@@N|date(yyyy,yy)@@", "@@N@@"), lines),
                     AppError)
            << what;
        EXPECT_EQ(snapshot(dir.path()), before) << what;
    };
    // A file where a later name needs a folder, and a value a filter refuses.
    failing({"N", "2001", "2001/x"}, "file, then folder");
    failing({"N", "2001", "2002", "oops", "2003"}, "filter");

    // A move into place that fails halfway: the moves before are undone, the old file is back.
    const auto failAtThird = [](qsizetype index) {
        if (index == 2)
            throw AppError(QStringLiteral("I/O error 5"));
    };
    // Four files are to be moved, so a fault at index 2 leaves earlier moves to undo, among them
    // files in a folder that was not there before. The 0 asks for no parts, and 64 is how many
    // files may be open.
    EXPECT_THROW(runInto(dir.path(), settingsFor("@@N@@", "@@N@@"),
                         {"N", "a", "new/b", "new/c", "d"}, 0, 64, failAtThird),
                 AppError);
    EXPECT_EQ(snapshot(dir.path()), before);

    // A link planted after the run where a file goes: the message names the file, worded by the
    // texts given (a translation's), and nothing moves.
    for (const bool translated : {false, true}) {
        // The default messages serve the first pass; in the second only takenMeanwhile is
        // replaced, and its %s takes the name of the file.
        FileNameMessages messages;
        if (translated)
            messages.takenMeanwhile = QStringLiteral("Fehler: \"%s\" ist belegt");
        {
            // The inner block ends the sink and the output before the folder is tidied and
            // compared, so nothing they still hold can show in the snapshot.
            FolderOutput output(dir.path());
            FolderCodeSink sink(output, QString(), messages);
            EditorLines source({"N", "a", "new/b"});
            GenerationResult result;
            runGeneration(settingsFor("@@N@@", "@@N@@"), source, sink, result);
            // This has to happen between the run and the commit. A link planted earlier would be
            // met while the names are checked, and the run would stop with a record's line and
            // another reason.
            QDir(dir.path()).mkdir("new");
            ASSERT_TRUE(QFile::link("/tmp", dir.filePath("new/b")));
            try {
                commitFolder(output, messages);
                ADD_FAILURE() << "no error";
            } catch (const AppError& error) {
                EXPECT_EQ(error.message(),
                          translated
                              ? QStringLiteral("Fehler: \"new/b\" ist belegt")
                              : QStringLiteral("Error: a symbolic link or a folder came into "
                                               "the place of the file \"new/b\" while the "
                                               "code was written; nothing was written"));
            }
        }
        // Removes the link and not its target. rmdir then takes only an empty folder, so anything
        // the commit had left in new would keep it there and fail the comparison.
        QFile::remove(dir.filePath("new/b"));
        QDir(dir.path()).rmdir("new");
        EXPECT_EQ(snapshot(dir.path()), before);
    }

    // And when it goes through, the old file is replaced whole.
    EXPECT_EQ(runInto(dir.path(), settingsFor("@@N@@", "@@N@@"), {"N", "a", "new/b"}), 2);
    EXPECT_EQ(readFile(dir.filePath("a")), "a\n");
}

TEST(FolderRun, AFolderThatIsNotThereComesWholeOrNotAtAll) {
    // The output folder is a child that does not exist yet, and the snapshots are of its parent. A
    // staging folder left beside it would therefore show as well.
    QTemporaryDir parent;
    const QString dir = parent.filePath("out");
    const auto before = snapshot(parent.path());
    const auto settings = settingsFor("host @@HOST@@", "@@ROLE@@/@@HOST@@.cfg");

    // A value a filter refuses, and a fault at the one move: no folder, no staging folder.
    EXPECT_THROW(runInto(dir, settingsFor("@@N|date(yyyy,yy)@@", "@@N@@"), {"N", "2001", "x"}),
                 AppError);
    EXPECT_EQ(snapshot(parent.path()), before);
    // The callback throws whatever the index, because a new folder goes into place with a single
    // move.
    EXPECT_THROW(runInto(dir, settings, Devices, 0, 64,
                         [](qsizetype) { throw AppError(QStringLiteral("I/O error 5")); }),
                 AppError);
    EXPECT_EQ(snapshot(parent.path()), before);

    // Another program makes the folder during the run: it is left as that program made it.
    {
        FolderOutput output(dir);
        FolderCodeSink sink(output);
        EditorLines source(Devices);
        GenerationResult result;
        runGeneration(settings, source, sink, result);
        // Made after the run and before the commit, the only moment at which this case can arise.
        // Even an empty folder is enough for the commit to refuse.
        ASSERT_TRUE(QDir(parent.path()).mkdir("out"));
        try {
            commitFolder(output);
            ADD_FAILURE() << "no error";
        } catch (const AppError& error) {
            EXPECT_TRUE(error.message().contains("Another program made it"))
                << error.message().toStdString();
        }
    }
    EXPECT_EQ(snapshot(parent.path()), (std::map<QString, QByteArray>{{"out", "<dir>"}}));
    // The next run is to start without the folder again; otherwise it would write into an existing
    // one and not test how a new one is made.
    ASSERT_TRUE(QDir(dir).removeRecursively());

    // Through: the files, and the folder with the permissions mkdir gives it.
    EXPECT_EQ(runInto(dir + "/", settings, Devices), 3);
    // The path was given with a slash at its end and must still mean the folder out itself.
    // Nothing else may be left in the parent.
    EXPECT_EQ(snapshot(parent.path()),
              (std::map<QString, QByteArray>{{"out", "<dir>"},
                                             {"out/core", "<dir>"},
                                             {"out/core/r1.cfg", "host r1\n"},
                                             {"out/core/r2.cfg", "host r2\n"},
                                             {"out/edge", "<dir>"},
                                             {"out/edge/s1.cfg", "host s1\n"}}));
    // A folder made by the same process has the same umask applied, so comparing with it avoids
    // assuming fixed permissions.
    ASSERT_TRUE(QDir(parent.path()).mkdir("made"));
    EXPECT_EQ(QFileInfo(dir).permissions(), QFileInfo(parent.filePath("made")).permissions());
}

TEST(FolderRun, PartsEndAfterWholeRecordsAndFewFilesAreOpen) {
    QTemporaryDir dir;
    QStringList lines{QStringLiteral("V")};
    for (const char* v : {"aaaa", "bbbb", "cccc", "a-record-longer-than-a-part", "dd"})
        lines.append(QString::fromLatin1(v));
    // Each record's code is "V;\n" plus its value: 7 bytes, two to a part of 16.
    RunSettings settings = settingsFor("V@@V@@;", "");
    // The limit is 16 bytes a part. The fixed name out.sql serves as the pattern, with a
    // four-digit number put before its ending.
    FolderOutput output(dir.path(), 16);
    FolderCodeSink sink(output, QStringLiteral("out.sql"));
    EditorLines source(lines);
    GenerationResult result;
    runGeneration(settings, source, sink, result);
    commitFolder(output);
    // Two records make 14 bytes and a third would make 21, so cccc begins part 2. The long record
    // is 30 bytes: it fits no part, is not cut, and gets part 3 alone, after which dd has to begin
    // part 4.
    EXPECT_EQ(readFile(dir.filePath("out.0001.sql")), "Vaaaa;\nVbbbb;\n");
    EXPECT_EQ(readFile(dir.filePath("out.0002.sql")), "Vcccc;\n");
    EXPECT_EQ(readFile(dir.filePath("out.0003.sql")), "Va-record-longer-than-a-part;\n");
    EXPECT_EQ(readFile(dir.filePath("out.0004.sql")), "Vdd;\n");
    // Four entries in all means there is no out.sql without a number and nothing left over from
    // staging.
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot)
                  .size(),
              4);

    // Names that take turns, more of them than may be open: each file still gets its records.
    QTemporaryDir turns;
    QStringList records{QStringLiteral("N;V")};
    // The names go round f0 to f3, so three other files are used before one comes back. With only
    // two allowed open, it has been closed by then and must be continued, not begun anew: f1 gets
    // 1, 5 and 9.
    for (int i = 0; i < 12; ++i)
        records.append(QStringLiteral("f%1;%2").arg(i % 4).arg(i));
    runInto(turns.path(), settingsFor("@@V@@", "@@N@@"), records, 0, 2);
    EXPECT_EQ(readFile(turns.filePath("f1")), "1\n5\n9\n");
    EXPECT_EQ(readFile(turns.filePath("f3")), "3\n7\n11\n");
}

TEST(FolderRun, ARunInPartsRemovesTheOlderPartsOfItsNamesAndNothingElse) {
    QTemporaryDir dir;
    const auto put = [&](const QString& name) {
        // Makes the folder for names such as sub/out.0006.sql, as opening a file for writing does
        // not create it.
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("older");
    };
    // An older run's parts, and files that only look like parts of these names.
    for (const char* name :
         {"out.0001.sql", "out.0002.sql", "out.0003.sql", "out.0012.sql", "out.003.sql",
          "out.0000.sql", "out.00004.sql", "out.0005.txt", "out.0005", "other.0005.sql",
          "sub/out.0006.sql", "notes.0002", "b.0002.sql"})
        put(QString::fromLatin1(name));
    // A folder and a link whose names fit the pattern of a part. Both must stay, since only plain
    // files are removed as older parts.
    QDir(dir.path()).mkdir("out.0007.sql");
    ASSERT_TRUE(QFile::link("/tmp", dir.filePath("out.0008.sql")));

    // Two parts of out.sql (7 bytes a record, 16 a part); then names from records, in parts.
    FolderOutput output(dir.path(), 16);
    // Three records of 7 bytes fill parts 1 and 2, which replace the older ones, so parts 3 and 12
    // have to go. Names with three or five digits, the number 0000, another ending or another
    // folder are not parts of out.sql and stay.
    FolderCodeSink sink(output, QStringLiteral("out.sql"));
    EditorLines source({"V", "aaaa", "bbbb", "cccc"});
    GenerationResult result;
    runGeneration(settingsFor("V@@V@@;", ""), source, sink, result);
    commitFolder(output);
    // The names notes and a.sql give notes.0001 and a.0001.sql. The older notes.0002 goes, while
    // b.0002.sql stays because no record names b.sql.
    runInto(dir.path(), settingsFor("@@V@@", "@@N@@"), {"N;V", "notes;x", "a.sql;y"}, 16);

    auto expected = snapshot(dir.path());
    QStringList names;
    for (const auto& [name, bytes] : expected)
        names << name;
    EXPECT_EQ(names, QStringList({"a.0001.sql", "b.0002.sql", "notes.0001", "other.0005.sql",
                                  "out.0000.sql", "out.00004.sql", "out.0001.sql", "out.0002.sql",
                                  "out.0005", "out.0005.txt", "out.0007.sql", "out.0008.sql",
                                  "out.003.sql", "sub", "sub/out.0006.sql"}));
    // The name alone would not tell a new part from the old one, whose text was "older".
    EXPECT_EQ(readFile(dir.filePath("out.0002.sql")), "Vcccc;\n");
}

TEST(FolderRun, AWriteThatFailsSaysTheRecordsLine) {
    // A file size limit makes a big record's write fail as a full disk would.
    QTemporaryDir dir;
    const auto before = snapshot(dir.path());
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. While it is ignored,
    // the write fails with an error instead, and the run can report it.
    const auto oldAction = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered; with the hard limit untouched, the process may raise it
    // again afterwards. 4096 bytes let the small records through but not the 5000 characters of
    // record b.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The message is kept and checked only after the old limit is back, because the limit holds
    // for the whole process, including a test report that goes to a file.
    QString message;
    try {
        runInto(dir.path(), settingsFor("@@V@@", "@@N@@.txt"),
                {"N;V", "a;small", "b;" + QString(5000, QLatin1Char('x')), "c;small"});
    } catch (const AppError& error) {
        message = error.message();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The signal's handling belongs to the process, like the limit, so it is put back for the
    // tests that follow.
    std::signal(SIGXFSZ, oldAction);
    EXPECT_TRUE(
        message.startsWith("Error in line 3: Cannot create file \"" + dir.path() + "/b.txt\"."))
        << message.toStdString();
    EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(FolderRun, AFaultInTheNameTemplateQuotesItAsWritten) {
    QTemporaryDir dir;
    try {
        // The last placeholder is never closed. The message must quote the template from "/@@V" as
        // the user typed it, with nothing of how the name is handled inside.
        runInto(dir.path(), settingsFor("@@V@@", ".x/@@N@@/@@V"), {"N;V", "a;b"});
        ADD_FAILURE() << "no error";
    } catch (const AppError& error) {
        EXPECT_TRUE(error.message().startsWith("Error in the file name template: "))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().endsWith("position:\r\n/@@V")) << error.message().toStdString();
    }
    EXPECT_EQ(snapshot(dir.path()), (std::map<QString, QByteArray>{}));
}
