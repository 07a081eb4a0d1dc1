#!/usr/bin/env bash
# Installs the build into a fresh prefix, builds a program against it with find_package and
# with pkg-config, and runs both and the installed systype; every installed object carries its
# RUNPATH exactly.
set -euo pipefail
build=$1
source=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
"$source/../configlibrary/posix/check_runpath.sh" "$work/prefix/lib" '$ORIGIN' \
  "$work/prefix/bin" '$ORIGIN/../lib'
cmake -S "$source/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
LD_LIBRARY_PATH="$work/prefix/lib" "$work/consumer/consumer"
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" c++ -std=c++20 "$source/consumer/consumer.cpp" \
  $(PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig" pkg-config --cflags --libs mire) -o "$work/pc-consumer"
LD_LIBRARY_PATH="$work/prefix/lib" "$work/pc-consumer"
env -u QWVBAS_PROFILE "$work/prefix/bin/systype" | grep -q '^hardware type:'
echo "installed package works"
