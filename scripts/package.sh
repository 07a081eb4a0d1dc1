#!/usr/bin/env bash
# scripts/package.sh DIR
# Makes every package into DIR: the Debian packages of the linux build (libmire5,
# qwvbas32-standin, libmire-dev, mire-tools) and the zips of the Windows builds
# (mire-<version>-win32.zip, mire-<version>-win64.zip), each from a library-only build of its
# preset under build/package/<preset>, each with a SHA-256 checksum file beside it.
# MIRE_PACKAGE_PRESETS="linux" limits it to some presets. Set-up of a fresh machine included.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: scripts/package.sh DIR" >&2
  exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."
bash scripts/setup.sh
for preset in ${MIRE_PACKAGE_PRESETS:-linux win32 win64}; do
  echo "== $preset"
  bash cmake/make-package.sh "$preset" "build/package/$preset" "$out"
done
