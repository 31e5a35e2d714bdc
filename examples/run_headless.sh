#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# run_headless.sh BUILD_DIR: runs the examples built in BUILD_DIR without a
# display, in a scratch directory, and checks that each wrote its file and
# that walker's input script ended the game with status 0.
set -euo pipefail
bin=$(cd "$1" && pwd)
script="$(cd "$(dirname "$0")" && pwd)/walker.script"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$bin/sprite_to_pcx"
test -s sprite.pcx
"$bin/lit_tiles"
test -s lit_tiles.bmp
status=0
MORVIT_VIDEO=headless MORVIT_SCRIPT="$script" "$bin/walker" || status=$?
if [ "$status" -ne 0 ]; then
  echo "walker ended with status $status" >&2
  exit 1
fi
test -s walker.png
echo "examples: sprite.pcx, lit_tiles.bmp and walker.png written"
