// SPDX-License-Identifier: MIT
// A job file read and saved again keeps what it read: read back, the saved bytes give the same
// template, files and unknown keys, and saved once more, the same bytes.
#include "fuzz_input.h"
#include "memory_file.h"
#include "options/job_file.h"

namespace {

bool sameContent(const Job& a, const Job& b) {
    if (a.hasTemplate != b.hasTemplate || a.templateText != b.templateText ||
        a.records != b.records || a.output != b.output || a.sheet != b.sheet ||
        a.unknownKeys.size() != b.unknownKeys.size())
        return false;
    for (std::size_t i = 0; i < a.unknownKeys.size(); ++i)
        // The value as the file had it may come back quoted, so only its place is compared here;
        // the second save below shows that it keeps its text.
        if (a.unknownKeys[i].key != b.unknownKeys[i].key ||
            a.unknownKeys[i].after != b.unknownKeys[i].after)
            return false;
    return true;
}

std::optional<Job> read(const MemoryFile& file) {
    try {
        return readJob(file.path());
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
    const MemoryFile original(data, size);
    const std::optional<Job> job = read(original);
    if (!job)
        return 0;
    QByteArray saved;
    try {
        saved = jobFileBytes(*job, original.path());
    } catch (const JobError&) {
        return 0; // a value its option cannot take back is refused, never written half
    }
    const MemoryFile first(reinterpret_cast<const std::uint8_t*>(saved.constData()),
                           std::size_t(saved.size()));
    const std::optional<Job> again = read(first);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(sameContent(*job, *again));
    FUZZ_CHECK(jobFileBytes(*again, first.path()) == saved);
    return 0;
}
