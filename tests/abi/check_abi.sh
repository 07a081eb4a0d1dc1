#!/usr/bin/env bash
# check_abi.sh check|record BIN_DIR MAJOR
# The binary interface of the linux shared libraries in BIN_DIR against the baseline of their
# major version, tests/abi/v<MAJOR>/<library>.abi (libabigail's abidw output, from a
# RelWithDebInfo build with the linux preset's compiler).
#   check   fails when a function or variable of the baseline is no longer exported, when its
#           type or a public type it reaches changed, or when the soname did; what is added is
#           listed and allowed. A new major version needs a baseline of its own first.
#   record  writes the baseline from the libraries in BIN_DIR (scripts/abi-record.sh).
# Only the types declared in the installed headers count; records they leave opaque may
# change inside.
set -uo pipefail
export LC_ALL=C
mode=$1 bin=$2 major=$3
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
baseline=$here/v$major
libraries=("libmire.so.$major" libvyrncfg.so)

# write_abi LIBRARY OUT: the library's interface as abidw sees it: the exported functions and
# variables and the types the installed headers declare, located by file name only (nothing of
# this machine's paths). The baseline and the build are both read this way, then compared as
# two such files.
write_abi() {
  local options=() header
  for header in "$source"/support/mire*.h "$source"/support/*/mire_*.h \
                "$source/configlibrary/vyrncfg.h"; do
    options+=(--header-file "$header")
  done
  abidw --no-corpus-path --no-comp-dir-path --short-locs --no-elf-needed --type-id-style hash \
    --drop-undefined-syms --drop-private-types --exported-interfaces-only "${options[@]}" \
    "$1" --out-file "$2"
}

case $mode in
  record)
    mkdir -p "$baseline"
    for library in "${libraries[@]}"; do
      write_abi "$bin/$library" "$baseline/$library.abi" || exit 1
      echo "recorded $baseline/$library.abi"
    done
    ;;
  check)
    if [ ! -d "$baseline" ]; then
      echo "no baseline for major version $major: record it with scripts/abi-record.sh (a new"
      echo "major version may change the interface, and is then held to its own baseline)"
      exit 1
    fi
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    bad=0
    for library in "${libraries[@]}"; do
      write_abi "$bin/$library" "$work/$library.abi" || exit 1
      report=$(abidiff --no-added-syms "$baseline/$library.abi" "$work/$library.abi")
      status=$?
      if [ "$status" -ne 0 ]; then
        echo "$library: the binary interface of major version $major changed (abidiff $status):"
        echo "$report"
        bad=1
        continue
      fi
      added=$(abidiff --stat "$baseline/$library.abi" "$work/$library.abi" |
              sed -n 's/^.*changes summary: [0-9]* Removed, [0-9]* Changed.*, \([0-9]* Added\)/\1/p' |
              tr '\n' ' ')
      echo "$library: keeps the interface of major version $major (beyond it: ${added:-nothing})"
    done
    exit "$bad"
    ;;
  *)
    echo "usage: check_abi.sh check|record BIN_DIR MAJOR" >&2
    exit 2
    ;;
esac
