#!/usr/bin/env bash
# check_runpath.sh DIR RUNPATH [DIR RUNPATH ...]
# Fails unless every ELF object under each DIR carries exactly that RUNPATH and no RPATH: an
# empty entry (a trailing or doubled colon) would make the loader search the current
# directory for the modules these objects load by name.
set -uo pipefail
bad=0
count=0
while [ $# -ge 2 ]; do
  dir=$1 expected=$2
  shift 2
  while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    count=$((count + 1))
    dynamic=$(readelf -d "$file") || { echo "$file: readelf failed"; bad=1; continue; }
    if grep -q '(RPATH)' <<<"$dynamic"; then
      echo "$file: carries an RPATH"
      bad=1
    fi
    runpath=$(sed -n 's/.*(RUNPATH).*Library runpath: \[\(.*\)\]$/\1/p' <<<"$dynamic")
    if [ "$runpath" != "$expected" ]; then
      echo "$file: RUNPATH [$runpath], expected [$expected]"
      bad=1
    fi
  done < <(find "$dir" -type f -print0)
done
if [ "$count" -eq 0 ]; then
  echo "no ELF objects found"
  exit 1
fi
[ "$bad" -eq 0 ] && echo "$count objects carry their RUNPATH exactly"
exit "$bad"
