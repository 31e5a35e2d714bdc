#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# Builds morvit for the browser into build-web/ and serves the page on
# http://127.0.0.1:8000/ (PORT=N for another port). With --build it only
# builds. The page's data files (font.fgf, the demo palette and sprite) come
# from a native build in build-web/native, its GIF encoder from npm into
# build-web/vendor; the page itself is built with
# emscripten in build-web/page and lands in build-web/page/web/site, each
# file beside a gzip'd copy.
set -euo pipefail
cd "$(dirname "$0")"

. tools/dev/ensure-packages.sh
ensure_packages web cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev libstb-dev zlib1g-dev libgif-dev nlohmann-json3-dev \
  emscripten python3

# Debian's emscripten finds its JavaScript optimiser's parser (acorn) here.
export NODE_PATH=/usr/share/nodejs

cmake -S . -B build-web/native -G Ninja -DMORVIT_TESTS=OFF -DMORVIT_BENCH=OFF >/dev/null
cmake --build build-web/native --target font_fgf demo_files morvit
# The page's GIF encoder, from the npm registry as web/package-lock.json pins it.
command -v npm >/dev/null || { echo "web: npm is needed for the page's GIF encoder" >&2; exit 1; }
mkdir -p build-web/vendor
cp web/package.json web/package-lock.json build-web/vendor/
(cd build-web/vendor && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
emcmake cmake -S . -B build-web/page -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DMORVIT_WEB_DATA="$PWD/build-web/native/data" -DMORVIT_WEB_VENDOR="$PWD/build-web/vendor/node_modules" >/dev/null
cmake --build build-web/page

site=build-web/page/web/site
# Copies for servers that serve .gz files as they are (with Content-Encoding).
for file in "$site"/*; do
  case $file in *.gz) ;; *) gzip -9 -n -k -f "$file" ;; esac
done
[ "${1:-}" = --build ] && { echo "web: page built in $site"; exit 0; }
port=${PORT:-8000}
echo "morvit in the browser: http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
