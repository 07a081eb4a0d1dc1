#!/usr/bin/env bash
# Installs the build into a fresh prefix, builds programs against it with find_package and with
# pkg-config, and runs them and the installed systype; every installed object carries its
# RUNPATH exactly, and the CMake package answers version requests within its major version.
set -euo pipefail
build=$1
source=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
"$source/../configlibrary/posix/check_runpath.sh" "$prefix/lib" '$ORIGIN' \
  "$prefix/bin" '$ORIGIN/../lib' "$prefix/bin/pciids2db" ''
cmake -S "$source/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
env -u QWVBAS_PROFILE LD_LIBRARY_PATH="$prefix/lib" "$work/consumer/consumer"
"$work/consumer/consumer_static"
cmake -S "$source/versions" -B "$work/versions" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
c++ -std=c++20 "$source/consumer/consumer.cpp" $(pkg-config --cflags --libs mire) \
  -o "$work/pc-consumer"
LD_LIBRARY_PATH="$prefix/lib" "$work/pc-consumer"
grep -q '^hardware type:' <<<"$(env -u QWVBAS_PROFILE "$prefix/bin/systype")"
echo "installed package works"
