#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# The library used from outside, as another project would use it. Installs
# the build into a scratch prefix, compiles every installed header on its
# own, checks that no program can link both hosts and that no library holds a
# path of the build, then builds the programs
# of each consumer directory three ways and runs them:
#   package:    CMake, find_package(Morvit) against the prefix
#   pkg-config: the compiler with `pkg-config --cflags --libs morvit`
#   source:     CMake, add_subdirectory of the source tree
# A consumer directory holds a CMakeLists.txt (find_package(Morvit) unless
# Morvit::morvit is already defined), one .cpp file per program, and
# run.sh BIN_DIR DATA_DIR, which runs and checks the programs in the current
# directory (with MORVIT_VIDEO=headless and MORVIT_DATA_DIR=DATA_DIR).
# Last, the programs of examples/ are built against the prefix and run.
# Arguments: build directory, source directory, C++ compiler, work
# directory, consumer directories...
set -euo pipefail
build=$1 source=$2 cxx=$3 work=$4
shift 4
consumers=("$@")
jobs=4

fail() { echo "consumer test: $*" >&2; exit 1; }
run() { echo "+ $*" >&2; "$@"; }

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
run cmake --install "$build" --prefix "$prefix" > "$work/install.txt"
data=$prefix/share/morvit
pc_file=$(find "$prefix" -name morvit.pc)
[ -n "$pc_file" ] || fail "no morvit.pc installed"
export PKG_CONFIG_PATH=$(dirname "$pc_file")
export MORVIT_VIDEO=headless

check_headers() {
  local include=$prefix/include/morvit header
  while IFS= read -r header; do
    printf '#include "%s"\n' "$header" | "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$include" -x c++ - ||
      fail "installed header $header does not compile on its own"
  done < <(cd "$include" && find . -name '*.h' | sed 's|^\./||' | sort)
}

check_one_host() {
  # shellcheck disable=SC2046
  if printf 'int main() {}\n' | "$cxx" -x c++ - -o "$work/both" $(pkg-config --libs morvit morvit-headless) \
    2> "$work/both.txt"; then
    fail "a program linked both hosts"
  fi
  grep -q "multiple definition of .host_start" "$work/both.txt" || fail "linking both hosts failed otherwise: $(cat "$work/both.txt")"
}

# No installed library holds a path of the build: a program finds its data
# directories from its own location at start-up. Debug information, which
# names the folders compiled in, is left out of the search.
check_no_build_path() {
  local archive stripped=$work/stripped.a
  while IFS= read -r archive; do
    strip --strip-debug -o "$stripped" "$archive"
    ! grep -qF "$build" "$stripped" || fail "installed $(basename "$archive") holds the build path $build"
  done < <(find "$prefix" -name 'libmorvit_*.a')
}

run_programs() {  # route, bin directory, data directory
  local consumer name
  for consumer in "${consumers[@]}"; do
    name=$(basename "$consumer")
    mkdir -p "$work/$1/run-$name"
    (cd "$work/$1/run-$name" && MORVIT_DATA_DIR=$3 run bash "$consumer/run.sh" "$2" "$3") ||
      fail "$name failed when built with $1"
  done
}

build_with_package() {
  local consumer name dir=$work/package
  for consumer in "${consumers[@]}"; do
    name=$(basename "$consumer")
    run cmake -S "$consumer" -B "$dir/build-$name" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$dir/bin" > "$dir-$name.txt"
    run cmake --build "$dir/build-$name" -j "$jobs" >> "$dir-$name.txt"
  done
  run_programs package "$dir/bin" "$data"
}

build_with_pkg_config() {
  local consumer program dir=$work/pkg-config
  mkdir -p "$dir/bin"
  for consumer in "${consumers[@]}"; do
    for program in "$consumer"/*.cpp; do
      # shellcheck disable=SC2046
      run "$cxx" -std=c++20 -o "$dir/bin/$(basename "$program" .cpp)" "$program" $(pkg-config --cflags --libs morvit)
    done
  done
  run_programs pkg-config "$dir/bin" "$data"
}

build_with_source() {
  local consumer dir=$work/source
  mkdir -p "$dir/project"
  {
    echo "cmake_minimum_required(VERSION 3.21)"
    echo "project(morvit_consumers CXX)"
    echo "add_subdirectory(\"$source\" morvit)"
    for consumer in "${consumers[@]}"; do
      echo "add_subdirectory(\"$consumer\" \"$(basename "$consumer")\")"
    done
  } > "$dir/project/CMakeLists.txt"
  run cmake -S "$dir/project" -B "$dir/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$dir/bin" > "$dir.txt"
  run cmake --build "$dir/build" -j "$jobs" >> "$dir.txt"
  [ ! -e "$dir/build/morvit/tests" ] || fail "the tests were configured inside another project"
  [ ! -e "$dir/build/morvit/bench" ] || fail "the benchmarks were configured inside another project"
  run_programs source "$dir/bin" "$dir/build/morvit/data"
}

# The example programs of examples/, built against the prefix as its README says.
build_examples() {
  local dir=$work/examples
  run cmake -S "$source/examples" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON > "$dir.txt"
  run cmake --build "$dir" -j "$jobs" >> "$dir.txt"
  run bash "$source/examples/run_headless.sh" "$dir" || fail "the examples failed"
}

check_headers
check_one_host
check_no_build_path
build_with_package
build_with_pkg_config
build_with_source
build_examples
echo "consumer test: ${#consumers[@]} consumer(s) built and run three ways, and the examples"
