#!/usr/bin/env bash
# Records the binary-interface baseline of the current major version, tests/abi/v<major>/:
# libabigail's view of the linux libraries from the linux preset and the DLLs' export lists
# from the win32 preset. Run it at a release, and when the major version changes; the tests
# (abi_libraries, abi_exports) then hold every later change to it. Set-up included.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
major=$(sed -n 's/^#define MIRE_VERSION_MAJOR \([0-9]*\)$/\1/p' support/mire_version.h)
for preset in linux win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target mire_shared vyrncfg
done
bash tests/abi/check_abi.sh record build/linux/bin "$major"
bash tests/abi/check_exports.sh record build/win32/bin "$major" i686-w64-mingw32-objdump
git status --short tests/abi
