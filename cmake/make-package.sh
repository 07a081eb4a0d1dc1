#!/usr/bin/env bash
# make-package.sh PRESET BUILD_DIR OUT_DIR
# Makes the packages of a preset: a library-only build of it (no tests, benchmarks or fuzzers)
# in BUILD_DIR for the prefix /usr, then CPack (MirePackage.cmake): the Debian packages on
# linux, the zip on Windows, each with its SHA-256 checksum file, put into OUT_DIR.
set -euo pipefail
preset=$1
mkdir -p "$2" "$3"
build=$(cd "$2" && pwd) out=$(cd "$3" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$source" --preset "$preset" -B "$build" -DMIRE_TESTS=OFF -DMIRE_BENCH=OFF \
  -DMIRE_FUZZ=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build"
staging=$build/cpack
rm -rf "$staging"
(cd "$build" && cpack -B "$staging" >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log"; exit 1; }
made=$(find "$staging" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.zip' -o -name '*.sha256' \))
[ -n "$made" ] || { echo "make-package.sh: CPack made no package" >&2; exit 1; }
for file in $made; do
  mv -f "$file" "$out/"
  echo "made $out/$(basename "$file")"
done
