#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# The browser test: builds the page (web.sh --build), takes the headless
# host's shots of steps.txt, serves the page on a free port of 127.0.0.1 and
# runs web_test.js in headless Chromium through puppeteer-core. Exits 77
# (skipped) naming what is missing when it cannot run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

skip() { echo "web test skipped: $*" >&2; exit 77; }
missing=()
command -v emcc >/dev/null || missing+=(emscripten)
[ -x /usr/bin/chromium ] || missing+=(chromium)
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
command -v python3 >/dev/null || missing+=(python3)
[ ${#missing[@]} -eq 0 ] || skip "missing ${missing[*]} (bash test.sh installs them as root)"
(cd "$here" && npm ci --no-audit --no-fund --loglevel=error) || skip "npm ci could not install puppeteer-core"

bash "$root/web.sh" --build
site="$root/build-web/page/web/site"
size=$(( $(stat -c %s "$site/morvit.wasm") + $(stat -c %s "$site/morvit.js") ))
echo "page: morvit.wasm + morvit.js = $size bytes, data $(stat -c %s "$site/morvit.data") bytes"
[ "$size" -lt 1572864 ] || { echo "web test: the page's .wasm and .js exceed 1.5 MB" >&2; exit 1; }

work="$root/build-web/test"
rm -rf "$work"
mkdir -p "$work"
data="$root/build-web/native/data"
cp "$data/demo.pal" "$data/demo.spr" "$work/"
head -c 100 "$data/demo.spr" >"$work/damaged.spr"
(cd "$work" && MORVIT_VIDEO=headless MORVIT_DATA_DIR="$data" MORVIT_SCRIPT="$here/steps.txt" \
  "$root/build-web/native/app/morvit" demo.pal demo.spr)

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" >"$work/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done
node "$here/web_test.js" "http://127.0.0.1:$port/" "$work"
