#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installed program: "files" stages an install and checks its file list; "validate" runs
# the desktop validators on it (skipped when they are missing); "settings" starts the installed
# window and command line as a user would and checks where the settings are kept.
set -euo pipefail

mode=$1
build=$2
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

files() {
  local expected actual
  expected=$(
    cat <<'LIST'
usr/bin/Quelbrix
usr/bin/quelbrix-gen
usr/share/applications/org.example.Quelbrix.desktop
usr/share/doc/quelbrix/copyright
usr/share/icons/hicolor/256x256/apps/org.example.Quelbrix.png
usr/share/icons/hicolor/48x48/apps/org.example.Quelbrix.png
usr/share/icons/hicolor/scalable/apps/org.example.Quelbrix.svg
usr/share/man/man1/Quelbrix.1
usr/share/man/man1/quelbrix-gen.1
usr/share/metainfo/org.example.Quelbrix.metainfo.xml
usr/share/quelbrix/translations/Quelbrix.de
LIST
  )
  actual=$(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
  [ "$actual" = "$(LC_ALL=C sort <<<"$expected")" ] ||
    fail "installed files differ:"$'\n'"$(diff <(echo "$expected" | LC_ALL=C sort) <(echo "$actual"))"
  [ -x "$stage/usr/bin/Quelbrix" ] && [ -x "$stage/usr/bin/quelbrix-gen" ] || fail "not executable"
  for size in 48 256; do
    # Width and height, big-endian, from the PNG header.
    [ "$(od -An -tx1 -j16 -N8 "$stage/usr/share/icons/hicolor/${size}x$size/apps/org.example.Quelbrix.png" | tr -d ' \n')" = \
      "$(printf '%08x%08x' $size $size)" ] || fail "icon of $size px"
  done
  cmp -s "$stage/usr/share/quelbrix/translations/Quelbrix.de" "$(dirname "$0")/../../translations/Quelbrix.de" ||
    fail "German caption file"
}

validate() {
  local ran=0
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$stage/usr/share/applications/org.example.Quelbrix.desktop"
    ran=1
  fi
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$stage/usr/share/metainfo/org.example.Quelbrix.metainfo.xml" >/dev/null
    ran=1
  fi
  if command -v man >/dev/null; then
    for page in Quelbrix quelbrix-gen; do
      warnings=$(MANWIDTH=80 man --warnings -l "$stage/usr/share/man/man1/$page.1" 2>&1 >/dev/null)
      [ -z "$warnings" ] || fail "manual page $page: $warnings"
    done
  fi
  [ $ran = 1 ] || exit 77
}

# Starts the window, waits until it handles SIGTERM, and ends it with that signal as a
# session would; it saves its settings on the way out.
run_window() {
  local program=$1 pid mask
  shift
  QT_QPA_PLATFORM=offscreen HOME=$work/home XDG_CONFIG_HOME=$work/home/.config \
    XDG_RUNTIME_DIR=$work/run "$program" "$@" 2>"$work/window.err" &
  pid=$!
  # A loaded machine (or a sanitizer build) can take a while to get there.
  local ready=0
  for _ in $(seq 1 1200); do
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    (((0x${mask:-0} & 0x4000) != 0)) && ready=1 && break
    sleep 0.1
  done
  [ $ready = 1 ] || { kill -KILL "$pid"; fail "window never got ready: $(cat "$work/window.err")"; }
  kill -TERM "$pid"
  wait "$pid" || fail "window ended with $?: $(cat "$work/window.err")"
}

settings() {
  local config=$work/home/.config/Quelbrix out
  mkdir -p "$work/home" "$work/run"
  chmod 700 "$work/run"

  # First start: the defaults and the empty template go to the configuration folder.
  run_window "$stage/usr/bin/Quelbrix"
  [ -f "$config/Quelbrix.ini" ] && [ -f "$config/Quelbrix.tpl" ] || fail "nothing kept in $config"
  grep -q 'EditPrefixSuffix=\\@@\\' "$config/Quelbrix.ini" || fail "default options"
  [ "$(ls "$stage/usr/bin")" = $'Quelbrix\nquelbrix-gen' ] || fail "files beside the program"

  # Changed settings are read at the next start and written back.
  sed -i 's/EditPrefixSuffix=.*/EditPrefixSuffix=\\#\\\r/; s/CheckBoxTemplateComment=.*/CheckBoxTemplateComment=0\r/' \
    "$config/Quelbrix.ini"
  printf 'V(#ID#);' >"$config/Quelbrix.tpl"
  run_window "$stage/usr/bin/Quelbrix"
  grep -q 'EditPrefixSuffix=\\#\\' "$config/Quelbrix.ini" || fail "options not read back"
  [ "$(cat "$config/Quelbrix.tpl")" = 'V(#ID#);' ] || fail "template not read back"

  # A CSV file opened with the program is read from the file, as if chosen with "Select...".
  run_window "$stage/usr/bin/Quelbrix" "$work/home/records.csv"
  grep -q "EditFileName=\\\\$work/home/records.csv\\\\" "$config/Quelbrix.ini" &&
    grep -q 'RadioButtonFile=1' "$config/Quelbrix.ini" || fail "CSV file argument"

  # The command line reads the same files.
  out=$(printf 'ID\r\n1\r\n' | HOME=$work/home XDG_CONFIG_HOME=$work/home/.config \
    "$stage/usr/bin/quelbrix-gen")
  [ "$out" = $'V(1);\r' ] || fail "quelbrix-gen gave: $out"

  # A job runs with its own settings, its records found beside it, from any folder.
  mkdir -p "$work/jobs/data"
  printf 'ID;NAME\n1;x\n' >"$work/jobs/data/in.csv"
  printf 'quelbrix-job 1\nseparator = semicolon\ncomment = off\nrecords = data/in.csv\ntemplate:\nJ(@@ID@@,@@NAME@@);\n' \
    >"$work/jobs/t.quelbrix"
  out=$(cd / && HOME=$work/home XDG_CONFIG_HOME=$work/home/.config \
    "$stage/usr/bin/quelbrix-gen" --job "$work/jobs/t.quelbrix")
  [ "$out" = $'J(1,x);\r' ] || fail "quelbrix-gen --job gave: $out"

  # A copy in a folder the user may not write keeps its settings there too.
  if [ "$(id -u)" != 0 ]; then
    rm -rf "$config"
    mkdir "$work/readonly"
    cp "$stage/usr/bin/Quelbrix" "$work/readonly/"
    chmod 555 "$work/readonly"
    run_window "$work/readonly/Quelbrix"
    [ -f "$config/Quelbrix.ini" ] && [ -f "$config/Quelbrix.tpl" ] || fail "read-only folder"
  fi
}

"$mode"
