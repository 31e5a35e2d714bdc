#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# A fuzzing campaign: builds the harnesses (clang, libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer) in build-campaign, runs
# every one of them at once for the given minutes (default 30), then prints
# a table: harness, executions, coverage, corpus size, crashes.
#   bash fuzz/campaign.sh [minutes]
# A harness that finds a crash (or a timeout, a leak, an out-of-memory) is
# started again on its corpus until its time is up; the inputs are kept as
# build-campaign/crashes/<harness>-*. Each harness grows its corpus in the
# build tree; afterwards the inputs that add coverage are merged into the
# committed corpus fuzz/<area>/corpus/<harness>. CI runs only the short
# smoke run of the ctest of the fuzz build.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
minutes=${1:-30}
[[ "$minutes" =~ ^[1-9][0-9]*$ ]] || { echo "usage: fuzz/campaign.sh [minutes]" >&2; exit 2; }
build=$top/build-campaign
jobs=${JOBS:-6}

cmake -S . -B "$build" -G Ninja -DMORVIT_FUZZ=ON -DMORVIT_TESTS=OFF -DMORVIT_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ > /dev/null
cmake --build "$build" -j "$jobs"

logs=$build/logs
crashes=$build/crashes
rm -rf "$logs"
mkdir -p "$logs" "$crashes"
# An undefined behaviour ends the run as a crash does.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export MORVIT_VIDEO=headless MORVIT_DATA_DIR="$build/data"

# One harness for the whole time: runs libFuzzer again after each crash.
run_harness() {  # executable
  local exe=$1 name folder seeds deadline left run=0
  name=$(basename "$exe")
  folder=$(dirname "$exe")
  seeds=$top/${folder#"$build"/}/corpus/$name
  [ -d "$seeds" ] || seeds=
  deadline=$(($(date +%s) + minutes * 60))
  mkdir -p "$folder/$name-corpus"
  while left=$((deadline - $(date +%s))); [ "$left" -gt 0 ]; do
    run=$((run + 1))
    (cd "$folder" && nice -n 10 "$exe" -max_total_time="$left" -timeout=2 -rss_limit_mb=2048 \
      -print_final_stats=1 -close_fd_mask=3 -artifact_prefix="$crashes/$name-" \
      "$folder/$name-corpus" ${seeds:+"$seeds"}) > "$logs/$name.$run.log" 2>&1 || sleep 1
  done
  if [ -n "$seeds" ]; then
    (cd "$folder" && "$exe" -merge=1 -timeout=2 -rss_limit_mb=2048 -close_fd_mask=3 \
      "$seeds" "$folder/$name-corpus") > "$logs/$name.merge.log" 2>&1 || true
  fi
}

mapfile -t harnesses < <(find "$build/fuzz" -type f -perm -u+x -name '*_fuzz' | sort)
echo "fuzzing ${#harnesses[@]} harnesses for $minutes minutes each, logs in $logs"
for exe in "${harnesses[@]}"; do run_harness "$exe" & done
wait

# The table, from the final statistics of each run of each harness.
printf '%-26s %14s %10s %16s %8s\n' harness executions coverage corpus crashes
for exe in "${harnesses[@]}"; do
  name=$(basename "$exe")
  executions=$(cat "$logs/$name".[0-9]*.log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ s += $1 } END { print s + 0 }')
  done_line=$(cat "$logs/$name".[0-9]*.log | grep -E '^#[0-9]+[[:space:]]+DONE' | tail -n 1 || true)
  coverage=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<< "$done_line")
  corpus=$(sed -n 's/.* corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p' <<< "$done_line")
  found=$(find "$crashes" -name "$name-*" -type f | wc -l)
  printf '%-26s %14s %10s %16s %8s\n' "$name" "${executions:-0}" "${coverage:--}" "${corpus:--}" "$found"
done
