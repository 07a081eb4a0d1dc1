#!/usr/bin/env bash
# Long oracle run of the decimal conversion (linux): VALUES random doubles, each converted in
# all ten modes and compared with glibc's printf and std::to_chars, spread over JOBS processes
# with distinct seeds. Prints the conversions and mismatches per mode; exits non-zero on any
# mismatch.
#   scripts/dtoa-check.sh [VALUES (default 10000000)] [JOBS (default: all cores)] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
values=${1:-10000000}
jobs=${2:-$(nproc)}
build=${3:-build/linux}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset linux -B "$build" >/dev/null
fi
cmake --build "$build" --target dtoa_check >/dev/null

per=$(( (values + jobs - 1) / jobs ))
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pids=()
for j in $(seq 1 "$jobs"); do
  "$build/bin/dtoa_check" --count "$per" --seed "$((1000 + j))" >"$out/$j.txt" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done

grep -h MISMATCH "$out"/*.txt | head -50 || true
awk '
  /^mode [0-9]:/ { m = $2; sub(":", "", m); conv[m] += $3; bad[m] += $5 }
  /^modes -1 and 10:/ { conv["-1/10"] += $5; bad["-1/10"] += $7 }
  END {
    for (m = 0; m <= 9; m++) { printf "mode %d: %d conversions, %d mismatches\n", m, conv[m], bad[m]; tc += conv[m]; tb += bad[m] }
    printf "modes -1 and 10: %d conversions, %d mismatches\n", conv["-1/10"], bad["-1/10"]
    tc += conv["-1/10"]; tb += bad["-1/10"]
    printf "total: %d conversions, %d mismatches\n", tc, tb
  }' "$out"/*.txt
echo "seeds 1001 to $((1000 + jobs)), $per values each"
exit $status
