#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# Builds the side-by-side benchmark in Release (build-bench/), measures the
# idle viewer's CPU share and the moving viewer window's CPU per picture,
# both ways of presenting, under Xvfb, runs the benchmark (median of 5
# repetitions) and writes the table to docs/speed.md and its chart to
# docs/speed.svg. Extra arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")"

. tools/dev/ensure-packages.sh
ensure_packages bench cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev libstb-dev zlib1g-dev libgif-dev nlohmann-json3-dev \
  libbenchmark-dev \
  liballegro4-dev gnuplot-nox xvfb xdotool

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVIT_TESTS=OFF >/dev/null
cmake --build build-bench --target peers_bench morvit

echo "Measuring the idle viewer under Xvfb (10 s)..."
idle=$(bench/peers/idle_cpu.sh build-bench)
echo "Measuring the viewer window's CPU under Xvfb, each way of presenting (2 x 20 s)..."
window_software=$(bench/peers/window_cpu.sh build-bench software)
window_accelerated=$(bench/peers/window_cpu.sh build-bench accelerated)
build-bench/bench/peers/peers_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.1 --idle_cpu_percent="$idle" --table=docs/speed.md "$@"

# The window's rows: window_cpu.sh's tab-separated ms a picture, % of a core,
# pictures a second and way of presenting. The goal is the software way's,
# which the host takes where the renderer would draw on the processor, as
# under Xvfb.
window_row() {  # MORVIT_RENDERER, window_cpu.sh's line
  local ms percent rate way goal=– met=–
  IFS=$'\t' read -r ms percent rate way <<<"$2"
  if [ "$1" = software ]; then
    goal="≤ 2 ms"
    met=$(awk -v ms="$ms" 'BEGIN { print (ms <= 2 ? "yes" : "no") }')
  fi
  echo "| $way | $1 | $ms | $percent % | $rate | $goal | $met |"
}
{
  echo
  echo "## The viewer window's CPU"
  echo
  echo "Measured by \`bench/peers/window_cpu.sh\`: the viewer at scale 2 under Xvfb while the pointer moves" \
    "for 20 s, so that each frame shows a new picture; the viewer's user + system time, from /proc, per" \
    "picture presented and per second. Under Xvfb the window host takes the window surface by itself."
  echo
  echo "| presented through | MORVIT_RENDERER | ms of CPU a picture | of a core | pictures a second | goal | met |"
  echo "|---|---|---:|---:|---:|---|---|"
  window_row software "$window_software"
  window_row accelerated "$window_accelerated"
} >>docs/speed.md
bench/peers/speed_chart.sh docs/speed.md docs/speed.svg
echo "Wrote docs/speed.md and docs/speed.svg."
