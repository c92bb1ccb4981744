#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, checks the format of the sources, builds Quelbrix and runs every
# test, several at a time: once in a normal build and once built with AddressSanitizer and
# UndefinedBehaviorSanitizer; then the core and command-line tests once more with the plain scans
# in place of the SSE2 ones, and once built with ThreadSanitizer for the worker threads.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
jobs="$(nproc)"

# Every source file as .clang-format has it.
(cd "$root" && git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror)

# The builds here take warnings as errors: the code has none, and a new one should not slip in.
"$root/scripts/build.sh" build -DQUELBRIX_WERROR=ON
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

"$root/scripts/build.sh" build-asan -DQUELBRIX_WERROR=ON -DQUELBRIX_SANITIZE=ON -DQUELBRIX_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug
(cd "$root/build-asan" && ctest --output-on-failure -j "$jobs")

# The plain scans in place of the SSE2 ones, for the layers that use them and the command line.
cmake -S "$root" -B "$root/build-scalar" -G Ninja -DQUELBRIX_WERROR=ON -DQUELBRIX_NO_SIMD=ON \
  -DQUELBRIX_BENCH=OFF >/dev/null
cmake --build "$root/build-scalar" --target core_tests cli_tests quelbrix-gen
(cd "$root/build-scalar" && ./tests/core_tests && ./tests/cli_tests)

# The worker threads under ThreadSanitizer: the core tests run their records through workers, and
# the command-line tests run the program itself (also instrumented) on inputs big enough for them.
# Forking the program from the multi-threaded test process is fine: the child execs at once.
# tests/tsan.supp says why each report it drops is none of the program's.
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DQUELBRIX_WERROR=ON -DQUELBRIX_TSAN=ON \
  -DQUELBRIX_BENCH=OFF >/dev/null
cmake --build "$root/build-tsan" --target core_tests cli_tests quelbrix-gen
export TSAN_OPTIONS="die_after_fork=0 halt_on_error=1 suppressions=$root/tests/tsan.supp"
(cd "$root/build-tsan" && ./tests/core_tests && ./tests/cli_tests)
