#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# Installs what the build needs, checks the house style and the layers, then
# builds and runs every test three ways: a Release build (whose tests include
# the consumer test: the library installed and used from outside; and the
# package test: the Debian packages built, checked and used), a build
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the libFuzzer
# harnesses (clang). Warnings are errors in all of them. Last comes the browser
# test (tests/web): the page built with emscripten, in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")"

. tools/dev/ensure-packages.sh
ensure_packages test cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libsdl2-dev libpng-dev libstb-dev zlib1g-dev \
  libgtest-dev libgmock-dev libbenchmark-dev liballegro4-dev xvfb xauth xdotool imagemagick netpbm \
  python3 clang-format groff-base libgif-dev nlohmann-json3-dev dpkg-dev file lintian

# The browser test's packages install in the background while the other
# builds run. nodejs comes with emscripten; npm only where no npm is found
# (a nodejs from elsewhere brings its own and conflicts with Debian's npm).
web_packages=(emscripten chromium)
command -v npm >/dev/null || web_packages+=(npm)
mkdir -p build-web
ensure_packages test "${web_packages[@]}" >build-web/packages.log 2>&1 &
web_install=$!

# Only the host (and the page's converter, web/) knows SDL2 and emscripten, and libpng is only the benchmark's
# peer; of the product, only the PNG codec (host/png) uses stb and zlib (the
# tests make their decompression bombs with zlib).
if grep -rlE '#include *[<"](SDL|png\.h|emscripten)' --include='*.cpp' --include='*.h' . | grep -vE '^\./(host|bench|web|build[^/]*)/' ; then
  echo "SDL2, libpng or emscripten used outside host/ (and bench/, and the page's converter in web/)" >&2
  exit 1
fi
if grep -rlE '#include *[<"](stb_|zlib\.h)' --include='*.cpp' --include='*.h' . | grep -vE '^\./(host/png|tests|build[^/]*)/' ; then
  echo "stb or zlib used outside host/png/ (and tests/)" >&2
  exit 1
fi

# Every tracked C++ file is in the house style.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

jobs=$(nproc)
configure() {  # name, extra cmake arguments...
  local dir="build-$1"; shift
  # The file API query makes CMake write its code model for check_layers.py.
  mkdir -p "$dir/.cmake/api/v1/query"
  touch "$dir/.cmake/api/v1/query/codemodel-v2"
  cmake -S . -B "$dir" -G Ninja -DMORVIT_WERROR=ON "$@"
}
build_and_test() {  # name
  local dir="build-$1"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}
run_build() {  # name, extra cmake arguments...
  configure "$@"
  build_and_test "$1"
}

configure test -DCMAKE_BUILD_TYPE=Release
# No file includes a header of a higher layer or of a module it does not link.
python3 -B tools/dev/check_layers.py build-test
python3 -B tools/dev/check_docs.py
build_and_test test
# The side-by-side benchmark: every path's picture is checked, then one short
# pass runs each path (its times are not judged; bash bench.sh measures).
build-test/bench/peers/peers_bench --short --benchmark_min_time=0.001 >/dev/null
# Every man page the build made reads without a groff warning.
for page in build-test/man/*; do
  [ -e "$page" ] || continue
  warnings=$(groff -mandoc -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || { echo "$page: $warnings" >&2; exit 1; }
done
run_build asan -DMORVIT_SANITIZE=ON -DMORVIT_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
run_build fuzz -DMORVIT_FUZZ=ON -DMORVIT_TESTS=OFF -DMORVIT_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
# The browser test; 77: it could not run, and says what is missing.
wait "$web_install" || cat build-web/packages.log >&2
status=0
bash tests/web/web_test.sh || status=$?
if [ "$status" -eq 77 ]; then
  echo "The browser test was skipped (see above)."
elif [ "$status" -ne 0 ]; then
  exit "$status"
fi
echo "All tests passed."
