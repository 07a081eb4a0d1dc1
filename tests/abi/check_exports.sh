#!/usr/bin/env bash
# check_exports.sh check|record BIN_DIR MAJOR OBJDUMP
# The DLLs' export tables against the lists of their major version,
# tests/abi/v<MAJOR>/<dll>.exports (one name a line, as both Windows targets export them).
#   check   fails when a listed name is no longer exported; names exported beyond the list
#           are listed and allowed. A new major version needs lists of its own first.
#   record  writes the lists from the DLLs in BIN_DIR (scripts/abi-record.sh).
# The exports are imported by name; their ordinals follow the order of the names and are no
# part of the interface.
set -uo pipefail
export LC_ALL=C
mode=$1 bin=$2 major=$3 objdump=$4
baseline=$(cd "$(dirname "$0")" && pwd)/v$major

exports() {
  "$objdump" -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^\t\[ *[0-9]*\] //p' | sort
}

case $mode in
  record)
    mkdir -p "$baseline"
    for dll in mire.dll vyrncfg.dll; do
      names=$(exports "$bin/$dll")
      [ -n "$names" ] || { echo "$bin/$dll exports nothing"; exit 1; }
      {
        echo "# The exports of $dll in major version $major: each stays until the major version changes."
        echo "$names"
      } >"$baseline/$dll.exports"
      echo "recorded $baseline/$dll.exports"
    done
    ;;
  check)
    if [ ! -d "$baseline" ]; then
      echo "no export lists for major version $major: record them with scripts/abi-record.sh"
      exit 1
    fi
    bad=0
    for dll in mire.dll vyrncfg.dll; do
      listed=$(grep -v '^#' "$baseline/$dll.exports" | sort)
      exported=$(exports "$bin/$dll")
      missing=$(comm -23 <(echo "$listed") <(echo "$exported"))
      added=$(comm -13 <(echo "$listed") <(echo "$exported"))
      if [ -n "$missing" ]; then
        echo "$dll no longer exports what major version $major keeps:" $missing
        bad=1
      else
        echo "$dll exports the names of major version $major (beyond them:" ${added:-nothing}")"
      fi
    done
    exit "$bad"
    ;;
  *)
    echo "usage: check_exports.sh check|record BIN_DIR MAJOR OBJDUMP" >&2
    exit 2
    ;;
esac
