#!/usr/bin/env bash
# check_debs.sh PACKAGES_DIR VERSION
# Checks the Debian packages a build made, without installing them: each package's control
# fields (name, version, architecture, section, relations, dependencies from the shared
# objects' needs), its exact list of files with their modes and links, the runtime's shlibs
# entry and ldconfig calls, the soname and RUNPATH of each object, and the checksums.
set -uo pipefail
dir=$1 version=$2
major=${version%%.*}
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=usr/lib/$multiarch
release=$version-1
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bad=0
fail() {
  echo "$*"
  bad=1
}

# field PACKAGE NAME EXPECTED: the control field is exactly EXPECTED.
field() {
  local got
  got=$(dpkg-deb -f "$deb" "$2")
  [ "$got" = "$3" ] || fail "$1: $2 is [$got], expected [$3]"
}
# depends PACKAGE ENTRY...: each entry is one of the package's Depends.
depends() {
  local package=$1 entry got
  shift
  got=$(dpkg-deb -f "$deb" Depends | sed 's/, /\n/g')
  for entry in "$@"; do
    grep -qxE "$entry" <<<"$got" || fail "$package: Depends [$got] lacks [$entry]"
  done
}
# contents PACKAGE: the package holds exactly the lines on standard input, as
# "mode path[ -> target]", every entry owned by root.
contents() {
  local got
  got=$(dpkg-deb -c "$deb" | awk '
    $2 != "root/root" { print "owner " $2 " of " $6 }
    { path = $6; sub(/^\.\//, "", path); sub(/\/$/, "", path)
      if (path == "") next
      line = $1 " " path; for (i = 7; i <= NF; i++) line = line " " $i; print line }' | sort)
  if ! diff -u <(sort) <(echo "$got") >"$work/diff"; then
    fail "$1: contents differ from the expected (-) list:"
    cat "$work/diff"
  fi
}

# The pages of docs/ that the development files carry beside the README, as the tree holds
# them: every page but the reference's front page, the examples and the images.
docs_files() {
  (cd "$source" && ls docs/*.md docs/examples/* docs/images/* | grep -vx docs/reference.md)
}

for package in "libmire$major" qwvbas32-standin libmire-dev mire-tools; do
  deb=$dir/${package}_${release}_$arch.deb
  if [ ! -f "$deb" ]; then
    fail "missing $deb"
    continue
  fi
  field "$package" Package "$package"
  field "$package" Version "$release"
  field "$package" Architecture "$arch"
  dpkg-deb -x "$deb" "$work/root"
  dpkg-deb -e "$deb" "$work/control-$package"
  (cd "$work/root" && md5sum --quiet -c "$work/control-$package/md5sums") ||
    fail "$package: files do not match md5sums"
  case $package in
    "libmire$major")
      field "$package" Section libs
      field "$package" Recommends qwvbas32
      depends "$package" 'libc6 \(>= [0-9.]+\)' 'libacl1 \(>= [0-9.]+\)'
      contents "$package" <<EOF
drwxr-xr-x usr
drwxr-xr-x usr/lib
drwxr-xr-x $lib
lrwxrwxrwx $lib/libmire.so.$major -> libmire.so.$version
-rw-r--r-- $lib/libmire.so.$version
-rw-r--r-- $lib/libvyrncfg.so
EOF
      [ "$(cat "$work/control-$package/shlibs")" = "libmire $major libmire$major (>= $release)" ] ||
        fail "$package: shlibs is [$(cat "$work/control-$package/shlibs")]"
      for script in postinst postrm; do
        grep -qx $'\tldconfig' "$work/control-$package/$script" ||
          fail "$package: $script does not run ldconfig"
      done
      ;;
    qwvbas32-standin)
      field "$package" Section libs
      field "$package" Provides qwvbas32
      field "$package" Conflicts qwvbas32
      field "$package" Replaces qwvbas32
      depends "$package" 'libc6 \(>= [0-9.]+\)'
      contents "$package" <<EOF
drwxr-xr-x usr
drwxr-xr-x usr/lib
drwxr-xr-x $lib
-rw-r--r-- $lib/qwvbas32.dll
EOF
      ;;
    libmire-dev)
      field "$package" Section libdevel
      depends "$package" "libmire$major \\(= $release\\)" libacl1-dev
      {
        echo "drwxr-xr-x usr"
        echo "drwxr-xr-x usr/include"
        echo "drwxr-xr-x usr/include/mire"
        for header in mire.h mire_base.h mire_config.h mire_digest.h mire_format.h mire_ipc.h \
                      mire_net.h mire_runtime.h mire_text.h mire_version.h vyrncfg.h; do
          echo "-rw-r--r-- usr/include/mire/$header"
        done
        cat <<EOF
drwxr-xr-x usr/lib
drwxr-xr-x $lib
drwxr-xr-x $lib/cmake
drwxr-xr-x $lib/cmake/mire
-rw-r--r-- $lib/cmake/mire/mire-config-version.cmake
-rw-r--r-- $lib/cmake/mire/mire-config.cmake
-rw-r--r-- $lib/cmake/mire/mireTargets-relwithdebinfo.cmake
-rw-r--r-- $lib/cmake/mire/mireTargets.cmake
-rw-r--r-- $lib/libmire.a
lrwxrwxrwx $lib/libmire.so -> libmire.so.$major
drwxr-xr-x $lib/pkgconfig
-rw-r--r-- $lib/pkgconfig/mire.pc
drwxr-xr-x usr/share
drwxr-xr-x usr/share/doc
drwxr-xr-x usr/share/doc/mire
-rw-r--r-- usr/share/doc/mire/CHANGELOG.md
-rw-r--r-- usr/share/doc/mire/README.md
drwxr-xr-x usr/share/doc/mire/docs
drwxr-xr-x usr/share/doc/mire/docs/examples
drwxr-xr-x usr/share/doc/mire/docs/images
EOF
        docs_files | sed 's#^#-rw-r--r-- usr/share/doc/mire/#'
      } | contents "$package"
      ;;
    mire-tools)
      field "$package" Section utils
      field "$package" Recommends pci.ids
      depends "$package" "libmire$major \\(= $release\\)" 'libc6 \(>= [0-9.]+\)' \
        'libstdc\+\+6 \(>= [0-9.]+\)'
      contents "$package" <<EOF
drwxr-xr-x usr
drwxr-xr-x usr/bin
-rwxr-xr-x usr/bin/pciids2db
-rwxr-xr-x usr/bin/systype
EOF
      ;;
  esac
done

# The objects, as installed: the soname and its link, RUNPATHs exactly as the loader needs
# them (the config library finds the base library beside itself, systype the config library),
# and no debugging information left in.
root=$work/root
soname=$(readelf -d "$root/$lib/libmire.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]$/\1/p')
[ "$soname" = "libmire.so.$major" ] || fail "libmire.so.$version: soname [$soname]"
if ! runpaths=$("$(dirname "$0")/../configlibrary/posix/check_runpath.sh" "$root/$lib" \
                '$ORIGIN' "$root/usr/bin/systype" "\$ORIGIN/../lib/$multiarch" \
                "$root/usr/bin/pciids2db" ''); then
  fail "$runpaths"
fi
for object in "$root/$lib"/*.so* "$root/$lib/qwvbas32.dll" "$root"/usr/bin/*; do
  [ -L "$object" ] && continue
  if grep -q '\.debug_info' <<<"$(readelf -S "$object")"; then
    fail "$object: not stripped"
  fi
done

[ "$bad" -eq 0 ] && echo "the packages hold what they should"
exit "$bad"
