#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# morvit copied into PREFIX/bin, outside the build tree, finds its data in
# PREFIX/share/morvit; without "font.fgf" there it says where it looked on
# standard error and ends on the fgmisc assertion.
# Arguments: morvit binary, build data directory.
set -uo pipefail
morvit=$1 data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "data dir test: $*" >&2; exit 1; }
mkdir -p "$work/prefix/bin" "$work/prefix/share/morvit" "$work/run"
cp "$morvit" "$work/prefix/bin/morvit"
cp "$data/demo.pal" "$data/demo.spr" "$work/prefix/share/morvit/"
cd "$work/run"
run() { env -u MORVIT_DATA_DIR MORVIT_VIDEO=headless "$@" "$work/prefix/bin/morvit" demo.pal demo.spr >out.txt 2>err.txt; }

cp "$work/prefix/share/morvit/demo."* .
run
status=$?
cat err.txt
[ "$status" -eq 134 ] || fail "status $status without font.fgf, expected 134"
grep -qxF "kit: font file \"font.fgf\" not found in the current directory, $work/prefix/share/morvit" err.txt ||
  fail "no message naming the places looked in"

cp "$data/font.fgf" "$work/prefix/share/morvit/"
printf 'frames 2\nkey esc\n' > script.txt
run MORVIT_SCRIPT=script.txt
status=$?
cat err.txt
[ "$status" -eq 0 ] || fail "status $status with font.fgf in PREFIX/share/morvit, expected 0"
