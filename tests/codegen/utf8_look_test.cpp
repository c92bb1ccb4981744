// SPDX-License-Identifier: MIT
// The byte path's one look at a record: whether it is UTF-8, and what its line breaks and
// letters send where, against a model on the decoded text.

#include "codegen/record_expander.h"
#include "core/text_file.h"

#include <gtest/gtest.h>

#include <random>

namespace {

Utf8Breaks modelBreaks(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x2029 || u == 0xFDD0 || u == 0xFDD1 || u == 0x0131 || u == 0x017F)
            return Utf8Breaks::Text;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        else if (text[i] == u'\r' || text[i] == u'\n')
            return Utf8Breaks::Lone;
    }
    return Utf8Breaks::CrLfOnly;
}

TEST(Utf8LookTest, TellsValidityAndBreaksAsTheDecodedTextHasThem) {
    // Pieces that make valid and broken sequences (the bounds of the second byte after E0, ED,
    // F0 and F4 too), line breaks and the letters that matter, around the 64-byte windows of
    // the scan.
    const QByteArray pieces[] = {"a",
                                 "\r\n",
                                 "\r",
                                 "\n",
                                 "\xC3\xA9",
                                 "\xC4\xB1",
                                 "\xC5\xBF",
                                 "\xE2\x80\xA9",
                                 "\xE2\x82\xAC",
                                 "\xEF\xB7\x90",
                                 "\xEF\xB7\x91",
                                 "\xF0\x9F\x98\x80",
                                 "\xC3",
                                 "\xED\xA0\x80",
                                 "\xC0\xAF",
                                 "\xFF",
                                 "\x80",
                                 "\xE2\x82",
                                 "\xE0\xA0\x80",
                                 "\xE0\x9F\xBF",
                                 "\xED\x9F\xBF",
                                 "\xF4\x8F\xBF\xBF",
                                 "\xF4\x90\x80\x80",
                                 "\xF0\x8F\xBF\xBF",
                                 "0123456789abcdef",
                                 "0123456789abcdef0123456789abcdef0123456789abcde"};
    std::mt19937 rng(29);
    for (int round = 0; round < 8000; ++round) {
        QByteArray bytes;
        const int count = int(rng() % (round % 2 ? 12 : 40));
        for (int k = 0; k < count; ++k)
            bytes += pieces[rng() % std::size(pieces)];
        const std::optional<Utf8Breaks> look = lookAtUtf8(bytes);
        ASSERT_EQ(look.has_value(), isValidUtf8(bytes.constData(), bytes.size()))
            << bytes.toHex().toStdString();
        if (look) {
            ASSERT_EQ(*look, modelBreaks(QString::fromUtf8(bytes))) << bytes.toHex().toStdString();
        }
    }
}

} // namespace
