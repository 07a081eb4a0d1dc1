#!/usr/bin/env bash
# check_runpath.sh PATH RUNPATH [PATH RUNPATH ...]
# Fails unless every ELF object under each PATH (a directory, or one file) carries exactly that
# RUNPATH and no RPATH: an empty entry (a trailing or doubled colon) would make the loader
# search the current directory for the modules these objects load by name. An empty RUNPATH
# argument means none at all; where paths overlap, the later pair decides.
set -uo pipefail
declare -A expected
while [ $# -ge 2 ]; do
  while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    expected[$file]=$2
  done < <(find "$1" -type f -print0)
  shift 2
done
if [ ${#expected[@]} -eq 0 ]; then
  echo "no ELF objects found"
  exit 1
fi
bad=0
for file in "${!expected[@]}"; do
  dynamic=$(readelf -d "$file") || { echo "$file: readelf failed"; bad=1; continue; }
  if grep -q '(RPATH)' <<<"$dynamic"; then
    echo "$file: carries an RPATH"
    bad=1
  fi
  runpath=$(sed -n 's/.*(RUNPATH).*Library runpath: \[\(.*\)\]$/\1/p' <<<"$dynamic")
  if [ "$runpath" != "${expected[$file]}" ]; then
    echo "$file: RUNPATH [$runpath], expected [${expected[$file]}]"
    bad=1
  fi
done
[ "$bad" -eq 0 ] && echo "${#expected[@]} objects carry their RUNPATH exactly"
exit "$bad"
