// SPDX-License-Identifier: MIT
#include "core/app_error.h"
#include "core/file_output.h"
#include "core/text_file.h"
#include "temp_dir.h"

#include "qstring_printer.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The end is asked for before each read, so an empty file gives no lines at all, while a readLine
// without asking would give one empty line. The flag is fetched after the loop and so speaks of
// the last line.
QStringList readLines(const QString& path, bool* lastTerminated = nullptr) {
    TextFileReader reader(path);
    QStringList lines;
    while (!reader.atEnd())
        lines << reader.readLine();
    if (lastTerminated)
        *lastTerminated = reader.lastLineTerminated();
    return lines;
}

// Turns the outcome into text, so that a missing exception fails a comparison like a wrong message
// does. Exceptions that are not an AppError pass through and fail the test.
QString appErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AppError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// The same for FileError, whose message is the short reason without the file's name around it.
QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const FileError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// One input with the lines expected from it; the name appears only in failure messages. A
// QByteArray made from a plain literal ends at the first 0 byte, so such a case cannot contain
// one.
struct LineCase {
    const char* name;
    QByteArray bytes;
    QStringList lines;
};

TEST(TextFileReaderTest, LineEndsCtrlZAndMarks) {
    // The first line end settles the kind of file. After a CR a lone LF is ordinary text, and
    // after an LF a lone CR is. Some literals are split behind \x1a because a hex escape swallows
    // all hex digits that follow: the "cd" would become part of it.
    const LineCase cases[] = {
        {"CR LF", "ID;N\r\n1;a\r\n2;b\r\n", {"ID;N", "1;a", "2;b"}},
        {"CR alone", "a\rb\r", {"a", "b"}},
        {"lone LF stays in a CR file", "a\r\nb\nc\r\n", {"a", "b\nc"}},
        {"LF file", "a\nb\n", {"a", "b"}},
        {"LF file: CR before LF belongs to the line end", "a\nb\r\nc\rd\n", {"a", "b", "c\rd"}},
        {"empty lines are lines", "ID\r\n1\r\n\r\n2\r\n", {"ID", "1", "", "2"}},
        {"final line without a break", "a\r\nb", {"a", "b"}},
        {"Ctrl-Z inside a line ends the text",
         "h\r\nab\x1a"
         "cd\r\nnext\r\n",
         {"h", "ab"}},
        {"Ctrl-Z at a line start",
         "h\r\n1\r\n\x1a"
         "2\r\n",
         {"h", "1"}},
        {"Ctrl-Z far into a line, before its end",
         "h\r\n0123456789abcdefghij\x1a"
         "0123456789abcdefghij\r\nnext\r\n",
         {"h", "0123456789abcdefghij"}},
        {"Ctrl-Z after a long line's end",
         "h\r\n0123456789abcdefghij\r\n0123456789\x1a\r\n",
         {"h", "0123456789abcdefghij", "0123456789"}},
        {"byte-order mark dropped", "\xEF\xBB\xBFID;N\r\n", {"ID;N"}},
        {"only the first mark is dropped, later ones are characters",
         "\xEF\xBB\xBF\xEF\xBB\xBFID\r\n\xEF\xBB\xBFx\r\n\xEF\xBB\xBF\xC4\xB1;\xEF\xBB\xBF\r\n",
         {QStringLiteral("\uFEFFID"), QStringLiteral("\uFEFFx"),
          QStringLiteral("\uFEFF\u0131;\uFEFF")}},
        {"empty file", "", {}},
        {"one line break", "\r\n", {""}},
        {"UTF-8", "Z\xC3\xBCrich;\xE2\x82\xAC\r\n", {QString::fromUtf8("Zürich;€")}},
        {"Windows-1252", "Z\xFCrich;\x80;\x93q\x94\r\n", {QString::fromUtf8("Zürich;€;“q”")}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // Each case overwrites the same file; opening it for writing only cuts the old content
        // off.
        const QString path = dir.write(QStringLiteral("f.txt"), c.bytes);
        EXPECT_EQ(readLines(path), c.lines) << c.name;
    }
}

// Reading without asking for the end first must not throw. A null and an empty QString compare
// equal, so either would pass.
TEST(TextFileReaderTest, EmptyFileGivesAnEmptyFirstLine) {
    TempDir dir;
    TextFileReader reader(dir.write(QStringLiteral("e.csv"), {}));
    EXPECT_EQ(reader.readLine(), QString());
    EXPECT_TRUE(reader.atEnd());
}

TEST(TextFileReaderTest, LongLinesAndLineEndsAcrossReadChunks) {
    // Lines far longer than any read chunk, and a CR LF pair split between two chunks.
    QByteArray longLine(3 * 1024 * 1024 + 17, 'x');
    longLine[1000] = ';';
    // The long line and its CR LF take 3145747 bytes, which is 19 past twelve chunks of 262144.
    // The second line therefore gets 262144 - 19 - 1 = 262124 bytes, which makes its CR the last
    // byte of the thirteenth chunk and its LF the first of the next.
    QByteArray bytes = longLine + "\r\n";
    bytes += QByteArray(256 * 1024 - bytes.size() % (256 * 1024) - 1, 'y') + "\r\nlast";
    TempDir dir;
    const QStringList lines = readLines(dir.write(QStringLiteral("long.csv"), bytes));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QString::fromLatin1(longLine));
    // What remains of the total without the first line, the two CR LF pairs and the four bytes of
    // "last".
    EXPECT_EQ(lines[1].size(), bytes.size() - longLine.size() - 2 - 2 - 4);
    EXPECT_EQ(lines[2], QStringLiteral("last"));
}

