#!/usr/bin/env bash
# Builds the linux preset and runs every benchmark program, each printing its ratios (of the
# medians of five repetitions, run in random interleaving so that neither side of a pair
# always runs first, unless other benchmark arguments are given).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset linux >/dev/null
cmake --build --preset linux >/dev/null
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true
                          --benchmark_enable_random_interleaving=true)
for program in build/linux/bin/*_bench; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" "${args[@]}"
done
