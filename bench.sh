#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# Builds the side-by-side benchmark in Release (build-bench/), measures the
# idle viewer's CPU share under Xvfb, runs the benchmark (median of 5
# repetitions) and writes the table to docs/speed.md and its chart to
# docs/speed.svg. Extra arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")"

. tools/dev/ensure-packages.sh
ensure_packages bench cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev libstb-dev zlib1g-dev libgif-dev nlohmann-json3-dev \
  libbenchmark-dev \
  liballegro4-dev gnuplot-nox xvfb

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVIT_TESTS=OFF >/dev/null
cmake --build build-bench --target peers_bench morvit

echo "Measuring the idle viewer under Xvfb (10 s)..."
idle=$(bench/peers/idle_cpu.sh build-bench)
build-bench/bench/peers/peers_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.1 --idle_cpu_percent="$idle" --table=docs/speed.md "$@"
bench/peers/speed_chart.sh docs/speed.md docs/speed.svg
echo "Wrote docs/speed.md and docs/speed.svg."
