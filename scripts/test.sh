#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Quelbrix and runs every test: once in a normal build and
# once built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

"$root/scripts/build.sh" build
(cd "$root/build" && ctest --output-on-failure)

"$root/scripts/build.sh" build-asan -DQUELBRIX_SANITIZE=ON -DQUELBRIX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd "$root/build-asan" && ctest --output-on-failure)
