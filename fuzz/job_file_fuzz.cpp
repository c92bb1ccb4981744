// SPDX-License-Identifier: MIT
// A job file read and saved again keeps what it read: the saved bytes read back to the same
// settings, template, files and unknown keys, and saved once more give the same bytes.
#include "fuzz_input.h"
#include "options/job_file.h"
#include "options/job_values.h"
#include "options/option_table.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString JobPath = QStringLiteral("/jobs/j.quelbrix");

/** What differs between the two jobs, or nothing. */
QString difference(const Job& a, const Job& b) {
    // A lone CR in a template line is a line break for the template editor and a run alike, and
    // is written as one.
    if (a.hasTemplate != b.hasTemplate ||
        jobRunSettings(a).templateText != jobRunSettings(b).templateText)
        return QStringLiteral("the template");
    if (a.records != b.records || a.output != b.output || a.sheet != b.sheet)
        return QStringLiteral("the files");
    for (const OptionRow& row : optionTable())
        if (row.valueText(a.settings) != row.valueText(b.settings))
            return row.jobKey();
    // Known keys are written in the table's order, each unknown one after the key it followed,
    // so a file with its keys in another order may give them in another order: compare the
    // unknown keys as a set (an unknown key may be given twice, so the one it follows is no
    // place to compare either). The value as the file had it may come back quoted or escaped: its
    // text must not change.
    const auto unknown = [](const Job& job) {
        std::vector<std::pair<QString, QString>> keys;
        for (const JobUnknownKey& k : job.unknownKeys)
            keys.emplace_back(k.key, jobValueOf(k.value));
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    if (unknown(a) != unknown(b))
        return QStringLiteral("the unknown keys");
    return {};
}

std::optional<Job> read(QByteArrayView bytes) {
    try {
        return readJobBytes(bytes, JobPath);
    } catch (const JobError& error) {
        FUZZ_CHECK(!error.message().isEmpty());
        // A message shows every character it quotes: no NUL cuts it short.
        FUZZ_CHECK(!error.message().contains(QChar(0)));
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16 * 1024)
        return 0;
    const std::optional<Job> job =
        read(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!job)
        return 0;
    QByteArray saved;
    try {
        saved = jobFileBytes(*job, JobPath);
    } catch (const JobError&) {
        return 0; // a value its option cannot take back is refused, never written half
    }
    const std::optional<Job> again = read(saved);
    FUZZ_CHECK(again.has_value());
    if (const QString what = difference(*job, *again); !what.isEmpty())
        fuzzFail(qPrintable(QStringLiteral("saved and read back, it changes ") + what));
    FUZZ_CHECK(jobFileBytes(*again, JobPath) == saved);
    return 0;
}
