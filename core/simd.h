// SPDX-License-Identifier: MIT
#pragma once

/*
 * Whether the byte and UTF-16 scans use SSE2. Every scan has a plain version beside it that
 * gives the same answers; building with QUELBRIX_NO_SIMD (the CMake option of that name) takes
 * the plain ones everywhere, so that the tests can check them too.
 */
#if defined(__SSE2__) && !defined(QUELBRIX_NO_SIMD)
#define QUELBRIX_SSE2 1
#include <emmintrin.h>
#else
#define QUELBRIX_SSE2 0
#endif
