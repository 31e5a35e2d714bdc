#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# morvit on the demo files with no display at all (neither DISPLAY nor
# WAYLAND_DISPLAY, no driver chosen in SDL_VIDEODRIVER) does not run unseen:
# it ends with the window host's "cannot open a window" message and status 1.
# The timeout only keeps a broken build from hanging the test run.
# Arguments: morvit binary, data directory, work directory.
set -uo pipefail
morvit=$1 data=$2 work=$3
mkdir -p "$work"
cd "$work"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u MORVIT_VIDEO -u MORVIT_SCRIPT \
  timeout 60 "$morvit" "$data/demo.pal" "$data/demo.spr" >out.txt 2>err.txt
status=$?
cat err.txt
if [ "$status" -ne 1 ]; then
  echo "no display test: status $status, expected 1" >&2
  exit 1
fi
grep -q "^morvit: cannot open a window (.*); set MORVIT_VIDEO=headless to run without a display$" err.txt
