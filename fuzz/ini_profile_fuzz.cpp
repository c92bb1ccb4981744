// SPDX-License-Identifier: MIT
// The options file kept line by line: whatever the file holds, a written entry reads back,
// only its own line changes, and the written text reads back to the same lines.
#include "core/ini_profile.h"
#include "fuzz_input.h"
#include "memory_file.h"

#include <QByteArray>

namespace {

bool plainLine(const QString& line) {
    return !line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')) &&
           !line.contains(QChar(26));
}

/** A write replaces one line, inserts one, or adds a section of two lines at the end. */
bool onlyOneEntryChanged(const QStringList& old, const QStringList& now) {
    switch (now.size() - old.size()) {
    case 0: {
        qsizetype differ = 0;
        for (qsizetype i = 0; i < old.size(); ++i)
            differ += old[i] != now[i];
        return differ <= 1;
    }
    case 1:
        for (qsizetype at = 0; at < now.size(); ++at) {
            QStringList without = now;
            without.removeAt(at);
            if (without == old)
                return true;
        }
        return false;
    case 2:
        return now.mid(0, old.size()) == old;
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16 * 1024)
        return 0;
    MemoryFile file(data, size);
    IniProfile ini(file.path());
    FUZZ_CHECK(ini.readError().isEmpty());

    const char* const sections[] = {"Options_Edit", "options_EDIT", "Other", ""};
    const char* const keys[] = {"EditQuote", "EDITQUOTE", "X", ""};
    const char* const values[] = {"\\a b\\", "", "0x1F", "-3"};
    int step = 0;
    for (const char* section : sections) {
        for (const char* key : keys) {
            const QString s = QString::fromLatin1(section);
            const QString k = QString::fromLatin1(key);
            const QString v = QString::fromLatin1(values[step++ % 4]);
            const QStringList old = ini.lines();
            ini.writeString(s, k, v);
            FUZZ_CHECK(ini.readString(s, k, QStringLiteral("(none)")) == v);
            FUZZ_CHECK(onlyOneEntryChanged(old, ini.lines()));
        }
    }

    // What save() would write reads back to the same lines.
    bool plain = true;
    QByteArray text;
    for (const QString& line : ini.lines()) {
        plain = plain && plainLine(line);
        text += line.toUtf8() + "\r\n";
    }
    if (plain && !text.startsWith("\xEF\xBB\xBF")) {
        MemoryFile again(reinterpret_cast<const std::uint8_t*>(text.constData()),
                         std::size_t(text.size()));
        FUZZ_CHECK(IniProfile(again.path()).lines() == ini.lines());
    }
    return 0;
}
