#!/usr/bin/env bash
# Installs every build and test dependency on a Debian machine.
# Idempotent: when everything is present it prints nothing and changes nothing.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config clang-format clang libclang-rt-14-dev
  googletest libgtest-dev libbenchmark-dev
  libfmt-dev  # only the format benchmark's peer
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine32:i386 wine64
  libicu-dev libssl-dev libpci-dev pci.ids
  acl libacl1-dev
  locales
  iproute2
  doxygen chromium fonts-dejavu-core python3  # the reference and its browser check
  gnuplot-nox  # only the benchmark chart
  dpkg-dev zip unzip  # the packages: CPack's Debian packages and zips
  abigail-tools       # the binary-interface check (abidw, abidiff)
  llvm lld            # import libraries for MSVC (llvm-dlltool) and the check of them (lld-link)
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# Wine's 32-bit part lives in the i386 architecture, which must be known before the package lists are read.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq >/dev/null
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