TEST(TextFileReaderTest, AFileAndAPipeDecodeTheSameBytesAlike) {
    // Each line decides for itself: one line that is not UTF-8 spoils no other line.
    const LineCase cases[] = {
        {"UTF-8 line, then a Windows-1252 line",
         "caf\xC3\xA9\nZ\xFCrich\n",
         {QString::fromUtf8("café"), QString::fromUtf8("Zürich")}},
        {"Windows-1252 first",
         "Malm\xF6\r\n\xE2\x82\xAC\r\n",
         {QString::fromUtf8("Malmö"), QString::fromUtf8("€")}},
        {"a sequence cut by the line end",
         "a\xC3\nb\xA9\n",
         {QString::fromUtf8("aÃ"), QString::fromUtf8("b©")}},
    };
    TempDir dir;
    // In the last case 0xC3 has lost its second byte to the line end, so the line is not UTF-8 and
    // reads as Windows-1252, where 0xC3 is Ã. The lone 0xA9 on the next line becomes © in the same
    // way.
    for (const auto& c : cases) {
        EXPECT_EQ(readLines(dir.write(QStringLiteral("f.txt"), c.bytes)), c.lines) << c.name;
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // Everything is written before anything is read, which works because these few bytes fit
        // into the pipe's buffer. The write end must be closed before reading, or the reader would
        // wait for more instead of finding the end.
        ASSERT_EQ(::write(fds[1], c.bytes.constData(), c.bytes.size()), c.bytes.size());
        ::close(fds[1]);
        TextFileReader pipe(fds[0], QStringLiteral("-"));
        QStringList lines;
        while (!pipe.atEnd())
            lines << pipe.readLine();
        ::close(fds[0]);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// The limit counts the bytes of the line without its line end: "abcd\r\n" passes with 4 and fails
// with 3. Lines before the long one are still delivered.
TEST(TextFileReaderTest, ALineLongerThanTheLimitStopsReadingWithItsNumber) {
    const struct {
        const char* name;
        QString path;
        qint64 limit;
        QStringList linesBefore;
        const char* error;
    } cases[] = {
        {"exactly the limit is fine", {}, 4, {"ab", "abcd"}, nullptr},
        {"one byte more", {}, 3, {"ab"}, "Line 2 is longer than 3 bytes"},
        {"an endless device",
         QStringLiteral("/dev/zero"),
         1 << 20,
         {},
         "Line 1 is longer than 1 MiB"},
    };
    TempDir dir;
    const QString file = dir.write(QStringLiteral("f.txt"), "ab\r\nabcd\r\n");
    for (const auto& c : cases) {
        // An empty path in a case stands for the small file written above.
        TextFileReader reader(c.path.isEmpty() ? file : c.path);
        reader.setMaxLineBytes(c.limit);
        QStringList lines;
        // The list lives outside the lambda, so the lines read before the exception are still
        // there to compare.
        const QString error = errorOf([&] {
            while (!reader.atEnd())
                lines << reader.readLine();
        });
        EXPECT_EQ(lines, c.linesBefore) << c.name;
        EXPECT_EQ(error, c.error ? QString::fromUtf8(c.error) : QStringLiteral("(no error)"))
            << c.name;
    }
    EXPECT_EQ(TextFileReader::MaxLineBytes, qint64(1) << 30);
    EXPECT_EQ(byteSizeText(TextFileReader::MaxLineBytes), QStringLiteral("1 GiB"));
    EXPECT_EQ(byteSizeText(3 * 1024), QStringLiteral("3 KiB"));
}

TEST(TextFileReaderTest, ACutLineIsReadOverNotKept) {
    // This has to equal the reader's chunk size for the split to happen. "x\n" and 3 * Chunk - 3
    // letters make 3 * Chunk - 1 bytes, so the CR is the last byte of the third chunk and the LF
    // opens the fourth.
    constexpr qsizetype Chunk = 256 * 1024;
    // LF line ends, and a CR LF whose CR ends a read chunk: it still ends the long line.
    QByteArray bytes = "x\n" + QByteArray(3 * Chunk - 3, 'a') + "\r\nnext\n";
    bytes += QByteArray(2 * Chunk, 'c'); // the last line, without a line end
    TempDir dir;
    TextFileReader reader(dir.write(QStringLiteral("cut.csv"), bytes));
    reader.setCutLineBytes(1000);
    EXPECT_EQ(reader.readRawLine(), QByteArrayView("x"));
    // For 'a' and 'c' the fill is the byte the whole line consists of; 'n' marks the short line
    // "next", which must come out complete right after the cut one.
    const struct {
        char fill;
        QStringView end;
    } cut[] = {{'a', u"\r\n"}, {'n', u"\n"}, {'c', u""}};
    for (const auto& c : cut) {
        // The view owns no bytes, so the line is copied before the reader is used again.
        const QByteArray line = reader.readRawLine().toByteArray();
        if (c.fill == 'n') {
            EXPECT_EQ(line, "next");
        } else {
            // A cut line keeps at least the bytes asked for, but it may keep more, up to about a
            // chunk. The test fixes only this range and that the bytes kept belong to the line.
            EXPECT_GE(line.size(), 1000);
            EXPECT_LE(line.size(), 1001 + Chunk);
            EXPECT_EQ(line, QByteArray(line.size(), c.fill));
        }
        // The line end is reported even when the line was cut, so the reader must have gone
        // through the dropped part up to its real end.
        EXPECT_EQ(reader.lastLineEnd(), c.end);
    }
    EXPECT_TRUE(reader.atEnd());

    // An endless line is still refused, cut or not.
    TextFileReader zeros(QStringLiteral("/dev/zero"));
    zeros.setCutLineBytes(1000);
    zeros.setMaxLineBytes(1 << 20);
    EXPECT_EQ(errorOf([&] { zeros.readRawLine(); }), QStringLiteral("Line 1 is longer than 1 MiB"));
}

// In the chunk case 262143 letters come first, so the CR is the last byte of the first chunk. The
// reader has to look into the next chunk before it can tell "\r\n" from "\r".
TEST(TextFileReaderTest, ReportsTheLineEndItConsumed) {
    // A CR LF split between two read chunks still reads as CR LF.
    const QByteArray chunkEdge = QByteArray(256 * 1024 - 1, 'x') + "\r\ny\r";
    // An empty entry means that the line ended with the text or at a Ctrl-Z. In the CR file the LF
    // between c and d has no entry, because there it is part of a line.
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList ends;
    } cases[] = {
        {"CR file", "a\r\nb\rc\nd\r\ne", {"\r\n", "\r", "\r\n", ""}},
        {"LF file", "a\nb\r\nc\rd\n", {"\n", "\r\n", "\n"}},
        {"Ctrl-Z ends a line", "a\r\nb\x1a", {"\r\n", ""}},
        {"CR LF across chunks", chunkEdge, {"\r\n", "\r"}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        TextFileReader reader(dir.write(QStringLiteral("f.txt"), c.bytes));
        QStringList ends;
        while (!reader.atEnd()) {
            reader.readLine();
            // Must follow the read, since it describes the line read last.
            ends << reader.lastLineEnd().toString();
        }
        EXPECT_EQ(ends, c.ends) << c.name;
    }
}

// Lines read as blocks are the lines read one by one: the same bytes, numbers and line ends,
// however the blocks fall (a CR LF across a block's end or a read chunk's, a block's room
// smaller than a line) and whatever stops them (a Ctrl-Z ahead, undecided line ends).
TEST(TextFileReaderTest, LinesReadAsBlocksAreTheLinesReadOneByOne) {
    // Three bytes of "h\r\n" and 262140 letters put the second CR at index 262143, the last of the
    // first chunk.
    const QByteArray chunkEdge = "h\r\n" + QByteArray(256 * 1024 - 4, 'x') + "\r\ny\r\nz";
    const QByteArray cases[] = {
        "ID;N\r\n1;a\r\n2;b\r\n",
        "a\rb\r\rc\r\nd\r",
        "h\r\nb\nc\r\n\r\nd",
        "h\nb\r\nc\rd\n\n\r\ne\n",
        "h\r\nab\r\ncd\x1a\r\nnext\r\n",
        "h\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11",
        "\xEF\xBB\xBFh\r\nZ\xFCrich\r\n\xC3\xA9\r\n",
        chunkEdge,
    };
    TempDir dir;
    // The defaulted comparison covers all three members, so a right line with a wrong number or
    // line end counts as a difference.
    struct Line {
        QByteArray bytes, end;
        qint64 number;
        bool operator==(const Line&) const = default;
    };
    for (const QByteArray& bytes : cases) {
        const QString path = dir.write(QStringLiteral("f.txt"), bytes);
        std::vector<Line> want;
        {
            // The reference comes from a reader of its own that reads line by line; the runs below
            // must reproduce it exactly.
            TextFileReader reader(path);
            while (!reader.atEnd()) {
                const QByteArray line = reader.readRawLine().toByteArray();
                want.push_back({line, reader.lastLineEnd().toLatin1(), reader.lineNumber()});
            }
        }
        // A room of 1 byte is too small for any line with text, 5 and 12 hold a few short ones,
        // and 1 MiB holds every case whole.
        for (const qsizetype room :
             {qsizetype(1), qsizetype(5), qsizetype(12), qsizetype(1) << 20}) {
            for (const qint64 most : {1, 2, 1000}) {
                SCOPED_TRACE(testing::Message() << bytes.left(40).toStdString() << " room " << room
                                                << " most " << most);
                TextFileReader reader(path);
                std::vector<Line> got;
                bool blocks = true;
                while (!reader.atEnd()) {
                    qint64 count = 0;
                    char end = 0;
                    const QByteArrayView block =
                        blocks ? reader.peekRawLines(room, most, count, end) : QByteArrayView();
                    blocks = !blocks; // a line one by one after each block, and at the start
                    // No lines in the block means either that none was asked for or that none
                    // could be given. Reading a single line then keeps the loop moving towards the
                    // end.
                    if (count == 0) {
                        const QByteArray line = reader.readRawLine().toByteArray();
                        got.push_back({line, reader.lastLineEnd().toLatin1(), reader.lineNumber()});
                        continue;
                    }
                    ASSERT_LE(block.size(), room);
                    ASSERT_LE(count, most);
                    // Cut as the workers cut it; only the first half of the lines is read past.
                    const qint64 first = reader.lineNumber() + 1;
                    // Rounded up, so 1 line gives 1, 3 give 2 and 4 give 2. At least one line is
                    // always read past, and a block of two or more leaves lines that the next read
                    // must deliver again.
                    const qint64 taken = (count + 1) / 2;
                    qsizetype at = 0;
                    for (qint64 k = 0; k < count; ++k) {
                        const qsizetype stop = QByteArrayView(block).indexOf(end, at);
                        ASSERT_GE(stop, 0);
                        // For "b\r\n" cut at the LF, stop is 2, lineEnd goes back to 1 and next is
                        // 3: the text is "b" and the line end "\r\n".
                        qsizetype lineEnd = stop, next = stop + 1;
                        // The check against at keeps an empty line from taking a CR that lies
                        // before its own start.
                        if (end == '\n' && stop > at && block[stop - 1] == '\r')
                            --lineEnd;
                        // In a CR file the LF follows the byte searched for, and the size check
                        // keeps the look ahead inside the block.
                        if (end == '\r' && next < block.size() && block[next] == '\n')
                            ++next;
                        // The bytes are copied here, before the skip below makes the view
                        // unusable.
                        if (k < taken) {
                            got.push_back({block.sliced(at, lineEnd - at).toByteArray(),
                                           block.sliced(lineEnd, next - lineEnd).toByteArray(),
                                           first + k});
                        }
                        at = next;
                        if (k + 1 == taken)
                            reader.skipRawLines(at, taken); // the block is no longer valid
                        // Leaves before the block is touched again. When all lines are taken, the
                        // loop ends by itself.
                        if (k + 1 == taken && taken < count)
                            break;
                    }
                    if (taken == count) {
                        // Cutting must use up the block exactly: it holds whole lines with their
                        // line ends and nothing after them.
                        ASSERT_EQ(at, block.size());
                    }
                    // The line end of the last line read past, as lastLineEnd reports it.
                    ASSERT_EQ(reader.lastLineEnd().toLatin1(), got.back().end);
                    ASSERT_EQ(reader.lineNumber(), got.back().number);
                }
                ASSERT_EQ(got.size(), want.size());
                for (std::size_t i = 0; i < want.size(); ++i)
                    ASSERT_TRUE(got[i] == want[i]) << "line " << i + 1;
            }
        }
    }
}

// Line ends come back as LF, and a last line without one does not gain one.
TEST(TextFileReaderTest, ReadWholeTextKeepsTheFinalLineBreak) {
    TempDir dir;
    EXPECT_EQ(TextFileReader::readWholeText(dir.write(QStringLiteral("a"), "x\r\ny\r\n")),
              QStringLiteral("x\ny\n"));
    EXPECT_EQ(TextFileReader::readWholeText(dir.write(QStringLiteral("b"), "x\ny")),
              QStringLiteral("x\ny"));
    EXPECT_EQ(TextFileReader::readWholeText(dir.write(QStringLiteral("c"), "")), QString());
}

TEST(TextFileReaderTest, OpenErrorsCarryShortMessages) {
    TempDir dir;
    EXPECT_EQ(errorOf([] { TextFileReader r{QString()}; }), QStringLiteral("Invalid filename"));
    EXPECT_EQ(errorOf([&] { TextFileReader r(dir.path(QStringLiteral("missing.csv"))); }),
              QStringLiteral("File not found"));
    EXPECT_EQ(errorOf([&] { TextFileReader r(dir.path(QStringLiteral("no/such/dir/x.csv"))); }),
              QStringLiteral("Invalid filename"));
    // An empty name gives the folder itself, which exists but cannot be read as a file.
    EXPECT_EQ(errorOf([&] { TextFileReader r(dir.path(QString())); }),
              QStringLiteral("File access denied"));
    // A regular file used as a folder counts as a bad name, not as a missing file.
    const QString plain = dir.write(QStringLiteral("plain"), "x");
    EXPECT_EQ(errorOf([&] { TextFileReader r(plain + QStringLiteral("/inside")); }),
              QStringLiteral("Invalid filename"));
    if (geteuid() != 0) { // root reads anything
        const QString locked = dir.write(QStringLiteral("locked.csv"), "x");
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        EXPECT_EQ(errorOf([&] { TextFileReader r(locked); }), QStringLiteral("File access denied"));
    }
}

TEST(SaveWholeFileTest, WritesUtf8WithCrLfAndReadsBackTheSameText) {
    TempDir dir;
    const QStringList lines{QStringLiteral("a\tb"), QString(),
                            QString::fromUtf8("Zürich €\u00a0x")};
    // The older content is there so that a save which did not replace it completely would show.
    const QString path = dir.write(QStringLiteral("out.txt"), "an older, longer text");
    saveWholeFile(path, textFileBytes(lines));
    // Every line gets a CR LF, the last and the empty one included, and no byte-order mark is
    // written.
    EXPECT_EQ(dir.read(QStringLiteral("out.txt")),
              QByteArray("a\tb\r\n\r\nZ\xC3\xBCrich \xE2\x82\xAC\xC2\xA0x\r\n"));
    EXPECT_EQ(readLines(path), lines);
}

TEST(SaveWholeFileTest, FailuresReadAsTheirCallerWantsAndLeaveNoHalfFile) {
    TempDir dir;
    const QString missing = dir.path(QStringLiteral("none/out.txt"));
    EXPECT_EQ(errorOf([&] { saveWholeFile(missing, "x"); }), QStringLiteral("Invalid filename"));
    EXPECT_EQ(errorOf([&] { saveWholeFile(QString(), "x"); }), QStringLiteral("Invalid filename"));
    EXPECT_EQ(errorOf([&] { saveWholeFile(dir.path(QString()), "x"); }),
              QStringLiteral("File access denied"));
    // A device is written directly, and its own error comes through.
    EXPECT_EQ(errorOf([] { saveWholeFile(QStringLiteral("/dev/full"), "x"); }),
              QStringLiteral("Disk full"));
    // The same failure again, now wrapped for the user: CannotCreate adds the reason after the
    // path, UnableToWrite names only the path.
    EXPECT_EQ(appErrorOf([&] { saveWholeFile(missing, "x", SaveMessage::CannotCreate); }),
              QStringLiteral("Cannot create file \"%1\". Invalid filename").arg(missing));
    EXPECT_EQ(appErrorOf([&] { saveWholeFile(missing, "x", SaveMessage::UnableToWrite); }),
              QStringLiteral("Unable to write to %1").arg(missing));

    // Cut off part-way, as a full disk would: the old file stays whole, nothing is left beside.
    const QString target = dir.write(QStringLiteral("keep.txt"), "OLD");
    // Writing past the size limit raises this signal, which by default ends the process. When it
    // is ignored, the write fails with an error that the code can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, as a process may raise it again up to the hard one. The 64
    // KiB saved below cannot fit into 4096 bytes.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const QString error = errorOf([&] { saveWholeFile(target, QByteArray(64 * 1024, 'x')); });
    // Restored before the checks, because the limit applies to every file the process writes.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(error, QStringLiteral("Disk full"));
    EXPECT_EQ(dir.read(QStringLiteral("keep.txt")), QByteArray("OLD"));
    EXPECT_EQ(QDir(dir.path(QString())).entryList(QDir::Files), QStringList{"keep.txt"});
}

// Takes a reader that is already open, so the caller can ask it for sizes and byte counts
// afterwards.
QStringList readAll(TextFileReader& reader) {
    QStringList lines;
    while (!reader.atEnd())
        lines << reader.readLine();
    return lines;
}

TEST(TextFileReaderDescriptorTest, ReadsAPipeAndLeavesItOpen) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const QByteArray bytes = "ID;N\r\n1;Z\xC3\xBCrich\r\n2;Z\xFCrich\r\n";
    ASSERT_EQ(::write(fds[1], bytes.constData(), bytes.size()), bytes.size());
    ::close(fds[1]);
    {
        // The reader is destroyed at the end of this block, before the test looks whether the
        // descriptor survived it.
        TextFileReader reader(fds[0], QStringLiteral("-"));
        // A pipe has no size to know in advance, which is reported as -1.
        EXPECT_EQ(reader.sourceSize(), -1);
        // A pipe is read once: each line decides its encoding.
        EXPECT_EQ(readAll(reader), (QStringList{"ID;N", QString::fromUtf8("1;Zürich"),
                                                QString::fromUtf8("2;Zürich")}));
        EXPECT_EQ(reader.bytesRead(), bytes.size());
    }
    char c;
    EXPECT_EQ(::read(fds[0], &c, 1), 0); // still open: at its end, not closed
    ::close(fds[0]);
}

TEST(TextFileReaderDescriptorTest, ARegularFileIsReadFromWhereTheDescriptorStands) {
    TempDir dir;
    const QString path = dir.write(QStringLiteral("f.csv"), "skip\nZ\xFCrich\nb\n");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const int fd = file.handle();
    // Skips "skip\n". The remaining lines take 7 and 2 bytes, so both the size and the bytes read
    // are 9, counted from here and not from the start of the file.
    ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5);
    TextFileReader reader(fd, QStringLiteral("-"));
    EXPECT_EQ(reader.sourceSize(), 9);
    // The whole rest is Windows-1252, so every line is.
    EXPECT_EQ(readAll(reader), (QStringList{QString::fromUtf8("Zürich"), "b"}));
    EXPECT_EQ(reader.bytesRead(), 9);
    EXPECT_THROW(TextFileReader(-1, QStringLiteral("-")), FileError);
}

