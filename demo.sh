#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# Builds morvit into build/ and shows the bundled demo sprite: in a window
# when a display is available, otherwise headless with a short scripted tour
# whose screenshots are saved and listed.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

. tools/dev/ensure-packages.sh
ensure_packages demo cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev libstb-dev zlib1g-dev libgif-dev nlohmann-json3-dev

cmake -S . -B build -G Ninja -DMORVIT_TESTS=OFF -DMORVIT_BENCH=OFF >/dev/null
cmake --build build

data="$root/build/data"
for f in demo.pal demo.spr font.fgf; do
  [ -f "$data/$f" ] || { echo "demo: $data/$f was not built" >&2; exit 1; }
done
export MORVIT_DATA_DIR="$data"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${MORVIT_VIDEO:-}" != headless ]; then
  echo "morvit: Up/Down step frames (comma/full stop skip frame 0), Left/Right"
  echo "        rotations, Page Up/Down colour banks, H hot spots, B marks, the"
  echo "        mouse moves the sprite; PrintScreen or Ctrl+F5 saves a shot,"
  echo "        Alt+Enter full screen, Ctrl+F10 lets go of the mouse; Escape ends."
  exec "$root/build/app/morvit" "$data/demo.pal" "$data/demo.spr"
fi

shots="$root/build/demo-shots"
rm -rf "$shots"
mkdir -p "$shots"
cd "$shots"
echo "No display found: running the demo headless with tools/datagen/demo-tour.txt."
MORVIT_VIDEO=headless MORVIT_SCRIPT="$root/tools/datagen/demo-tour.txt" \
  "$root/build/app/morvit" "$data/demo.pal" "$data/demo.spr"
echo "Screenshots:"
for f in "$shots"/*.png; do echo "  $f"; done
