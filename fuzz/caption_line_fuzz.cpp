// SPDX-License-Identifier: MIT
// Caption files as the window reads them: lines from the text-file layer, split at two TABs.
#include "core/app_error.h"
#include "core/caption_line.h"
#include "core/text_file.h"
#include "fuzz_input.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * 1024)
        return 0;
    MemoryFile file(data, size);
    try {
        TextFileReader reader(file.path());
        reader.setMaxLineBytes(4096);
        while (!reader.atEnd()) {
            const QString line = reader.readLine();
            const CaptionLine split = splitCaptionLine(line);
            FUZZ_CHECK(split.ok == (line.count(QLatin1Char('\t')) >= 2));
            if (!split.ok)
                continue;
            FUZZ_CHECK(!split.name.contains(QLatin1Char('\t')));
            FUZZ_CHECK(!split.className.contains(QLatin1Char('\t')));
            FUZZ_CHECK(split.name + QLatin1Char('\t') + split.className + QLatin1Char('\t') +
                           split.caption ==
                       line);
            // Names match in any case of A to Z, and in nothing looser.
            QString folded = split.name;
            for (QChar& c : folded)
                if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                    c = QChar(c.unicode() + 32);
            FUZZ_CHECK(sameComponentName(split.name, folded));
            FUZZ_CHECK(sameComponentName(split.name, split.className) ==
                       (split.name.size() == split.className.size() &&
                        sameComponentName(split.className, split.name)));
        }
    } catch (const FileError&) {
        // A line past the limit: reading stops with a message, which is all that is asked.
    }
    return 0;
}
