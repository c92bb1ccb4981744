// SPDX-License-Identifier: MIT
// The value steps are defined once on text; the byte path's tables come from them. These tests
// hold the two to the same answers, and the case-insensitive rule's UTF-16 and UTF-8 kernels
// likewise.

#include "codegen/date_filter.h"
#include "codegen/expansion.h"
#include "codegen/upper_search.h"
#include "codegen/value_bytes.h"
#include "codegen/value_chains.h"
#include "codegen/value_steps.h"
#include "qstring_printer.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <random>
#include <set>

namespace {

// Runs sample values through the text form of a chain and through its byte forms, and compares the
// outcomes. A ValueChain is built from options or parsed from a filter spec; applyChain on QString
// gives the reference, which ByteRewrite's tables and applyChainUtf8 must match once it is encoded
// as UTF-8. Single steps are checked against Qt's own casing and date parsing. The last test lets
// the UTF-16 and UTF-8 matchers search the same random text and compares where they match, after
// turning UTF-16 positions into byte offsets.
const char* const Values[] = {"",
                              "plain",
                              "O'Brien",
                              "''",
                              "a&b<c>\"d\\e",
                              "tab\there\r\nline\nend\r",
                              "\x01\x08\x0c\x1f\x7f",
                              "Zürich & 日本 '😀'",
                              "NULL"};

// Builds all 2 x 4 x 2 = 16 combinations of quote doubling, escape mode and NULL for empty; a new
// option or mode has to be added to these loops to be tested with the others.
std::vector<ExpansionOptions> everyOptionSet() {
    std::vector<ExpansionOptions> all;
    for (bool quotes : {false, true})
        for (ValueEscape escape :
             {ValueEscape::None, ValueEscape::Html, ValueEscape::Json, ValueEscape::C})
            for (bool null : {false, true}) {
                ExpansionOptions options;
                options.doubleQuotes = quotes;
                options.escape = escape;
                options.emptyAsNull = null;
                all.push_back(options);
            }
    return all;
}

// The expected text is built here by hand, so the text chain is itself checked before the byte
// table has to give the same into a QByteArray, to a raw pointer and in pieces.
TEST(ValueStepsTest, TextAndBytesPutInTheSameValueForEveryChain) {
    for (const ExpansionOptions& options : everyOptionSet()) {
        const ValueChain chain = valueChainFor(options);
        const ByteRewrite bytes(chain);
        for (const char* raw : Values) {
            const QString value = QString::fromUtf8(raw);
            SCOPED_TRACE(testing::Message()
                         << "quotes " << options.doubleQuotes << " escape " << int(options.escape)
                         << " null " << options.emptyAsNull << " value " << raw);
            // The options' meaning: quotes doubled, then escaped, then an empty value as NULL.
            QString expected = value;
            // Doubling comes before escaping because Html turns ' into &#39; and would leave no
            // quote to double: O'Brien with both has to give O&#39;&#39;Brien.
            if (options.doubleQuotes)
                expected.replace(QStringLiteral("'"), QStringLiteral("''"));
            expected = escapeValue(expected, options.escape);
            if (options.emptyAsNull && expected.isEmpty())
                expected = NullValueText;

            std::array<QString, 2> buffers;
            EXPECT_EQ(applyChain(chain, value, buffers).toString(), expected);

            const QByteArray utf8 = value.toUtf8();
            QByteArray rewritten;
            bytes.rewriteInto(utf8, rewritten);
            EXPECT_EQ(rewritten, expected.toUtf8());
            QByteArray padded(utf8.size() * bytes.mostPerByte + bytes.emptyText.size() + 16, '#');
            padded.truncate(bytes.copyTo(utf8, padded.data()) - padded.constData());
            EXPECT_EQ(padded, expected.toUtf8());
            // An empty value has no bytes to look up in a table; what it turns into is held in
            // emptyText and emptyUnits instead.
            if (!utf8.isEmpty()) {
                QByteArray streamed;
                bytes.forEachPiece(utf8, [&](QByteArrayView piece) { streamed += piece; });
                EXPECT_EQ(streamed, expected.toUtf8());
                EXPECT_EQ(bytes.rewritesAny(utf8), expected != value);
            }

            // The bounds the size limit and utf8CodeBound rest on.
            qsizetype weight = 0, units = value.size();
            // units starts from the UTF-16 length and adds what the table gives for the bytes. For
            // O'Brien with quotes doubled that is 7 + 1 = 8, the length of O''Brien.
            for (char c : utf8) {
                weight += bytes.weight[static_cast<unsigned char>(c)];
                units += bytes.extraUnits[static_cast<unsigned char>(c)];
            }
            if (utf8.isEmpty()) {
                EXPECT_EQ(bytes.emptyUnits, expected.size());
            } else {
                EXPECT_EQ(units, expected.size());
                // The unit count must be exact, but weight is an upper bound in bytes: it may
                // exceed the real output, must not fall short of it, and itself stays within size
                // times mostPerByte.
                EXPECT_LE(rewritten.size(), weight);
                EXPECT_LE(weight, utf8.size() * bytes.mostPerByte);
            }
        }
    }
}

// The byte path runs some chains on UTF-8 itself: where it does, the same bytes as the text
// chain's; where it cannot, it says so, and it does for plain ASCII and Latin-1 values.
TEST(ValueStepsTest, ChainsOnUtf8GiveTheTextChainsBytes) {
    std::vector<QByteArray> values(std::begin(Values), std::end(Values));
    for (const char* v : {"0",
                          "-12.5",
                          "+7",
                          "08123",
                          "1e5",
                          "1.",
                          ".5",
                          "12.5.1",
                          "\xD9\xA1\xD9\xA2",
                          "\xC3\xA9'\xE2\x82\xAC''",
                          "  o'brien \t",
                          "m\xC3\xBCller  ",
                          " \xC3\xB8"
                          "degaard",
                          "stra\xC3\x9F"
                          "e",
                          "\xC2\xB5m",
                          "\xC3\xBF",
                          "\xC2\xA0x\xC2\xA0",
                          "\xE2\x80\x83x\xE3\x80\x80",
                          " x\xE2\x80\xA8",
                          "\xC7\x85",
                          "\xC3\x80\xC3\x9E\xC3\x97\xC3\xB7",
                          "07.03.1984",
                          "7.3.1984",
                          "31.02.2000",
                          " 07.03.1984"})
        values.emplace_back(v);
    const char* const specs[] = {"sql",
                                 "trim|upper|sql",
                                 "upper",
                                 "lower|trim",
                                 "upper|trim|lower",
                                 "date(dd.MM.yyyy,yyyy-MM-dd)|sql",
                                 "date(d.M.yyyy,dd/MM/yy)",
                                 "trim|date(dd.MM.yyyy,yyyy-MM-dd)",
                                 "date(dd.MM.yyyy,dd\xC2\xB7MM)",
                                 "sha256",
                                 "upper|md5|sql",
                                 "trim|uuid"};
    for (const char* spec : specs) {
        for (bool null : {false, true}) {
            bool raw = false;
            QString fault;
            ValueChain chain = *parseFilters(QString::fromUtf8(spec), raw, fault);
            if (null)
                chain.push_back({StepKind::EmptyAsNull});
            ASSERT_TRUE(hasUtf8Steps(chain)) << spec;
            // Kept from value to value, as the engine keeps them: what is left in them from
            // before (longer than what a step writes) is no part of a value.
            std::array<QByteArray, 2> buffers = {QByteArray(64, 'L'), QByteArray(64, 'O')};
            for (const QByteArray& utf8 : values) {
                SCOPED_TRACE(testing::Message()
                             << spec << " null " << null << ": " << utf8.toStdString());
                std::array<QString, 2> texts;
                std::optional<QByteArray> want;
                try {
                    want = applyChain(chain, QString::fromUtf8(utf8), texts).toUtf8();
                } catch (const ValueFilterError&) {
                }
                QByteArrayView put;
                if (applyChainUtf8(chain, utf8, buffers, put)) {
                    ASSERT_TRUE(want.has_value());
                    EXPECT_EQ(put.toByteArray(), *want);
                } else {
                    // Only where the text matters: beyond ASCII, or a date Qt must read.
                    EXPECT_TRUE(
                        std::any_of(utf8.begin(), utf8.end(), [](char c) { return c & 0x80; }) ||
                        QByteArray(spec).contains("date"));
                }
            }
        }
    }
    // Plain values stay on UTF-8.
    bool raw = false;
    QString fault;
    const ValueChain chain = *parseFilters(u"trim|upper|sql", raw, fault);
    std::array<QByteArray, 2> buffers;
    QByteArrayView put;
    EXPECT_TRUE(applyChainUtf8(chain, " m\xC3\xBCller ", buffers, put));
    EXPECT_EQ(put, "'M\xC3\x9CLLER'");
    const ValueChain date = *parseFilters(u"date(dd.MM.yyyy,yyyy-MM-dd)|sql", raw, fault);
    EXPECT_TRUE(applyChainUtf8(date, "29.02.2000", buffers, put));
    EXPECT_EQ(put, "'2000-02-29'");
    EXPECT_FALSE(hasUtf8Steps(*parseFilters(u"trim|json", raw, fault)));
}

/** The filter a row's menu entry inserts, as a placeholder's text after its "|" ("date(IN,OUT)").
 */
QString menuSpec(const FilterRow& row) {
    return QString::fromUtf8(row.name) +
           QString::fromUtf8(row.menuArgs).remove(QChar(0xab)).remove(QChar(0xbb));
}

// Every row's own word on itself: its menu example parses back to it, its count is exact, its
// growth bound holds and its UTF-8 form, where it has one, gives the text form's bytes.
TEST(ValueStepsTest, EachFiltersRowAgreesWithWhatTheFilterDoes) {
    std::vector<QByteArray> values(std::begin(Values), std::end(Values));
    for (const char* v : {"07.03.1984", "1.234,5", "-42", "  Ann  ", "ß😀", "%% <>"})
        values.emplace_back(v);
    for (const FilterRow& row : filterRows()) {
        SCOPED_TRACE(row.name);
        bool raw = false;
        QString fault;
        const std::optional<ValueChain> parsed = parseFilters(menuSpec(row), raw, fault);
        ASSERT_TRUE(parsed.has_value()) << fault.toStdString();
        EXPECT_EQ(raw, !row.kind);
        if (!row.kind) {
            EXPECT_TRUE(parsed->empty());
            continue;
        }
        ASSERT_EQ(parsed->size(), 1u);
        const ValueStep& step = parsed->front();
        EXPECT_EQ(step.kind, *row.kind);
        EXPECT_EQ(filterRowOf(step.kind), &row);
        EXPECT_EQ(byteRuleOf(step.kind), ByteRule::WholeValue);
        const auto [times, plus] = chainGrowth(*parsed);
        for (const QByteArray& utf8 : values) {
            SCOPED_TRACE(utf8.toStdString());
            const QString value = QString::fromUtf8(utf8);
            QString out;
            QByteArray made;
            try {
                made = applyStep(step, value, out).toUtf8();
            } catch (const ValueFilterError&) {
                continue; // a date or a number the filter cannot read
            }
            if (row.units) {
                EXPECT_EQ(row.units(step, value), QString::fromUtf8(made).size());
            }
            EXPECT_LE(made.size(), times * utf8.size() + plus);
            QByteArray buffer;
            const std::optional<QByteArrayView> put =
                row.utf8 ? row.utf8(step, utf8, buffer) : std::nullopt;
            if (put) {
                EXPECT_EQ(put->toByteArray(), made);
            }
        }
    }
}

/** The text of a file of the source tree. */
QString sourceText(const char* path) {
    QFile file(QStringLiteral(QUELBRIX_SOURCE_DIR "/") + QString::fromUtf8(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return QString::fromUtf8(file.readAll());
}

// A filter is not done until its users can find it: the manual page, the README's table and
// both caption files (the German one and the window's own) name it.
TEST(ValueStepsTest, EveryFilterIsDocumentedAndHasItsCaptions) {
    const QString manual = sourceText("packaging/quelbrix-gen.1");
    const QString readme = sourceText("README.md");
    const QString captionFiles[] = {sourceText("translations/Quelbrix.de"),
                                    sourceText("tests/fixtures/Quelbrix.en")};
    for (const FilterRow& row : filterRows()) {
        SCOPED_TRACE(row.name);
        const QString name = QRegularExpression::escape(QString::fromUtf8(row.name));
        EXPECT_TRUE(manual.contains(QRegularExpression(
            QStringLiteral(R"((^\.B |\\fB)%1\b)").arg(name), QRegularExpression::MultilineOption)));
        EXPECT_TRUE(readme.contains(
            QRegularExpression(QStringLiteral(R"(^\| (`[^|]*`, )*`%1[`(])").arg(name),
                               QRegularExpression::MultilineOption)));
        for (const QString& captions : captionFiles)
            EXPECT_TRUE(captions.contains(QRegularExpression(
                QStringLiteral("^%1\tTLabel\t").arg(QString::fromUtf8(row.captionKey)),
                QRegularExpression::MultilineOption)));
    }
}

// Latin-1 text is cased without Qt's tables: it must give what they give, ß, µ and ÿ included.
TEST(ValueStepsTest, UpperAndLowerGiveWhatQtsCaseRulesGive) {
    std::vector<QString> values = {QString(), QStringLiteral("MiXed 42"),
                                   QString::fromUtf8("Zoë Ødegaard straße"),
                                   QString::fromUtf8("ǅ ΣΑΣ 日本 \xF0\x9F\x98\x80")};
    for (char16_t u = 0; u < 0x100; ++u)
        values.push_back(QStringLiteral("a") + QChar(u) + QStringLiteral("Z"));
    // Long values are cased in pieces: letters whose case is longer, sigmas, a combining dot
    // and pairs on every side of a cut. (Text read from files and editors holds no half of a
    // pair on its own.)
    const QStringList letters = QString::fromUtf8("a A ß ﬃ İ ı i I Σ σ ς ΐ ̇ 😀 𐐨 𐐀 Ì").split(u' ');
    std::mt19937 random(5);
    for (int i = 0; i < 20; ++i) {
        QString value;
        for (int n = 0; n < 3000; ++n)
            value += letters[qsizetype(random() % letters.size())];
        values.push_back(value);
    }
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        QString put;
        EXPECT_EQ(applyStep({StepKind::Upper}, value, put).toString(), value.toUpper());
        EXPECT_EQ(applyStep({StepKind::Lower}, value, put).toString(), value.toLower());
    }
}

// Plain formats (day, month, year and punctuation) are read without Qt's parser: they must
// give what it gives, the same dates and the same refusals, across formats and odd values.
TEST(ValueStepsTest, TheDateStepGivesWhatQtsParserGives) {
    const std::pair<const char*, const char*> formats[] = {
        {"dd.MM.yyyy", "yyyy-MM-dd"},  {"d.M.yyyy", "dd/MM/yy"},   {"yyyyMMdd", "d.M.yyyy"},
        {"MM/dd/yyyy", "yyyy-MM-dd"},  {"dd.MM.yy", "yyyy-MM-dd"}, {"dd MMM yyyy", "yyyy-MM-dd"},
        {"dd.MM.yyyy", "dd MMM yyyy"}, {"d.M.yyyy", "yyyy"},
    };
    // Beside good dates these hold days that do not exist, a five-digit year, missing zeros, outer
    // spaces and a full-width digit. Under dd.MM.yyyy, 29.02.2000 has to be read and 29.02.2001
    // refused.
    const char* const values[] = {
        "07.03.1984", "7.3.1984",    "29.02.2000",  "29.02.2001",  "31.04.2000",  "00.01.2000",
        "07.03.0984", "07.03.19845", "07.3.1984",   "7.03.1984",   "17.11.2024",  "19840307",
        "1.1.1",      "01.01.0001",  " 07.03.1984", "07.03.1984 ", "07-03-1984",  "x",
        "12/31/1999", "07.03.84",    "07 Mar 1984", "31.12.9999",  "１2.03.1984",
    };
    for (const auto& [in, out] : formats) {
        ValueStep step{StepKind::Date};
        step.args = {QLatin1String(in), QLatin1String(out)};
        for (const char* raw : values) {
            const QString value = QString::fromUtf8(raw);
            SCOPED_TRACE(testing::Message() << in << " -> " << out << ": " << raw);
            const QDate qt = QDate::fromString(value, QLatin1String(in));
            QString put;
            if (qt.isValid())
                EXPECT_EQ(applyStep(step, value, put).toString(), qt.toString(QLatin1String(out)));
            else
                EXPECT_THROW(applyStep(step, value, put), ValueFilterError);
        }
    }
}

// Replace finds as Qt's replace does (left to right, never overlapping), for short finds and
// for long ones that overlap themselves; xml is html with &apos;.
TEST(ValueStepsTest, ReplaceAndXmlGiveWhatQtsReplaceGives) {
    std::mt19937 random(37);
    const auto text = [&](int size, const char* alphabet, int letters) {
        QString out;
        for (int i = 0; i < size; ++i)
            out += QLatin1Char(alphabet[random() % letters]);
        return out;
    };
    std::vector<std::array<QString, 3>> cases = {
        {"aaa", "aa", "b"},
        {"banana", "ana", "[ana]"},
        {"x", "xy", "z"},
        {"ab" + QString(40, u'a'), QString(30, u'a'), ""},
        {QString::fromUtf8("a😀a😀"), QString::fromUtf8("😀"), "e"},
    };
    for (int i = 0; i < 400; ++i) {
        const int findSize = 1 + int(random() % 40);
        cases.push_back({text(int(random() % 200), "ab", 2), text(findSize, "ab", 2),
                         text(int(random() % 3), "xy", 2)});
    }
    for (const auto& [value, find, with] : cases) {
        SCOPED_TRACE(testing::Message() << value.toStdString() << " / " << find.toStdString());
        ValueStep step{StepKind::Replace};
        step.args = {find, with};
        QString put;
        EXPECT_EQ(applyStep(step, value, put).toString(), QString(value).replace(find, with));
    }
    const QString value = QStringLiteral("it's <'a'> & &#39;");
    QString put;
    EXPECT_EQ(applyStep({StepKind::Xml}, value, put).toString(),
              escapeValue(value, ValueEscape::Html)
                  .replace(QLatin1String("&#39;"), QLatin1String("&apos;")));
}

// Each pass over the value once: done by repeated moves of the rest, or compares from every
// place, these would take minutes.
TEST(ValueStepsTest, ReplaceTakesOnePassOverItsValue) {
    ValueStep doubling{StepKind::Replace};
    doubling.args = {"a", "bb"};
    const QString value(qsizetype(32) << 20, u'a');
    QString put;
    const QStringView doubled = applyStep(doubling, value, put);
    ASSERT_EQ(doubled.size(), 2 * value.size());
    EXPECT_TRUE(doubled.startsWith(u"bbbb"));
    EXPECT_TRUE(doubled.endsWith(u"bbbb"));

    ValueStep longFind{StepKind::Replace};
    longFind.args = {"b" + QString(40000, u'a'), "x"};
    const QString haystack = QString(qsizetype(8) << 20, u'a') + longFind.args[0];
    const QStringView once = applyStep(longFind, haystack, put);
    EXPECT_EQ(once.size(), (qsizetype(8) << 20) + 1);
    EXPECT_TRUE(once.endsWith(u"ax"));
}

// A chain may make a value of the limit's size, not one unit more: each step is measured
// exactly before it is done.
TEST(ValueStepsTest, AChainStopsAtTheStepThatWouldPassTheLimit) {
    const char* const specs[] = {"replace(a,bcd)|replace(b,xyz)",
                                 "sql|sql|sql",
                                 "ident(mssql)|ident",
                                 "html|xml|json|c",
                                 "upper|lower",
                                 "url",
                                 "pad(40)|zfill(50)",
                                 "default(a long default text)|upper",
                                 "left(3)|trim"};
    const char* const values[] = {"", "a'b]\"<a>", "straße ﬃ", "日本 😀 x\x01", "  aaa  "};
    for (const char* spec : specs) {
        bool raw = false;
        QString fault;
        ValueChain chain = *parseFilters(QString::fromUtf8(spec), raw, fault);
        chain.push_back({StepKind::DoubleQuotes});
        chain.push_back({StepKind::Escape, ValueEscape::C});
        chain.push_back({StepKind::EmptyAsNull});
        for (const char* raw8 : values) {
            const QString value = QString::fromUtf8(raw8);
            SCOPED_TRACE(testing::Message() << spec << ": " << raw8);
            // The longest value a step makes, step by step without a limit.
            qsizetype most = 0;
            QString now = value;
            for (const ValueStep& step : chain) {
                QString out;
                now = applyStep(step, now, out).toString();
                most = std::max(most, now.size());
            }
            std::array<QString, 2> buffers;
            EXPECT_NO_THROW(EXPECT_EQ(applyChain(chain, value, buffers, most).toString(), now));
            try {
                applyChain(chain, value, buffers, most - 1);
                ADD_FAILURE() << "not refused at " << most - 1;
            } catch (const RecordTooLargeError& error) {
                EXPECT_EQ(error.cause, RecordTooLargeError::Cause::Filters);
                EXPECT_EQ(error.limit, most - 1);
            }
        }
    }
}

// Qt cases a text whose case is longer (ß as SS) in time that grows with its square: a value
// like these would take many minutes.
TEST(ValueStepsTest, TheCaseOfALongValueIsTakenInOnePass) {
    const QString sharp(qsizetype(8) << 20, QChar(0xDF));
    QString put;
    const QString upper = applyStep({StepKind::Upper}, sharp, put).toString();
    EXPECT_EQ(upper.size(), 2 * sharp.size());
    EXPECT_TRUE(upper.startsWith(u"SSSS") && upper.endsWith(u"SSSS"));
    const QString dotted(qsizetype(8) << 20, QChar(0x130));
    EXPECT_EQ(applyStep({StepKind::Lower}, dotted, put).size(), 2 * dotted.size());
}

// A long format is written in pieces; written so, any format must give what Qt gives for the
// whole, quotes, runs of a letter and a 12-hour clock included.
TEST(ValueStepsTest, DatesWrittenInPiecesAreWhatQtWritesForTheWholeFormat) {
    std::mt19937 random(7);
    const QString letters = QStringLiteral("dMyhHmszaApPt' .-x");
    const QDateTime times[] = {QDateTime(QDate(2024, 2, 9), QTime(13, 5, 7, 40), Qt::UTC),
                               QDateTime(QDate(987, 12, 31), QTime(0, 0), Qt::UTC)};
    for (int i = 0; i < 3000; ++i) {
        QString format;
        for (int n = int(random() % 40); n > 0; --n) {
            const QChar c = letters[qsizetype(random() % letters.size())];
            format += QString(1 + int(random() % 3 == 0 ? random() % 14 : 0), c);
        }
        const qsizetype pieceSize = 1 + qsizetype(random() % 8);
        SCOPED_TRACE(testing::Message() << format.toStdString() << " in pieces of " << pieceSize);
        for (const QDateTime& when : times) {
            ASSERT_EQ(formatDateTime(when, format, pieceSize), when.toString(format));
            ASSERT_EQ(formatDate(when.date(), format, pieceSize), when.date().toString(format));
        }
    }
}

// Qt writes a run of one letter, or h without AM/PM, in time that grows with the square of the
// format: these formats would take minutes a value.
TEST(ValueStepsTest, ALongDateFormatIsWrittenInOnePass) {
    ValueStep twelveHours{StepKind::Date};
    twelveHours.args = {"dd.MM.yyyy HH:mm", QString(200000, u'h') + QStringLiteral(" a")};
    QString put;
    QString want;
    for (int i = 0; i < 100000; ++i)
        want += QStringLiteral("01");
    EXPECT_EQ(applyStep(twelveHours, u"07.03.1984 13:30", put).toString(), want + " pm");

    ValueStep days{StepKind::Date};
    days.args = {"dd.MM.yyyy", QString(300000, u'd') + QString(300000, u'h')};
    const QString written = applyStep(days, u"07.03.1984", put).toString();
    EXPECT_EQ(written.size(), 75000 * 9 + 150000 * 2);
    EXPECT_TRUE(written.startsWith(QStringLiteral("WednesdayWednesday")));
    EXPECT_TRUE(written.endsWith(QStringLiteral("000000")));
}

TEST(ValueStepsTest, TheTableChoosesTheCopyAndSaysWhatItBringsIn) {
    // brings says whether the output can hold characters the value did not have. Doubling a quote
    // repeats one already there, so it is false; Json adds backslashes and EmptyAsNull the letters
    // of NULL, so it is true, even where the copy is Plain.
    const struct {
        ValueChain chain;
        ByteRewrite::Copy copy;
        bool brings;
        const char* empty;
    } cases[] = {
        {{}, ByteRewrite::Copy::Plain, false, ""},
        {{{StepKind::DoubleQuotes}}, ByteRewrite::Copy::QuotesDoubled, false, ""},
        {{{StepKind::EmptyAsNull}}, ByteRewrite::Copy::Plain, true, "NULL"},
        {{{StepKind::Escape, ValueEscape::Json}}, ByteRewrite::Copy::Table, true, ""},
        {{{StepKind::DoubleQuotes}, {StepKind::Escape, ValueEscape::Html}},
         ByteRewrite::Copy::Table,
         true,
         ""},
        // NULL first is escaped by what follows: the empty value's text runs through the chain.
        {{{StepKind::EmptyAsNull}, {StepKind::Escape, ValueEscape::C}},
         ByteRewrite::Copy::Table,
         true,
         "NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chain.size());
        const ByteRewrite bytes(c.chain);
        EXPECT_EQ(bytes.copy, c.copy);
        EXPECT_EQ(bytes.bringsCharacters, c.brings);
        EXPECT_EQ(bytes.emptyText, QByteArray(c.empty));
    }
}

/** UTF-8 offsets of the UTF-16 positions of `text` where a character begins (and its end). */
std::vector<qsizetype> utf8Offsets(const QString& text) {
    // One entry more than there are units, for the end. -1 marks the second half of a surrogate
    // pair, where no character begins. For a€😀 the list is 0, 1, 4, -1, 8.
    std::vector<qsizetype> at(std::size_t(text.size()) + 1, -1);
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isLowSurrogate())
            continue;
        at[std::size_t(i)] = bytes;
        // A high surrogate counts the 4 bytes of its whole pair, which is why the low one is
        // skipped above. It is asked first, since its value alone would fall into the 3-byte case.
        bytes += c.isHighSurrogate() ? 4 : c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
    }
    at.back() = bytes;
    return at;
}

TEST(ValueStepsTest, TheCaseInsensitiveRuleFindsTheSameInUtf16AndUtf8) {
    // Characters whose upper case has their UTF-8 width: the byte path's domain (ı and ſ, say,
    // send a record to the text path).
    const QString alphabet = QString::fromUtf8("aAbB'@äÄößσςΣяЯ€😀x");
    std::vector<QString> chars;
    // A surrogate pair is taken as one entry, with i stepped over its second half; splitting it
    // would let the random text hold lone surrogates, which have no UTF-8 form.
    for (qsizetype i = 0; i < alphabet.size(); ++i)
        chars.push_back(alphabet[i].isHighSurrogate() ? alphabet.mid(i++, 2) : alphabet.mid(i, 1));
    std::mt19937 rng(5);
    const auto randomText = [&](int most) {
        QString s;
        for (int k = int(rng() % unsigned(most + 1)); k > 0; --k)
            s += chars[rng() % chars.size()];
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomText(12);
        // The pattern is upper-cased up front while the text stays as it is. It may come out
        // empty, and A then takes its place so that there is something to find.
        QString pattern = upperCopy(randomText(3));
        if (pattern.isEmpty())
            pattern = QStringLiteral("A");
        SCOPED_TRACE(testing::Message() << text.toStdString() << " / " << pattern.toStdString());
        const std::vector<qsizetype> offsets = utf8Offsets(text);
        std::set<qsizetype> in16, in8;
        const auto* t16 = reinterpret_cast<const char16_t*>(text.utf16());
        const auto* p16 = reinterpret_cast<const char16_t*>(pattern.utf16());
        for (qsizetype i = 0; i + pattern.size() <= text.size(); ++i) {
            if (matchesUpperAt(t16 + i, p16, pattern.size())) {
                // A pattern starts with a whole character, so a match at the second half of a pair
                // would be false; its -1 stops the test here.
                ASSERT_GE(offsets[std::size_t(i)], 0);
                in16.insert(offsets[std::size_t(i)]);
            }
        }
        const QByteArray t8 = text.toUtf8();
        const QByteArray p8 = pattern.toUtf8();
        // Tries all byte positions, those inside a character too: a false match there would put an
        // offset in in8 that in16 cannot hold.
        for (qsizetype at = 0; at + p8.size() <= t8.size(); ++at) {
            if (matchesUpperAt(t8.constData() + at, p8.constData(), p8.size()))
                in8.insert(at);
        }
        ASSERT_EQ(in16, in8);
        // The finder gives a UTF-16 position, negative for none, so it is turned into a byte
        // offset before it is compared with the smallest in the ordered set. For ßab and AB it
        // finds 1, which is byte 2.
        const qsizetype first = UpperFinder(pattern).find(text, 0);
        ASSERT_EQ(first < 0 ? -1 : offsets[std::size_t(first)], in8.empty() ? -1 : *in8.begin());
    }
}

} // namespace
