#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Quelbrix and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build -DQUELBRIX_TESTS=OFF -DQUELBRIX_BENCH=OFF
exec "$root/build/Quelbrix" "$@"
