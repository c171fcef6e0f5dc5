#!/usr/bin/env bash
# Instructions per KB of the Sass and Less highlighters, row by row, under callgrind:
# a figure the load of a shared machine does not move.
#   bench/bench_highlight_sass_instructions.sh [BENCH_BUILD_DIR] [ROW_FILTER]
# BENCH_BUILD_DIR defaults to build-bench (configured as docs/developing.md says);
# ROW_FILTER is a --benchmark_filter regular expression (default: every row).
# CORVANE_PARSERS_BEFORE and CORVANE_SCSS_TREE are read by the bench as usual; with the
# first set, each row is printed beside its _before twin.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-$here/../build-bench}")
filter=${2:-.}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

nice cmake --build "$build" --target bench_highlight_sass >/dev/null
# One iteration per row is all callgrind needs (and the row's bytes are known).
valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" \
  "$build/bin/bench_highlight_sass" --benchmark_filter="$filter" \
  --benchmark_min_time=0.000001 >"$out/bench.log" 2>"$out/valgrind.log" || {
  cat "$out/valgrind.log" >&2
  exit 1
}

# Each dump names its row and bytes in its trigger line and holds the loop's totals.
for f in "$out"/cg.out.*; do
  trigger=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
  total=$(sed -n 's/^summary: //p;s/^totals: //p' "$f" | head -1 | cut -d' ' -f1)
  echo "$trigger $total"
done | awk '
  { row = $1; sub(/^bytes=/, "", $2); ir[row] = $3; kb[row] = $2 / 1000; rows[n++] = row }
  END {
    printf "%-24s %14s %12s %10s\n", "row", "instructions", "per KB", "vs before"
    for (i = 0; i < n; i++) {
      r = rows[i]
      if (r ~ /_before$/) continue
      b = r "_before"
      vs = (b in ir && ir[b] > 0) ? sprintf("%+.1f%%", 100 * (ir[r] / kb[r]) / (ir[b] / kb[b]) - 100) : "-"
      printf "%-24s %14d %12.0f %10s\n", r, ir[r], ir[r] / kb[r], vs
      if (b in ir) printf "%-24s %14d %12.0f\n", b, ir[b], ir[b] / kb[b]
    }
  }'
