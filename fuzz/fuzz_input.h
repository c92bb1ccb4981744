// SPDX-License-Identifier: MIT
#pragma once
// Helpers the fuzz targets share: the input as lines of text, and a hard stop on a mismatch.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

/** The input bytes as text (invalid UTF-8 becomes replacement characters). */
inline QString fuzzText(const std::uint8_t* data, std::size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

/** Stops the run so the fuzzer keeps the input; the replay test fails the same way. */
[[noreturn]] inline void fuzzFail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond))                                                                               \
            fuzzFail(#cond);                                                                       \
    } while (0)
