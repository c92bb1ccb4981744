// SPDX-License-Identifier: MIT
// Records in groups written as UTF-8: the same bytes whether a record's code is held back as
// bytes or as text, on the run's thread or from the workers, with line breaks in values, where
// a group's text meets them.

#include "codegen/generation_run.h"
#include "core/app_error.h"

#include "codegen/run_helpers.h"
#include "core/temp_dir.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class Collected : public ByteOutput {
public:
    void write(QByteArrayView bytes) override { code += bytes; }
    void finish() override { code += "<finished>"; }
    QByteArray code;
};

QByteArray generate(const RunSettings& s, LineSource& source) {
    Collected out;
    Utf8CodeSink sink(out);
    GenerationResult result;
    try {
        runGeneration(s, source, sink, result);
    } catch (const AppError& e) {
        out.code += "!" + e.message().toUtf8();
    }
    return out.code + "|" + QByteArray::number(result.records);
}

template <class T, std::size_t N> const T& pick(std::mt19937& g, const T (&items)[N]) {
    return items[std::uniform_int_distribution<std::size_t>(0, N - 1)(g)];
}

} // namespace

TEST(GroupedBytesTest, RandomGroupsGiveTheSameCodeAsTheTextPath) {
    std::mt19937 g(20261214);
    const char* const atoms[] = {
        "a",  "B",  "'",    "&", "\r", "\r", "\r\n", "\xC3\xA9", "\xE2\x80\xA9",
        "\"", "@@", "NULL", "",  ";",  "x"};
    const char* const templates[] = {"<@@A@@|@@B@@>", "@@A@@\r\n@@B@@", "x@@B@@", "@@B@@@@A@@",
                                     "'@@A@@' \"@@C@@\""};
    const char* const texts[] = {"", ",", "\\n", "\\t;", "]\\n["};
    const char* const lines[] = {"", "[", "h\\nh"};
    const char* const sizes[] = {"0", "1", "2", "3"};
    // Separators of each kind the command line takes; one beyond ASCII keeps to the text path.
    const char16_t separators[] = {u';', u',', u'\t', u'"', u' ', u'a', u'\u00E9'};
    const char* const finds[] = {"a", "\xC3\x89", "NULL", "'", "@@", "\xC3\xA9\xE2\x82\xAC"};
    const char* const replacements[] = {"", "zz", "\xC3\xBC"};
    TempDir dir;
    int cases = 0;
    for (int round = 0; round < 600; ++round) {
        RunSettings s;
        s.separator = QChar(pick(g, separators));
        const QByteArray sep = QString(s.separator).toUtf8();
        s.templateText = QString::fromUtf8(pick(g, templates));
        s.standardCsv = g() % 2;
        s.templateComment = g() % 4 == 0;
        s.lineEnds = g() % 3 == 0 ? LineEnds::Lf : LineEnds::CrLf;
        s.expansion.escape = *valueEscapeAt(int(g() % 4));
        s.expansion.emptyAsNull = g() % 3 == 0;
        s.expansion.emptyLineAfter = g() % 3 == 0;
        s.expansion.doubleQuotes = g() % 4 != 0;
        s.groups.between = QString::fromUtf8(pick(g, texts));
        s.groups.afterLast = QString::fromUtf8(pick(g, texts));
        s.groups.header = QString::fromUtf8(pick(g, lines));
        s.groups.footer = QString::fromUtf8(pick(g, lines));
        s.groups.size = QString::fromUtf8(pick(g, sizes));
        s.expansion.rows[1] = {g() % 2 == 0, QString::fromUtf8(pick(g, finds)),
                               QString::fromUtf8(pick(g, replacements))};

        // LF line ends, so a lone CR stays in its plain line; standard records quote every
        // value, which may then hold any line break.
        QByteArray csv = "A" + sep + "B" + sep + "C\n";
        const int records = int(g() % 12);
        for (int r = 0; r < records; ++r) {
            for (int f = 0; f < 3; ++f) {
                QByteArray value;
                for (int k = int(g() % 4); k > 0; --k)
                    value += pick(g, atoms);
                if (s.standardCsv) {
                    value.replace("\"", "\"\"");
                    value = '"' + value + '"';
                } else {
                    value.replace(";", ",").replace("\r\n", "\r").replace("\n", "");
                    if (g() % 8 == 0)
                        value += "\xE9"; // a line that is not UTF-8
                }
                csv += value + (f < 2 ? sep : QByteArray("\n"));
            }
        }
        if (!s.standardCsv && csv.endsWith("\r\n"))
            continue; // its first line end would then be CR LF
        const QString path = dir.write(QStringLiteral("groups.csv"), csv);
        FileLines text(path);
        const QByteArray want = generate(tuned(s, textRoute()), text);
        // On this thread, and on two workers a few records at a time.
        for (const int workers : {0, 2}) {
            FileLines bytes(path);
            const QByteArray got = generate(tuned(s, threadedRuns(40, workers)), bytes);
            ASSERT_TRUE(got == want)
                << "round " << round << " workers " << workers << "\ncsv " << csv.toStdString()
                << "\ntemplate " << s.templateText.toStdString() << "\nseparator "
                << sep.toStdString() << "\nbytes " << got.toStdString() << "\ntext  "
                << want.toStdString();
        }
        ++cases;
    }
    EXPECT_GT(cases, 400);
}
