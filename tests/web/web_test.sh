#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# The browser test: builds the page (web.sh --build), takes the headless
# host's shots of steps.txt and runs web_test.js, which serves the page on a
# free port of 127.0.0.1, in headless Chromium through puppeteer-core. Exits
# 77 (skipped) naming what is missing when it cannot run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

skip() { echo "web test skipped: $*" >&2; exit 77; }
missing=()
command -v emcc >/dev/null || missing+=(emscripten)
[ -x /usr/bin/chromium ] || missing+=(chromium)
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] || skip "missing ${missing[*]} (bash test.sh installs them as root)"
(cd "$here" && npm ci --no-audit --no-fund --loglevel=error) || skip "npm ci could not install puppeteer-core"

bash "$root/web.sh" --build
# The native tools whose output the page's conversions must equal.
cmake --build "$root/build-web/native" --target morvit-palette morvit-sprite
site="$root/build-web/page/web/site"
size=$(( $(stat -c %s "$site/morvit.wasm") + $(stat -c %s "$site/morvit.js") ))
echo "page: morvit.wasm + morvit.js = $size bytes, data $(stat -c %s "$site/morvit.data") bytes"
[ "$size" -lt 1572864 ] || { echo "web test: the page's .wasm and .js exceed 1.5 MB" >&2; exit 1; }

work="$root/build-web/test"
rm -rf "$work"
mkdir -p "$work"
data="$root/build-web/native/data"
cp "$data/demo.pal" "$data/demo.spr" "$work/"
cp "$data/demo.pal" "$work/robot.pal"
cp "$data/demo.spr" "$work/robot.spr"
head -c 100 "$data/demo.spr" >"$work/damaged.spr"
# The demo palette in every format morvit-palette exports, each with what
# morvit-palette build makes of it (convert/NAME.expected), and a palette it
# refuses with the tool's message (convert/bad.gpl.expected).
palette_tool="$root/build-web/native/tools/programs/morvit-palette/morvit-palette"
mkdir -p "$work/convert"
(cd "$work/convert"
  for name in demo.gpl demo-jasc.pal demo.act demo.hex demo.txt demo.png; do
    format=$(case $name in *-jasc.pal) echo jasc ;; *) echo "${name##*.}" | sed 's/txt/paintnet/' ;; esac)
    "$palette_tool" export --format "$format" "$data/demo.pal" "$name"
    "$palette_tool" build "$name.expected" "$name"
  done
  printf 'GIMP Palette\n300 0 0\n' >bad.gpl
  ! "$palette_tool" build bad.pal bad.gpl 2>bad.gpl.expected)
# The demo sprite as morvit-sprite exports it: frame PNGs with our
# description, and sheets with ours, Aseprite's and TexturePacker's sheet data,
# and its rotation 1 as a GIF at 8 frames a second (the page's rate); an
# Aseprite file; bad/, a description morvit-sprite build refuses. Beside each
# folder, what the tool makes of it (FOLDER.spr.expected) or its message.
sprite_tool="$root/build-web/native/tools/programs/morvit-sprite/morvit-sprite"
(cd "$work/convert"
  "$sprite_tool" export "$data/demo.spr" "$data/demo.pal" frames
  "$sprite_tool" export --sheet "$data/demo.spr" "$data/demo.pal" sheet
  "$sprite_tool" export --sheet --format aseprite "$data/demo.spr" "$data/demo.pal" aseprite-sheet
  "$sprite_tool" export --gif demo-r1.gif --rotation 1 --fps 8 "$data/demo.spr" "$data/demo.pal" gif
  mkdir bad aseprite && printf '{' >bad/bad.json
  # An Aseprite file from the tools tests' writer, built into a helper here.
  g++ -std=c++20 -O1 -I"$root" "$here/make_aseprite.cpp" "$root/tests/tools/aseprite_writer.cpp" \
    "$root/build-web/native/host/png/libmorvit_host_png.a" -lz -o make_aseprite
  ./make_aseprite aseprite/stripes.aseprite
  # TexturePacker's json-array schema: the Aseprite sheet's frames as an
  # array, without tags, slices or durations.
  mkdir texturepacker-sheet && cp aseprite-sheet/sheet.png texturepacker-sheet/
  node -e 'const fs = require("fs"), [from, to] = process.argv.slice(1), sheet = JSON.parse(fs.readFileSync(from));
    const frames = Object.entries(sheet.frames).map(([filename, { frame, rotated, trimmed, spriteSourceSize, sourceSize }]) =>
      ({ filename, frame, rotated, trimmed, spriteSourceSize, sourceSize }));
    const { image, format, size, scale } = sheet.meta;
    fs.writeFileSync(to, JSON.stringify({ frames, meta: { app: "texture packer", image, format, size, scale } }));' \
    aseprite-sheet/sheet.json texturepacker-sheet/sheet.json
  for folder in frames sheet aseprite-sheet texturepacker-sheet aseprite bad; do
    source=$(cd "$folder" && ls | grep -E '\.(json|aseprite)$')
    (cd "$folder" && "$sprite_tool" build --quiet --palette "$data/demo.pal" "../$folder.spr.expected" "$source" \
      2>"../$folder.messages" || true)
  done
  # The headless host's first view of the sprites that are not the demo's.
  cp "$data/demo.pal" .
  for folder in aseprite texturepacker-sheet; do
    printf 'shot ../web-%s.png\nkey esc\n' "$folder" >"$folder.steps"
    MORVIT_VIDEO=headless MORVIT_DATA_DIR="$data" MORVIT_SCRIPT="$folder.steps" \
      "$root/build-web/native/app/morvit" demo.pal "$folder.spr.expected"
  done)
(cd "$work" && MORVIT_VIDEO=headless MORVIT_DATA_DIR="$data" MORVIT_SCRIPT="$here/steps.txt" \
  "$root/build-web/native/app/morvit" demo.pal demo.spr)

node "$here/web_test.js" "$site" "$work"
