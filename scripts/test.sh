#!/usr/bin/env bash
# Builds the linux, win32, win64 and asan presets and runs every test of each (the Windows
# tests under Wine, 32-bit and 64-bit), then the tsan preset with the tests that run threads,
# the fuzz preset, whose tests run each fuzz target for a minute, and the docs preset, which
# makes the reference of the public headers (an undocumented declaration fails it) and checks
# it in headless Chromium. Exits non-zero when any build or test fails. The tests run in a
# network namespace of their own. Set-up of a fresh machine included.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1

# The tests run in a network namespace of their own, which has no route off this machine, so
# that nothing they do (a name lookup that falls back to DNS above all) can reach another one.
isolated=(unshare --net)
if ! unshare --net true 2>/dev/null; then
  echo "test.sh: this machine makes no network namespace here (unshare --net needs root);" \
       "the tests run in its own network, the name lookups still in namespaces of their own" >&2
  isolated=()
fi

jobs=$(nproc)
failed=()
for preset in ${MIRE_PRESETS:-linux win32 win64 asan tsan fuzz docs}; do
  echo "== $preset"
  if cmake --preset "$preset" >/dev/null &&
     cmake --build --preset "$preset" -j "$jobs" &&
     "${isolated[@]}" ctest --preset "$preset" -j "$jobs"; then
    :
  else
    failed+=("$preset")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED presets: ${failed[*]}"
  exit 1
fi
echo "all presets passed: ${MIRE_PRESETS:-linux win32 win64 asan tsan fuzz docs}"
