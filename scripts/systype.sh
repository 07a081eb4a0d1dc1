#!/usr/bin/env bash
# The main job: builds the library for this machine and prints its system type through it.
# Arguments go to the systype program (try --help). Set MIRE_PLATFORM=win32 to run the
# Windows build under Wine instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
preset=${MIRE_PLATFORM:-linux}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target systype >/dev/null
if [ "$preset" = win32 ]; then
  exec cmake/wine-run.sh build/win32/bin/systype.exe "$@"
fi
exec "build/$preset/bin/systype" "$@"
