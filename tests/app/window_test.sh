#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# morvit in a real window under Xvfb, presenting the way MORVIT_RENDERER
# names: keys reach it, PrintScreen writes a shot, full screen on and off
# leaves the picture in place, a resized window shows it scaled and
# letterboxed, and Escape, closing the window and destroying it from
# outside end it with status 0; and demo.sh's hint names every key.
# Arguments: morvit binary, work directory, fixture helper (absent when it
# could not be built). Exits with 77 (skipped) when something it needs is
# missing.
set -euo pipefail
morvit=$1 work=$2 helper=${3:-}

# The hint demo.sh prints before it opens the window names every key and chord.
hint=$(sed -n '/echo "morvit:/,/exec /p' "$(dirname "$0")/../../demo.sh")
for key in Up/Down Left/Right comma 'full stop' 'Page Up/Down' 'H hot' 'B marks' mouse PrintScreen Ctrl+F5 \
  Alt+Enter Ctrl+F10 Escape; do
  grep -qF "$key" <<<"$hint" || { echo "window test: demo.sh's hint does not name $key" >&2; exit 1; }
done

skip() { echo "SKIP: $*"; exit 77; }
[ -n "$helper" ] || skip "the fixture helper was not built (no X11 development files)"
for tool in Xvfb xdotool; do
  command -v "$tool" > /dev/null || skip "$tool is not installed"
done

. "$(dirname "$0")/../host/window_start.sh"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
fail() { echo "window test: $*" >&2; exit 1; }
trap window_cleanup EXIT
xvfb_start 1280x1024x24
"$helper" make "$work"
unset MORVIT_VIDEO MORVIT_SCRIPT
export MORVIT_SHOTS="$work" MORVIT_SCALE=1 MORVIT_COUNT_PRESENTS=1

start() {  # starts morvit and sets window_pid and wid; its output in out-NAME.txt and err-NAME.txt
  window_start morvit "$work/out-$1.txt" "$work/err-$1.txt" "$morvit" test.pal grid.spr
}

wait_for() {  # file
  for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.1; done
  fail "$1 was not written"
}

finish() {  # waits for morvit and checks its status
  window_finish "$1"
  [ "$window_status" -eq 0 ] || fail "exit status $window_status after $1: $(cat "$work"/err-*.txt)"
}

expect_colours() {  # shot, colour present, colour absent
  [ "$("$helper" count "$1" "$2")" -gt 0 ] || fail "$1 lacks colour $2"
  [ "$("$helper" count "$1" "$3")" -eq 0 ] || fail "$1 shows colour $3"
}

# Keys: PrintScreen, Down (next frame), PrintScreen, Escape.
start keys
xdotool key Print
wait_for "$work/morvit-0001.png"
"$helper" shows "$wid" "$work/morvit-0001.png" || fail "the window does not show the picture"
xdotool key Down
sleep 0.3
xdotool key Print
wait_for "$work/morvit-0002.png"
xdotool key Escape
finish Escape
window_check_way morvit "$work/err-keys.txt" "${MORVIT_RENDERER:-}"
expect_colours "$work/morvit-0001.png" 100 110
expect_colours "$work/morvit-0002.png" 110 100

# Full screen on and off (there is no window manager): the window shows the
# picture as before, neither shifted nor cut off.
start fullscreen
xdotool key alt+Return
sleep 0.5
xdotool key alt+Return
sleep 0.5
xdotool key Print
wait_for "$work/morvit-0003.png"
"$helper" shows "$wid" "$work/morvit-0003.png" || fail "after Alt+Enter twice the window does not show the picture"
xdotool key Escape
finish "Alt+Enter twice"

# A resized window (moved to the corner of the screen, to be read whole)
# shows the picture at the largest whole scale that fits, centred, black
# around it; one smaller than the picture shows its middle.
start resized
xdotool windowmove --sync "$wid" 0 0
xdotool key Print
wait_for "$work/morvit-0004.png"
for placed in "1280 1024 0 32 2" "1280 1000 0 20 2" "600 400 -20 -40 1"; do
  read -r width height x y scale <<<"$placed"
  xdotool windowsize --sync "$wid" "$width" "$height"
  sleep 0.5
  "$helper" shows "$wid" "$work/morvit-0004.png" "$x" "$y" "$scale" ||
    fail "a $width x $height window does not show the picture at ($x, $y), scale $scale"
done
xdotool key Escape
finish "resizing the window"

# Closing the window.
start close
"$helper" close "$wid"
finish "closing the window"

# A window destroyed from outside ends the viewer as closing it does.
start destroyed
xdotool windowclose "$wid"
finish "destroying the window"
echo "window test passed"
