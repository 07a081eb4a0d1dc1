#!/usr/bin/env bash
# Builds the linux preset and runs every benchmark program, each against the peer a user would
# pick instead, then prints one summary table of the ratios and draws them as a chart.
# MIRE_PLATFORM=win64 builds the 64-bit Windows preset instead and runs its benchmark programs
# under Wine.
#
#   scripts/bench.sh [--quick] [--update-docs] [benchmark arguments...]
#
# By default every benchmark runs five repetitions in random interleaving (so that neither side
# of a pair always runs first) and the ratios are of the medians; --quick runs one short
# repetition of each (a first look, under two minutes). Other arguments go to every program
# in place of those. Each run keeps its files in build/bench/<time>/ (build/bench/latest is the
# newest; a win64 run's directory ends in -win64): each program's JSON of the run and console
# output, summary.txt and, with gnuplot, benchmarks.svg. --update-docs copies the chart to
# docs/images/benchmarks.svg (a linux run only: that is the chart the docs show).
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
update_docs=0
args=()
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    --update-docs) update_docs=1 ;;
    *) args+=("$arg") ;;
  esac
done
if [ ${#args[@]} -eq 0 ]; then
  if [ "$quick" -eq 1 ]; then
    args=(--benchmark_repetitions=1 --benchmark_min_time=0.05)
  else
    args=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true
          --benchmark_enable_random_interleaving=true)
  fi
fi
preset=${MIRE_PLATFORM:-linux}
case $preset in
  linux) run=() suffix="" tag="" ;;
  win64) run=(cmake/wine-run.sh) suffix=.exe tag=-win64 ;;
  *) echo "bench.sh: MIRE_PLATFORM is linux or win64, not $preset" >&2; exit 2 ;;
esac
if [ "$update_docs" -eq 1 ] && [ "$preset" != linux ]; then
  echo "bench.sh: --update-docs takes the chart of a linux run" >&2
  exit 2
fi

bash scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" >/dev/null

out=build/bench/$(date -u +%Y%m%d-%H%M%S)$tag
mkdir -p "$out"
ln -sfn "$(basename "$out")" build/bench/latest
for program in "build/$preset/bin/"*_bench$suffix; do
  [ -f "$program" ] || continue
  name=$(basename "$program" $suffix)
  start=$SECONDS
  "${run[@]}" "$program" "${args[@]}" --benchmark_out="$out/$name.json" \
    --benchmark_out_format=json >"$out/$name.txt" 2>&1 ||
    { echo "$name failed: see $out/$name.txt" >&2; exit 1; }
  echo "== $name ($((SECONDS - start)) s): $out/$name.txt"
done
echo
python3 scripts/bench_summary.py "$out"
if [ "$update_docs" -eq 1 ] && [ -f "$out/benchmarks.svg" ]; then
  mkdir -p docs/images
  cp "$out/benchmarks.svg" docs/images/benchmarks.svg
  echo "docs/images/benchmarks.svg updated"
fi
