#!/usr/bin/env bash
# Builds the linux preset and runs every benchmark program, each printing its ratios (of the
# medians of five repetitions, run in random interleaving so that neither side of a pair
# always runs first, unless other benchmark arguments are given). MIRE_PLATFORM=win64 builds
# the 64-bit Windows preset instead and runs its benchmark programs under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
preset=${MIRE_PLATFORM:-linux}
case $preset in
  linux) run=() suffix="" ;;
  win64) run=(cmake/wine-run.sh) suffix=.exe ;;
  *) echo "bench.sh: MIRE_PLATFORM is linux or win64, not $preset" >&2; exit 2 ;;
esac
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" >/dev/null
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true
                          --benchmark_enable_random_interleaving=true)
for program in "build/$preset/bin/"*_bench$suffix; do
  [ -f "$program" ] || continue
  echo "== $(basename "$program" $suffix)"
  "${run[@]}" "$program" "${args[@]}"
done
