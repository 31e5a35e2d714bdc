#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# The viewer window's CPU while its picture changes: the viewer shows the
# demo files at scale 2 under Xvfb and the pointer moves back and forth over
# it for 20 s (xdotool): the sprite follows the mouse, so each frame shows
# a new picture. Its user + system time over those seconds (from /proc/PID/stat) is
# printed per presented picture and per second. The window host counts its
# presents (MORVIT_COUNT_PRESENTS=1) and names its way of presenting at exit;
# the count includes the few pictures of start-up (3 for the demo).
#   bench/peers/window_cpu.sh BUILD_DIR [software|accelerated]
# The second argument is MORVIT_RENDERER (none: the host's own choice).
# Prints one line, tab-separated: ms of CPU a picture, % of a core,
# pictures a second, and the way of presenting.
set -euo pipefail
build=${1:?usage: window_cpu.sh BUILD_DIR [software|accelerated]}
renderer=${2:-}
data="$build/data"
seconds=20
display=":$((90 + RANDOM % 100))"
work=$(mktemp -d)

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
viewer=
mover=
cleanup() {
  [ -n "$mover" ] && kill "$mover" 2>/dev/null || true
  [ -n "$viewer" ] && kill "$viewer" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY="$display"
sleep 1

MORVIT_RENDERER="$renderer" MORVIT_SCALE=2 MORVIT_COUNT_PRESENTS=1 MORVIT_DATA_DIR="$data" \
  "$build/app/morvit" "$data/demo.pal" "$data/demo.spr" >/dev/null 2>"$work/err" &
viewer=$!
wid=
for _ in $(seq 100); do
  wid=$(xdotool search --onlyvisible --name morvit 2>/dev/null | head -n 1) || true
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { echo "window_cpu.sh: the viewer's window did not open: $(cat "$work/err")" >&2; exit 1; }
xdotool windowfocus --sync "$wid"
sleep 1  # start-up is not counted

# One xdotool process moving the pointer 20 steps one way and 20 back, a
# step every 8 ms, for longer than the span measured. (Steps there and back
# within one frame would cancel out, and the viewer draw nothing new.)
sweep=()
for _ in $(seq 20); do sweep+=(mousemove_relative 5 3 sleep 0.008); done
for _ in $(seq 20); do sweep+=(mousemove_relative -- -5 -3 sleep 0.008); done
moves=()
for _ in $(seq $((seconds * 4))); do moves+=("${sweep[@]}"); done
xdotool "${moves[@]}" &
mover=$!

# Fields 14 and 15 of /proc/PID/stat (after the name in parentheses): user and system ticks.
cpu_ticks() { sed 's/.*) //' "/proc/$viewer/stat" | awk '{ print $12 + $13 }'; }
before=$(cpu_ticks)
sleep "$seconds"
after=$(cpu_ticks)
kill "$mover"
wait "$mover" 2>/dev/null || true
mover=
kill -TERM "$viewer"
wait "$viewer" || true
viewer=

# "morvit: N pictures presented through WAY"
report=$(sed -n 's/^morvit: \([0-9]*\) pictures presented through \(.*\)$/\1\t\2/p' "$work/err")
[ -n "$report" ] || { echo "window_cpu.sh: the viewer did not count its pictures: $(cat "$work/err")" >&2; exit 1; }
IFS=$'\t' read -r pictures way <<<"$report"
awk -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" -v s="$seconds" -v n="$pictures" -v way="$way" \
  'BEGIN { cpu = t / hz; printf "%.2f\t%.1f\t%.1f\t%s\n", 1000 * cpu / n, 100 * cpu / s, n / s, way }'
