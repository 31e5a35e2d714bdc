#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# The idle viewer's CPU share: the viewer shows the demo files in a window
# under Xvfb, untouched, and its user + system time over 10 s (from
# /proc/PID/stat) is printed as a percentage of one core.
#   bench/peers/idle_cpu.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: idle_cpu.sh BUILD_DIR}
data="$build/data"
seconds=10
display=":$((90 + RANDOM % 100))"

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
viewer=
cleanup() {
  [ -n "$viewer" ] && kill "$viewer" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
sleep 1

DISPLAY="$display" MORVIT_DATA_DIR="$data" "$build/app/morvit" "$data/demo.pal" "$data/demo.spr" >/dev/null 2>&1 &
viewer=$!
sleep 2  # start-up is not idling

# Fields 14 and 15 of /proc/PID/stat (after the name in parentheses): user and system ticks.
cpu_ticks() { sed 's/.*) //' "/proc/$viewer/stat" | awk '{ print $12 + $13 }'; }
before=$(cpu_ticks)
sleep "$seconds"
after=$(cpu_ticks)
awk -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" -v s="$seconds" 'BEGIN { printf "%.2f\n", 100 * t / hz / s }'
