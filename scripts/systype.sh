#!/usr/bin/env bash
# The main job: builds the library for this machine and prints its system type through it.
# Arguments go to the systype program (try --help). Set MIRE_PLATFORM=win32 or win64 to run
# the 32-bit or 64-bit Windows build under Wine instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
preset=${MIRE_PLATFORM:-linux}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target systype >/dev/null
case $preset in
  win32 | win64) exec cmake/wine-run.sh "build/$preset/bin/systype.exe" "$@" ;;
esac
exec "build/$preset/bin/systype" "$@"
