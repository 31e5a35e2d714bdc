#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# Draws the speed-ups of docs/speed.md (the table peers_bench writes) as a
# bar chart, one group of bars per routine, one bar per peer:
#   bench/peers/speed_chart.sh docs/speed.md docs/speed.svg
set -euo pipefail
table=${1:?usage: speed_chart.sh TABLE.md CHART.svg}
chart=${2:?usage: speed_chart.sh TABLE.md CHART.svg}
data=$(mktemp)
trap 'rm -f "$data"' EXIT

# Rows of the speed table (the one whose header starts "| routine") with at
# least one speed-up: routine, then the speed-ups vs SDL2, Allegro 4 and the
# plain loop (columns 8 to 10; "-" where there is none).
awk -F' *\\| *' '!/^\|/ { inside = 0 } $2 == "routine" { inside = 1; next }
inside && /^\| / && $2 !~ /^-/ {
  s = $8; a = $9; p = $10
  if (s == "–" && a == "–" && p == "–") next
  gsub(/"/, "", $2)
  printf "%d\t\"%s\"\t%s\t%s\t%s\n", n++, $2, (s == "–" ? "-" : s), (a == "–" ? "-" : a), (p == "–" ? "-" : p)
}' "$table" > "$data"
rows=$(wc -l < "$data")

# Horizontal bars from 1 to each speed-up on a log scale: right of the line
# we are faster, left of it slower. Row n's bars sit at -4n, -4n-1, -4n-2,
# its name beside the middle one.
gnuplot <<GNUPLOT
set terminal svg size 1000,$((120 + rows * 36)) dynamic noenhanced font "sans,11" background "#ffffff"
set output "$chart"
set title "Speed-up per routine: the peer's time ÷ ours (right of 1: we are faster)"
set datafile separator "\t"
set datafile missing "-"
set style fill solid 0.85 noborder
set logscale x 2
set xrange [1.0/64:512]
set yrange [-4 * $rows:1]
set grid xtics
set ytics nomirror font "sans,9"
set key bottom right box opaque
set lmargin 52
set arrow from first 1, graph 0 to first 1, graph 1 nohead dashtype 2 lw 1.5 lc "black" front
bar(n, k) = -4 * n - k
plot "$data" using (1):(bar(\$1, 0)):(1):3:(bar(\$1, 0) - 0.45):(bar(\$1, 0) + 0.45) \
       with boxxyerror title "vs SDL2" lc rgb "#3b75af", \
     "" using (1):(bar(\$1, 1)):(1):4:(bar(\$1, 1) - 0.45):(bar(\$1, 1) + 0.45):ytic(2) \
       with boxxyerror title "vs Allegro 4" lc rgb "#ef8636", \
     "" using (1):(bar(\$1, 2)):(1):5:(bar(\$1, 2) - 0.45):(bar(\$1, 2) + 0.45) \
       with boxxyerror title "vs a plain loop" lc rgb "#529e3f"
GNUPLOT
