#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes a screenshot of the real program under Xvfb: scripts/screenshot.sh OUT.png [seconds]
# The program runs from a copy in a temporary folder, so no options file lands in the build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "$1")"
wait="${2:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root/build/Quelbrix" "$work/"
xvfb-run -a -s "-screen 0 1024x640x24" bash -c "
  '$work/Quelbrix' & pid=\$!
  sleep $wait
  import -window root '$work/screen.png'
  kill \$pid; wait \$pid 2>/dev/null || true"
convert "$work/screen.png" -trim +repage "$out"
