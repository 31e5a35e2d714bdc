#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# keyprobe on the headless host: scripted keys arrive at its interrupt 9
# handler as set-1 bytes and mouse moves at its driver callback; Escape ends
# it with status 0, a script that runs out ends it with status 3.
set -u
probe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; for f in "$work"/out "$work"/err; do [ -f "$f" ] && sed 's/^/  /' "$f" >&2; done; exit 1; }
export MORVIT_VIDEO=headless

run() {  # script text; sets status
  printf '%b' "$1" > "$work/script"
  MORVIT_SCRIPT="$work/script" timeout 30 "$probe" > "$work/out" 2> "$work/err"
  status=$?
}

run 'frames 3\nkey a\nframes 2\nkey up\nkey pause\nmouse 10 20\nkey esc\n'
[ "$status" -eq 0 ] || fail "Escape: status $status, expected 0"
printf 'scan 0x%s\n' 1e 9e e0 48 e0 c8 e1 1d 45 e1 9d c5 01 > "$work/expected"
grep '^scan' "$work/out" | head -n 13 | diff -u "$work/expected" - || fail "scan codes differ"
grep -qx 'mouse events 0x01 buttons 0 x 10 y 20' "$work/out" || fail "mouse move not reported"

run 'key a\n'
[ "$status" -eq 3 ] || fail "script end: status $status, expected 3"
[ "$(tail -n 1 "$work/err")" = "keyprobe: input script ended" ] || fail "script end message"

run 'key a\nkey nokey\n'
[ "$status" -eq 2 ] || fail "bad script: status $status, expected 2"
[ "$(cat "$work/err")" = 'keyprobe: script line 2: unknown key "nokey"' ] || fail "bad script message"
[ ! -s "$work/out" ] || fail "bad script: the program ran"
echo "keyprobe headless: ok"
