// SPDX-License-Identifier: MIT
// One input, one output: the same records and template through the byte path, the text path
// and the worker threads give the same code, the same record count and the same error.
//
// Input: a first line of options ("t", ";" or "," for the separator, "r" for standard CSV
// quoting, "x" for no header, "q" to double quotes, "n" for empty values as NULL, "h", "j" or
// "c" to escape values, "g" to put the records in groups of two with texts around them, "l" for
// LF line ends), a second line with the template (a vertical tab stands for a line break), then
// the records' bytes as they are, header first.
#include "codegen/generation_run.h"
#include "core/app_error.h"
#include "fuzz_input.h"
#include "memory_file.h"

#include "codegen/run_helpers.h"

#include <QByteArrayView>

namespace {

class Collected : public ByteOutput {
public:
    void write(QByteArrayView bytes) override {
        code += bytes;
        // Values that hold placeholders can multiply the code; past this the routes are not
        // compared further (each still ends by itself at the record's code limit).
        if (code.size() > (qsizetype(8) << 20))
            throw AppError(QStringLiteral("fuzz: code too long"));
    }
    void finish() override { finished = true; }
    QByteArray code;
    bool finished = false;
};

struct Outcome {
    QByteArray code;
    qint64 records = 0;
    bool finished = false;
    QString error;
    bool operator==(const Outcome&) const = default;
};

Outcome run(const RunSettings& settings, const MemoryFile& file) {
    Outcome out;
    Collected bytes;
    Utf8CodeSink sink(bytes);
    GenerationResult result;
    try {
        FileLines source(file.path());
        runGeneration(settings, source, sink, result);
    } catch (const AppError& error) {
        out.error = error.message();
    }
    out.code = bytes.code;
    out.records = result.records;
    out.finished = bytes.finished;
    return out;
}

RunSettings settingsOf(QByteArrayView options, QByteArrayView templateLine) {
    RunSettings s;
    s.separator = options.contains(';')   ? QChar(u';')
                  : options.contains(',') ? QChar(u',')
                                          : QChar(u'\t');
    s.standardCsv = options.contains('r');
    s.noHeader = options.contains('x');
    s.expansion.doubleQuotes = options.contains('q');
    s.expansion.emptyAsNull = options.contains('n');
    if (options.contains('h'))
        s.expansion.escape = ValueEscape::Html;
    else if (options.contains('j'))
        s.expansion.escape = ValueEscape::Json;
    else if (options.contains('c'))
        s.expansion.escape = ValueEscape::C;
    if (options.contains('g')) {
        s.groups.size = QStringLiteral("2");
        s.groups.header = QStringLiteral("[");
        s.groups.between = QStringLiteral(",");
        s.groups.footer = QStringLiteral("]");
    }
    s.lineEnds = options.contains('l') ? LineEnds::Lf : LineEnds::CrLf;
    s.templateComment = false;
    s.templateText = QString::fromUtf8(templateLine);
    s.templateText.replace(QChar(u'\v'), QStringLiteral("\r\n"));
    return s;
}

/** Stops the run, showing both outcomes, when a route gives another one than the byte path. */
void checkSame(const Outcome& got, const Outcome& want, const char* route) {
    if (got == want)
        return;
    const auto show = [](const char* name, const Outcome& o) {
        std::fprintf(stderr, "%s: %lld records, %s, error \"%s\", code:\n%s\n--\n", name,
                     static_cast<long long>(o.records), o.finished ? "finished" : "not finished",
                     qPrintable(o.error), o.code.constData());
    };
    show("byte path", want);
    show(route, got);
    fuzzFail(route);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8 * 1024)
        return 0;
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype first = input.indexOf('\n');
    const qsizetype second = first < 0 ? -1 : input.sliced(first + 1).indexOf('\n');
    if (second < 0)
        return 0;
    const RunSettings settings = settingsOf(input.first(first), input.sliced(first + 1, second));
    const QByteArrayView records = input.sliced(first + 1 + second + 1);
    const MemoryFile file(reinterpret_cast<const std::uint8_t*>(records.data()),
                          std::size_t(records.size()));

    const Outcome bytePath = run(settings, file);
    checkSame(run(tuned(settings, textRoute()), file), bytePath, "text path");
    for (const qsizetype batch : {qsizetype(1), qsizetype(61)}) {
        checkSame(run(tuned(settings, threadedRuns(batch, 3)), file), bytePath,
                  batch == 1 ? "workers, batches of 1" : "workers, batches of 61");
    }
    return 0;
}
