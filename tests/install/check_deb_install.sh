#!/usr/bin/env bash
# check_deb_install.sh PACKAGES_DIR VERSION
# Installs the Debian packages with dpkg -i, builds programs against the installed files with
# pkg-config (shared and static) and with find_package, runs them and the installed tools,
# checks that a program linked with the library gets its dependency from the shlibs entry,
# then removes and purges the packages and checks that nothing of them is left.
#
# It runs in a mount namespace of its own whose /usr, /etc and /var are overlays that vanish
# with it: dpkg works on the machine's real system and database, but neither the machine nor
# any program running beside the test ever sees the packages (the stand-in installed into the
# system's library directory would answer other tests' loads of the base library). Needs root,
# as dpkg -i does (CI runs as root); skipped otherwise.
set -euo pipefail
if [ "${MIRE_DEB_OVERLAY:-}" != 1 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "check_deb_install: installing packages with dpkg needs root; not run" >&2
    exit 77
  fi
  if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "check_deb_install: no mount namespace can be made here; not run" >&2
    exit 77
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  status=0
  MIRE_DEB_OVERLAY=1 MIRE_DEB_WORK=$work unshare --mount --propagation private \
    bash "$0" "$@" || status=$?
  exit "$status"
fi

dir=$(cd "$1" && pwd) version=$2
major=${version%%.*}
source=$(cd "$(dirname "$0")" && pwd)
work=$MIRE_DEB_WORK
mount -t tmpfs tmpfs "$work"
for top in usr etc var; do
  mkdir -p "$work/upper/$top" "$work/overlay-work/$top"
  mount -t overlay overlay \
    -o "lowerdir=/$top,upperdir=$work/upper/$top,workdir=$work/overlay-work/$top" "/$top" || {
    echo "check_deb_install: no overlay over /$top can be made here; not run" >&2
    exit 77
  }
done
cd "$work"
arch=$(dpkg --print-architecture)
packages=("libmire$major" qwvbas32-standin libmire-dev mire-tools)
debs=()
for package in "${packages[@]}"; do
  debs+=("$dir/${package}_$version-1_$arch.deb")
done

step() {
  echo "-- $*"
}

step "dpkg -i ${packages[*]}"
dpkg -i "${debs[@]}" >dpkg.log 2>&1 || { cat dpkg.log; exit 1; }
for package in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$package")" = "install ok installed" ] || {
    echo "$package is not installed"
    exit 1
  }
  dpkg -L "$package" >>installed.txt
done
grep -q "libmire.so.$major " <<<"$(ldconfig -p)" || { echo "ldconfig does not know libmire.so.$major"; exit 1; }

step "pkg-config: shared and static"
[ "$(pkg-config --modversion mire)" = "$version" ]
c++ -std=c++20 "$source/consumer/consumer.cpp" $(pkg-config --cflags --libs mire) -o pc-consumer
grep -q "NEEDED.*\[libmire.so.$major\]" <<<"$(readelf -d pc-consumer)"
./pc-consumer
c++ -std=c++20 "$source/consumer/consumer.cpp" $(pkg-config --static --cflags --libs mire) \
  -static -o static-consumer 2>static.log || { cat static.log; exit 1; }
if grep -q NEEDED <<<"$(readelf -d static-consumer)"; then
  echo "the static link still needs shared objects:"
  readelf -d static-consumer | grep NEEDED
  exit 1
fi
./static-consumer

step "dpkg-shlibdeps: a program linked with libmire.so.$major depends on libmire$major"
mkdir -p shlibs/debian
printf 'Source: consumer\n\nPackage: consumer\nArchitecture: any\n' >shlibs/debian/control
depends=$(cd shlibs && dpkg-shlibdeps -O ../pc-consumer 2>&1)
grep -q "libmire$major (>= $version-1)" <<<"$depends" || { echo "$depends"; exit 1; }

step "find_package(mire): the shared, config and static libraries; version requests"
cmake -S "$source/consumer" -B consumer -G Ninja >consumer.log 2>&1 &&
  cmake --build consumer >>consumer.log 2>&1 || { cat consumer.log; exit 1; }
env -u QWVBAS_PROFILE consumer/consumer
consumer/consumer_static
cmake -S "$source/versions" -B versions >versions.log 2>&1 || { cat versions.log; exit 1; }

step "the tools: systype through the installed libraries; a device database from pci.ids"
grep -q '^hardware type:' <<<"$(env -u QWVBAS_PROFILE systype)"
grep -q '^usage: pciids2db' <<<"$(pciids2db --help)"
if [ -f /usr/share/misc/pci.ids ]; then
  pciids2db >devices.db
  vendor=$(sed -n 's/^8086  //p' /usr/share/misc/pci.ids)
  names=$(./pc-consumer devices.db 8086 1237)
  [ "${names%%$'\t'*}" = "$vendor" ] || { echo "8086 1237: [$names], vendor [$vendor]"; exit 1; }
else
  echo "no /usr/share/misc/pci.ids (package pci.ids): the database is not built"
fi

step "dpkg -r, dpkg -P: nothing of the packages is left"
dpkg -r "${packages[@]}" >>dpkg.log 2>&1 && dpkg -P "${packages[@]}" >>dpkg.log 2>&1 ||
  { cat dpkg.log; exit 1; }
for package in "${packages[@]}"; do
  if grep -q installed <<<"$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)"; then
    echo "$package is still installed"
    exit 1
  fi
done
left=0
while IFS= read -r path; do
  if [ -e "$path" ] && [ ! -d "$path" ]; then
    echo "left behind: $path"
    left=1
  fi
done <installed.txt
[ "$left" -eq 0 ] || exit 1
if grep -q "libmire.so.$major " <<<"$(ldconfig -p)"; then
  echo "ldconfig still knows libmire.so.$major"
  exit 1
fi
echo "the packages install, work and go again"
