#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# The Debian packages as a user gets them. Builds them with cpack from the
# build folder, then checks:
#   - the files: together the two packages hold what a plain install does
#     (manual pages compressed), the programs, data and manual pages in
#     morvit, the headers, libraries, CMake package and pkg-config files in
#     morvit-dev, and each package its copyright file and changelog;
#   - the Depends fields: dpkg-shlibdeps' libraries for the programs, the
#     programs' package of the same version and SDL2's for the library;
#   - lintian: no errors;
#   - both packages extracted into a scratch root: the viewer from there,
#     headless, finds its own data files and shows what the build's viewer
#     shows, and a program builds against the root with find_package.
# Ends with 77 (skipped) when dpkg-deb is missing or the build makes no
# packages, or after every other check when lintian is missing.
# Arguments: build directory, source directory, C++ compiler, cpack.
set -euo pipefail
build=$1 source=$2 cxx=$3 cpack=$4

fail() { echo "package test: $*" >&2; exit 1; }
run() { echo "+ $*" >&2; "$@"; }

command -v dpkg-deb >/dev/null || { echo "package test: dpkg-deb not found, skipped"; exit 77; }
[ -f "$build/CPackConfig.cmake" ] || { echo "package test: the build makes no packages (gzip missing), skipped"; exit 77; }
# Outside the build tree: an extracted program below the build's marker
# file would take the build's data directory instead of its own.
work=$(mktemp -d "${TMPDIR:-/tmp}/morvit-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

(cd "$build" && run "$cpack" -G DEB -B "$work/debs") > "$work/cpack.txt" || fail "cpack failed: $(cat "$work/cpack.txt")"
runtime=$(find "$work/debs" -maxdepth 1 -name 'morvit_*.deb')
dev=$(find "$work/debs" -maxdepth 1 -name 'morvit-dev_*.deb')
{ [ -f "$runtime" ] && [ -f "$dev" ]; } || fail "cpack made no morvit and morvit-dev packages: $(ls "$work/debs")"
version=$(dpkg-deb -f "$runtime" Version)

files_of() {  # package: its files (not folders), without the leading ./
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort
}
files_of "$runtime" > "$work/runtime.txt"
files_of "$dev" > "$work/dev.txt"

# Each file in its package's places, and the files every user needs.
check_places() {  # list, package name, pattern of its places, required files...
  local list=$1 name=$2 places=$3 file
  shift 3
  ! grep -vE "^usr/($places)" "$list" || fail "$name holds the files above, outside its places"
  for file in "$@"; do
    grep -qxF "usr/$file" "$list" || fail "$name lacks $file"
  done
  grep -qxF "usr/share/doc/$name/copyright" "$list" || fail "$name has no copyright file"
  grep -qxF "usr/share/doc/$name/changelog.gz" "$list" || fail "$name has no changelog.gz"
}
check_places "$work/runtime.txt" morvit "bin/|share/morvit/|share/man/man[1-9]/[^/]+\.gz$|share/doc/morvit/" \
  bin/morvit bin/morvit-sprite bin/morvit-palette bin/morvit-tiles share/morvit/font.fgf \
  share/morvit/demo.pal share/morvit/demo.spr share/man/man6/morvit.6.gz share/man/man1/morvit-sprite.1.gz
check_places "$work/dev.txt" morvit-dev "include/morvit/|lib/|share/doc/morvit-dev/" \
  include/morvit/lib/sprite/sprite.h include/morvit/morvit_version.h lib/libmorvit_sprite.a \
  lib/libmorvit_host_window.a lib/cmake/Morvit/MorvitConfig.cmake lib/pkgconfig/morvit.pc \
  lib/pkgconfig/morvit-headless.pc

# Together, less the doc folders and with the manual pages uncompressed,
# they are a plain install: nothing is left out, nothing is in both.
run cmake --install "$build" --prefix "$work/plain" > "$work/install.txt"
(cd "$work/plain" && find . -type f | sed 's|^\./||' | sort) > "$work/plain.txt"
cat "$work/runtime.txt" "$work/dev.txt" | grep -v '^usr/share/doc/' |
  sed -e 's|^usr/||' -e 's|^\(share/man/.*\)\.gz$|\1|' | sort > "$work/packaged.txt"
diff "$work/plain.txt" "$work/packaged.txt" >&2 || fail "the packages differ from a plain install (< install only, > packages)"

runtime_depends=$(dpkg-deb -f "$runtime" Depends)
dev_depends=$(dpkg-deb -f "$dev" Depends)
for library in libsdl2-2.0 libgif zlib1g libstdc++6; do
  [[ $runtime_depends == *"$library"* ]] || fail "morvit does not depend on $library: $runtime_depends"
done
[[ $dev_depends == *"morvit (= $version)"* && $dev_depends == *libsdl2-dev* && $dev_depends == *zlib1g-dev* ]] ||
  fail "morvit-dev's Depends lack morvit (= $version), libsdl2-dev or zlib1g-dev: $dev_depends"

lintian_missing=0
if command -v lintian >/dev/null; then
  run lintian --fail-on error "$runtime" "$dev" > "$work/lintian.txt" 2>&1 ||
    fail "lintian found errors: $(cat "$work/lintian.txt")"
  cat "$work/lintian.txt" >&2
else
  lintian_missing=1
fi

# From the extracted packages: the viewer with no data directory set finds
# its own (usr/share/morvit), and its shot is the build's viewer's.
root=$work/root
run dpkg-deb -x "$runtime" "$root"
run dpkg-deb -x "$dev" "$root"
data=$root/usr/share/morvit
mkdir -p "$work/view-root" "$work/view-build"
printf 'frames 2\nkey down\nframes 2\nshot robot.png\nkey esc\n' > "$work/view.script"
view() {  # viewer, folder to run it in
  (cd "$2" && env -u MORVIT_DATA_DIR MORVIT_VIDEO=headless MORVIT_SCRIPT="$work/view.script" \
    "$1" "$data/demo.pal" "$data/demo.spr") || fail "$1 ended with status $?"
  [ -s "$2/robot.png" ] || fail "$1 took no shot"
}
view "$root/usr/bin/morvit" "$work/view-root"
view "$build/app/morvit" "$work/view-build"
cmp "$work/view-root/robot.png" "$work/view-build/robot.png" || fail "the packaged viewer showed another picture"

# A program built against the extracted root, and run.
consumer=$source/tests/consumer/sprite_pcx
run cmake -S "$consumer" -B "$work/consumer" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$root/usr" -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$work/consumer/bin" > "$work/consumer.txt"
grep -qxF "Morvit_DIR:PATH=$root/usr/lib/cmake/Morvit" "$work/consumer/CMakeCache.txt" ||
  fail "the consumer found another morvit: $(grep Morvit_DIR "$work/consumer/CMakeCache.txt")"
run cmake --build "$work/consumer" >> "$work/consumer.txt"
mkdir -p "$work/consumer-run"
(cd "$work/consumer-run" && MORVIT_VIDEO=headless run bash "$consumer/run.sh" "$work/consumer/bin" "$data") ||
  fail "the consumer built against the packages failed"

if [ "$lintian_missing" -eq 1 ]; then
  echo "package test: lintian not found, the packages were not checked with it"
  exit 77
fi
echo "package test: $(basename "$runtime") and $(basename "$dev") checked, installed in a scratch root and used"
