#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# keyprobe in a real SDL2 window on a virtual X server, presenting the way
# MORVIT_RENDERER names: X key presses sent with xdotool arrive as set-1
# bytes (a letter, a grey arrow with its 0xE0 prefix, Pause with its six
# bytes); the host's chords (PrintScreen, Ctrl+F5, Ctrl+F10, Alt+Enter) are
# not passed on; PrintScreen and Ctrl+F5 save a shot each; pointer motion
# (in the picture's pixels) and clicks reach the mouse driver, and once
# Ctrl+F10 has let go of the pointer its place in the window is the
# driver's position; Escape ends with status 0. The window is titled with
# the command line and scaled to fit; a scale too large for the desktop, a
# MORVIT_FULLSCREEN other than 0 or 1 and a MORVIT_RENDERER other than
# software or accelerated are warned of; SIGINT, SIGTERM,
# SIGHUP and the window destroyed from outside end the program as closing
# the window does; without a display it ends with status 1 and names
# MORVIT_VIDEO=headless.
set -u
probe=$1
for tool in Xvfb xdotool; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
. "$(dirname "$0")/window_start.sh"
cleanup() {
  window_cleanup
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/out "$work"/err; do [ -f "$f" ] && { echo "${f##*/}:"; sed 's/^/  /' "$f"; } >&2; done
  exit 1
}
unset MORVIT_VIDEO MORVIT_SCRIPT MORVIT_SCALE MORVIT_FULLSCREEN
export SDL_VIDEODRIVER=x11 MORVIT_SHOTS="$work" MORVIT_COUNT_PRESENTS=1
renderer=${MORVIT_RENDERER:-}
# The desktop libraries under SDL (X11, D-Bus, the GL driver) keep blocks
# until exit; under the sanitizers only memory errors fail this test.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# Without a display: status 1 and a message naming the headless host.
DISPLAY= timeout 20 "$probe" > "$work/out" 2> "$work/err"
status=$?
[ "$status" -eq 1 ] || fail "no display: status $status, expected 1"
grep -q 'MORVIT_VIDEO=headless' "$work/err" || fail "no display: message does not name MORVIT_VIDEO=headless"

xvfb_start 1280x1024x24

start_probe() {  # sets window_pid and wid
  window_start '^keyprobe one two$' "$work/out" "$work/err" "$probe" one two
}

finish_probe() {  # sets status
  window_finish "$1"
  status=$window_status
}

start_probe
geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: *//p')
[ "$geometry" = "1280x960" ] || fail "window is $geometry, expected 1280x960 (scale 2)"
# The held pointer's motion at scale 2 is half as many of the picture's
# pixels, the odd one kept for the next motion: from the driver's (320, 240).
xdotool mousemove_relative -- 10 6 click 1
sleep 0.2
xdotool mousemove_relative -- 1 1
sleep 0.2
xdotool mousemove_relative -- 1 1
sleep 0.2
xdotool key --delay 40 a Up Pause Print ctrl+F5 ctrl+F10
# Once Ctrl+F10 has let go of the pointer, its place in the window (scale 2)
# is the driver's position, and its clicks count there.
xdotool mousemove --window "$wid" 200 100 click 1
sleep 0.2
xdotool mousemove --window "$wid" 1001 601
sleep 0.2
xdotool key --delay 40 ctrl+F10 alt+Return alt+Return Escape
finish_probe "Escape"
[ "$status" -eq 0 ] || fail "Escape: status $status, expected 0"
printf 'scan 0x%s\n' 1e 9e e0 48 e0 c8 e1 1d 45 e1 9d c5 1d 9d 1d 9d 1d 9d 38 b8 38 b8 01 > "$work/expected"
grep '^scan' "$work/out" | head -n 23 | diff -u "$work/expected" - || fail "scan codes differ"
# The held pointer's events come before the first key's (letting go of the
# pointer would put the driver at the same place).
printf 'mouse events %s\n' '0x01 buttons 0 x 325 y 243' '0x02 buttons 1 x 325 y 243' '0x04 buttons 0 x 325 y 243' \
  '0x01 buttons 0 x 326 y 244' > "$work/expected"
echo 'scan 0x1e' >> "$work/expected"
grep -E '^(mouse|scan)' "$work/out" | head -n 5 | diff -u "$work/expected" - || fail "held pointer: mouse events differ"
window_check_way keyprobe "$work/err" "$renderer"
for event in '0x01 buttons 0 x 100 y 50' '0x02 buttons 1 x 100 y 50' '0x01 buttons 0 x 500 y 300'; do
  grep -qx "mouse events $event" "$work/out" || fail "pointer let go of: no mouse event $event"
done
for shot in 0001 0002; do
  [ -f "$work/keyprobe-$shot.png" ] || fail "no shot keyprobe-$shot.png (PrintScreen, then Ctrl+F5)"
  grep -qx "keyprobe: shot saved as $work/keyprobe-$shot.png" "$work/err" || fail "shot $shot not reported"
done
# The PNG header: 640 x 480, bit depth 8, colour type 3 (indexed).
header=$(od -An -tu1 -j16 -N10 "$work/keyprobe-0001.png" | tr -s ' ' | sed 's/^ //')
[ "$header" = "0 0 2 128 0 0 1 224 8 3" ] || fail "shot header is '$header', expected 640x480 8-bit indexed"

# Settings: a scale larger than the desktop (1280 x 1024) is brought down to
# the largest that fits, MORVIT_FULLSCREEN takes 0 or 1, MORVIT_RENDERER
# software or accelerated (otherwise the host chooses), and each says so
# when it does not take the value given.
MORVIT_SCALE=3 MORVIT_FULLSCREEN=yes MORVIT_RENDERER=fast start_probe
geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: *//p')
kill -TERM "$window_pid"
finish_probe "SIGTERM"
[ "$geometry" = "1280x960" ] || fail "MORVIT_SCALE=3: window is $geometry, expected 1280x960 (scale 2)"
grep -qx 'keyprobe: MORVIT_SCALE=3 does not fit the desktop; using 2' "$work/err" || fail "MORVIT_SCALE=3: no warning"
grep -qx 'keyprobe: ignoring MORVIT_FULLSCREEN=yes (0 or 1)' "$work/err" || fail "MORVIT_FULLSCREEN=yes: no warning"
grep -qx 'keyprobe: ignoring MORVIT_RENDERER=fast (software or accelerated)' "$work/err" ||
  fail "MORVIT_RENDERER=fast: no warning"
window_check_way keyprobe "$work/err" ""
MORVIT_FULLSCREEN=0 start_probe
kill -TERM "$window_pid"
finish_probe "SIGTERM"
! grep -q MORVIT_FULLSCREEN "$work/err" || fail "MORVIT_FULLSCREEN=0: warned"

# Closing (SIGINT, SIGTERM and SIGHUP arrive as the same quit request) runs
# the quit hook: status 0.
for signal in INT TERM HUP; do
  start_probe
  kill -"$signal" "$window_pid"
  finish_probe "SIG$signal"
  [ "$status" -eq 0 ] || fail "SIG$signal: status $status, expected 0"
done
# So does a window destroyed from outside.
start_probe
xdotool windowclose "$wid"
finish_probe "window destroyed from outside"
[ "$status" -eq 0 ] || fail "window destroyed from outside: status $status, expected 0"
echo "keyprobe window: ok"
