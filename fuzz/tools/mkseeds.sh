#!/bin/sh
# SPDX-License-Identifier: Zlib
# Writes the seeds of the sprite description harnesses (corpus/<harness>/
# beside this script) with morvit-sprite itself, from a 2 x 2 sprite cut
# from the demo sprite: our own descriptions, and the sheet data export
# writes with the json-list, trimmed and untagged forms derived from it.
#   sh fuzz/tools/mkseeds.sh BUILD_DIR
set -eu
S=$1/tools/programs/morvit-sprite/morvit-sprite
D=$1/data
here=$(cd "$(dirname "$0")" && pwd)
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
"$S" export --quiet --hotspots "$D/demo.spr" "$D/demo.pal" "$t/cells"
awk -F, 'NR == 1 || ($1 < 2 && $2 < 2)' "$t/cells/hotspots.csv" >"$t/hotspots.csv"
c=$t/cells
"$S" build --quiet --frames 2 --rotations 2 --hotspots "$t/hotspots.csv" "$t/small.spr" \
  "$c/f00_r00.png" "$c/f00_r01.png" "$c/f01_r00.png" "$c/f01_r01.png"
"$S" export --quiet "$t/small.spr" "$D/demo.pal" "$t/ours"
"$S" export --quiet --sheet "$t/small.spr" "$D/demo.pal" "$t/our-sheet"
"$S" export --quiet --sheet --format aseprite "$t/small.spr" "$D/demo.pal" "$t/theirs"

ours=$here/corpus/tools_sprite_description_fuzz
theirs=$here/corpus/tools_sheet_data_fuzz
mkdir -p "$ours" "$theirs"
cp "$t/ours/sprite.json" "$ours/seed-cells.json"
cp "$t/our-sheet/sheet.json" "$ours/seed-sheet.json"
cp "$t/theirs/sheet.json" "$theirs/seed-hash-tags-slices.json"
python3 - "$t/theirs/sheet.json" "$theirs" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
def write(name, value):
    with open(sys.argv[2] + "/" + name, "w") as f:
        json.dump(value, f, indent=1)
        f.write("\n")
listed = dict(data, frames=[dict(frame, filename=name) for name, frame in data["frames"].items()])
write("seed-list-tags-slices.json", listed)
first = next(iter(data["frames"].values()))
first.update(trimmed=True, frame=dict(first["frame"], w=40, h=60), spriteSourceSize={"x": 4, "y": 6, "w": 40, "h": 60})
untagged = dict(data, meta={k: v for k, v in data["meta"].items() if k not in ("frameTags", "slices")})
write("seed-hash-trimmed.json", untagged)
write("seed-list-trimmed.json", dict(untagged, frames=[dict(f, filename=n) for n, f in data["frames"].items()]))
PY
