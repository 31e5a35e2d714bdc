#!/usr/bin/env bash
# Installs what the build needs, then builds and runs every test three ways:
# a normal build, a build under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the libFuzzer harnesses (clang). Warnings are errors in all of them.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libsdl2-dev libpng-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool imagemagick netpbm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
  else
    echo "Missing packages. Run: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

# Only the host knows SDL2 and libpng.
if grep -rlE '#include *[<"](SDL|png)' --include='*.cpp' --include='*.h' . | grep -vE '^\./(host|bench|build[^/]*)/' ; then
  echo "SDL2 or libpng used outside host/" >&2
  exit 1
fi

jobs=$(nproc)
run_build() {  # name, extra cmake arguments...
  local dir="build-$1"; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

run_build test
run_build asan -DMORVIT_SANITIZE=ON -DMORVIT_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
run_build fuzz -DMORVIT_FUZZ=ON -DMORVIT_TESTS=OFF -DMORVIT_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
echo "All tests passed."