TEST(TextFileReaderTest, ReadingOnlyTheStartLeavesTheRestOfTheFileUnread) {
    TempDir dir;
    QByteArray bytes = "ID\r\nZ\xC3\xBCrich\r\n";
    // The line that is not UTF-8 lies behind 4 MiB, so only a reader that went through the whole
    // file first would meet it before giving the first lines.
    bytes += QByteArray(4 * 1024 * 1024, 'x') + "\r\nZ\xFCrich\r\n";
    const QString path = dir.write(QStringLiteral("big.csv"), bytes);

    TextFileReader part(path);
    EXPECT_EQ(part.readLine(), QStringLiteral("ID"));
    EXPECT_EQ(part.readLine(), QString::fromUtf8("Zürich")); // this line is UTF-8 by itself
    EXPECT_LT(part.bytesRead(), 1024 * 1024);
}

// A plain decoder: each sequence's code point, then whether it was the shortest form, no
// surrogate and within Unicode.
bool referenceUtf8(const QByteArray& bytes) {
    // The position moves at the foot of the loop by the length of the sequence just checked, so
    // each round starts at a lead byte.
    for (qsizetype i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        // The lead byte tells the length: 0xE2 starts three bytes. A length of 0 marks bytes that
        // cannot start a sequence, 0x80 to 0xBF and 0xF8 upwards.
        const int length = b < 0x80   ? 1
                           : b < 0xC0 ? 0
                           : b < 0xE0 ? 2
                           : b < 0xF0 ? 3
                           : b < 0xF8 ? 4
                                      : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        // Strips the length marks from the lead byte: the mask is 0x1F for two bytes, 0x0F for
        // three and 0x07 for four.
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 to
            // 0x20AC, the euro sign.
            c = (c << 6) | (next & 0x3F);
        }
        // Indexed by length, the smallest value that needs that many bytes. C0 AF decodes to 0x2F,
        // which is below 0x80 and so would have fitted into one byte.
        const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if ((length > 1 && c < shortest[length]) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

TEST(Utf8Test, AgreesWithAPlainDecoderOnRandomBytes) {
    // Pieces near every boundary of the encoding, between runs of ASCII of every length so that
    // sequences fall anywhere in and across words.
    const QList<QByteArray> pieces = {"a",
                                      "abcdefghij",
                                      "\r\n",
                                      "\xC2\x80",
                                      "\xDF\xBF",
                                      "\xC0\xAF",
                                      "\xC1\xBF",
                                      "\xE0\xA0\x80",
                                      "\xE0\x9F\xBF",
                                      "\xED\x9F\xBF",
                                      "\xED\xA0\x80",
                                      "\xEF\xBF\xBD",
                                      "\xF0\x90\x80\x80",
                                      "\xF0\x8F\xBF\xBF",
                                      "\xF4\x8F\xBF\xBF",
                                      "\xF4\x90\x80\x80",
                                      "\xF5\x80\x80\x80",
                                      "\x80",
                                      "\xBF",
                                      "\xC3",
                                      "\xE2\x82",
                                      "\xF0\x9F\x98",
                                      "\xFF",
                                      "\xC3\xA9"};
    std::mt19937 random(15);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        // Up to six pieces are joined, and none gives the empty text, which is valid. Broken
        // pieces can complete each other, as C3 followed by 80 does, so the decoder has to judge
        // the joined bytes and not the pieces.
        const int count = int(random() % 7);
        for (int k = 0; k < count; ++k)
            bytes += pieces[qsizetype(random() % std::size_t(pieces.size()))];
        ASSERT_EQ(isValidUtf8(bytes.constData(), bytes.size()), referenceUtf8(bytes))
            << bytes.toHex(' ').toStdString();
    }
}

} // namespace
