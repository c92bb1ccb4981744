// SPDX-License-Identifier: MIT
// A job file read and saved again keeps what it read: the saved bytes read back to the same
// settings, template, files and unknown keys, and saved once more give the same bytes.
#include "fuzz_input.h"
#include "options/job_file.h"
#include "options/job_values.h"
#include "options/option_table.h"

namespace {

const QString JobPath = QStringLiteral("/jobs/j.quelbrix");

bool sameContent(const Job& a, const Job& b) {
    if (a.hasTemplate != b.hasTemplate || a.templateText != b.templateText ||
        a.records != b.records || a.output != b.output || a.sheet != b.sheet ||
        a.unknownKeys.size() != b.unknownKeys.size())
        return false;
    for (const OptionRow& row : optionTable())
        if (row.valueText(a.settings) != row.valueText(b.settings))
            return false;
    for (std::size_t i = 0; i < a.unknownKeys.size(); ++i) {
        const JobUnknownKey& x = a.unknownKeys[i];
        const JobUnknownKey& y = b.unknownKeys[i];
        // The value as the file had it may come back quoted or escaped: its text must not change.
        if (x.key != y.key || x.after != y.after || jobValueOf(x.value) != jobValueOf(y.value))
            return false;
    }
    return true;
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
    FUZZ_CHECK(sameContent(*job, *again));
    FUZZ_CHECK(jobFileBytes(*again, JobPath) == saved);
    return 0;
}
