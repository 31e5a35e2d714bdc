#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# The library used from outside, as another project would use it. Installs
# the build into a scratch prefix, compiles every installed header on its
# own as C++17 and as C++20, checks that no program can link both hosts and
# that no library holds a path of the build, then builds the programs of
# each consumer directory these ways and runs them:
#   package:    CMake, find_package(Morvit) against the prefix, as C++17
#   headless:   CMake, find_package(Morvit COMPONENTS headless) with SDL2's
#               package hidden, at the compiler's default standard
#   pkg-config: the compiler with `pkg-config --cflags --libs morvit`, at
#               its default standard and as C++20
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
  local include=$prefix/include/morvit header standard
  while IFS= read -r header; do
    for standard in c++17 c++20; do
      printf '#include "%s"\n' "$header" |
        "$cxx" -std=$standard -fsyntax-only -Wall -Wextra -Werror -pedantic -I"$include" -x c++ - ||
        fail "installed header $header does not compile on its own as $standard"
    done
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

# Every compile command of a CMake build names the standard $2: the package
# asks for C++17 only, so a C++17 project stays one.
check_standard() {  # build directory, standard
  local commands=$1/compile_commands.json
  [ -s "$commands" ] || fail "no compile commands in $1"
  ! grep '"command"' "$commands" | grep -v -e "-std=$2 " || fail "a program in $1 was not compiled as $2"
}

build_with_package() {
  local consumer name dir=$work/package
  for consumer in "${consumers[@]}"; do
    name=$(basename "$consumer")
    run cmake -S "$consumer" -B "$dir/build-$name" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_CXX_STANDARD=17 -DCMAKE_CXX_EXTENSIONS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$dir/bin" > "$dir-$name.txt"
    run cmake --build "$dir/build-$name" -j "$jobs" >> "$dir-$name.txt"
    check_standard "$dir/build-$name" c++17
  done
  run_programs package "$dir/bin" "$data"
}

# The consumers' programs in one project that asks for the headless
# component only, configured with SDL2's package hidden: the window host's
# targets, and SDL2's, must then not exist.
build_headless() {
  local consumer program dir=$work/headless
  mkdir -p "$dir/project"
  {
    echo "cmake_minimum_required(VERSION 3.21)"
    echo "project(morvit_headless_consumers CXX)"
    echo "find_package(Morvit REQUIRED COMPONENTS headless)"
    echo "foreach(target Morvit::morvit Morvit::host_window SDL2::SDL2)"
    echo "  if(TARGET \${target})"
    echo "    message(FATAL_ERROR \"\${target} is defined\")"
    echo "  endif()"
    echo "endforeach()"
    for consumer in "${consumers[@]}"; do
      for program in "$consumer"/*.cpp; do
        echo "add_executable($(basename "$program" .cpp) \"$program\")"
        echo "target_link_libraries($(basename "$program" .cpp) PRIVATE Morvit::headless)"
      done
    done
  } > "$dir/project/CMakeLists.txt"
  run cmake -S "$dir/project" -B "$dir/build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$dir/bin" > "$dir.txt"
  run cmake --build "$dir/build" -j "$jobs" >> "$dir.txt"
  run_programs headless "$dir/bin" "$data"
}

# pkg-config's flags name no standard: the programs build at the compiler's
# default one and as C++20.
build_with_pkg_config() {
  local consumer program route std_flag
  for std_flag in "" -std=c++20; do
    route=pkg-config${std_flag:+-${std_flag#-std=}}
    mkdir -p "$work/$route/bin"
    for consumer in "${consumers[@]}"; do
      for program in "$consumer"/*.cpp; do
        # shellcheck disable=SC2046,SC2086
        run "$cxx" $std_flag -o "$work/$route/bin/$(basename "$program" .cpp)" "$program" \
          $(pkg-config --cflags --libs morvit)
      done
    done
    run_programs "$route" "$work/$route/bin" "$data"
  done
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
build_headless
build_with_pkg_config
build_with_source
build_examples
echo "consumer test: ${#consumers[@]} consumer(s) built and run five ways, and the examples"
