#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzes each target for SECONDS (default 60) in a clang build of its own, starting from the
# checked-in corpus. New inputs go to build-fuzz/corpus/NAME; copy the ones worth keeping
# (small, a new path or a fault once fixed) into fuzz/corpus/NAME.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
command -v clang++ >/dev/null || { echo "fuzz.sh needs clang (apt-get install clang)" >&2; exit 1; }

CC=clang CXX=clang++ "$root/scripts/build.sh" build-fuzz -DQUELBRIX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
status=0
targets=$(grep -E '^[a-z0-9_]+$' "$root/fuzz/targets.txt")
for target in $targets; do
  work="$root/build-fuzz/corpus/$target"
  mkdir -p "$work" "$root/build-fuzz/findings/$target"
  echo "== $target: $seconds s"
  if ! ASAN_OPTIONS=detect_leaks=0 "$root/build-fuzz/fuzz/fuzz_$target" "$work" "$root/fuzz/corpus/$target" \
      -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=2048 \
      -artifact_prefix="$root/build-fuzz/findings/$target/" -print_final_stats=1 2>"$root/build-fuzz/$target.log"; then
    echo "   found a fault: see build-fuzz/$target.log and build-fuzz/findings/$target/"
    status=1
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$root/build-fuzz/$target.log" | sed 's/^/   /' || true
done
exit $status
