#!/usr/bin/env bash
# Builds the linux preset and runs every benchmark program, each against the peer a user would
# pick instead, then prints one summary table of the ratios and draws them as a chart.
#
#   scripts/bench.sh [--quick] [--update-docs] [benchmark arguments...]
#
# By default every benchmark runs five repetitions in random interleaving (so that neither side
# of a pair always runs first) and the ratios are of the medians; --quick runs one short
# repetition of each (a first look, under two minutes). Other arguments go to every program
# in place of those. Each run keeps its files in build/bench/<time>/ (build/bench/latest is the
# newest): each program's Google Benchmark JSON and console output, summary.txt and, with
# gnuplot, benchmarks.svg. --update-docs copies the chart to docs/images/benchmarks.svg.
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

bash scripts/setup.sh
cmake --preset linux >/dev/null
cmake --build --preset linux >/dev/null

run=build/bench/$(date -u +%Y%m%d-%H%M%S)
mkdir -p "$run"
ln -sfn "$(basename "$run")" build/bench/latest
for program in build/linux/bin/*_bench; do
  [ -x "$program" ] || continue
  name=$(basename "$program")
  start=$SECONDS
  "$program" "${args[@]}" --benchmark_out="$run/$name.json" --benchmark_out_format=json \
    >"$run/$name.txt" 2>&1 || { echo "$name failed: see $run/$name.txt" >&2; exit 1; }
  echo "== $name ($((SECONDS - start)) s): $run/$name.txt"
done
echo
python3 scripts/bench_summary.py "$run"
if [ "$update_docs" -eq 1 ] && [ -f "$run/benchmarks.svg" ]; then
  mkdir -p docs/images
  cp "$run/benchmarks.svg" docs/images/benchmarks.svg
  echo "docs/images/benchmarks.svg updated"
fi
