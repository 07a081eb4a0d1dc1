#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of the build's own: headless, quiet, and
# without the Mono and Gecko add-ons. A 32-bit program runs in the 32-bit prefix
# build/wineprefix, a 64-bit one in the 64-bit prefix build/wineprefix64, which also runs
# 32-bit programs: MIRE_WINEARCH=win64 puts a 32-bit program there, beside 64-bit ones
# (MIRE_WINEPREFIX names another prefix of that kind). A prefix is created on first use.
set -eu
program=${1:?usage: wine-run.sh PROGRAM [ARGUMENTS...]}

# The machine field of the program's PE header: 0x8664 is x86-64.
arch=${MIRE_WINEARCH:-}
if [ -z "$arch" ]; then
  arch=win32
  if [ -f "$program" ]; then
    header=$(od -An -tu4 -j60 -N4 "$program" | tr -d ' ')
    machine=$(od -An -tx2 -j$((header + 4)) -N2 "$program" | tr -d ' ')
    [ "$machine" = 8664 ] && arch=win64
  fi
fi
case $arch in
  win32) name=wineprefix ;;
  win64) name=wineprefix64 ;;
  *) echo "wine-run.sh: MIRE_WINEARCH is win32 or win64, not $arch" >&2; exit 2 ;;
esac
prefix=${MIRE_WINEPREFIX:-$(cd "$(dirname "$0")/.." && pwd)/build/$name}
export WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=${WINEDEBUG:--all}
# winedbg is off, so that a program that crashes ends at once with its failure rather than
# waiting in the debugger until the test times out.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      wineboot -i >/dev/null 2>&1
      wineserver -w
    fi
  ) 9>"$prefix.lock"
fi
# Debian's wineserver wrapper starts the server with -p0: it ends the moment the prefix's last
# program does, and a program starting just then can fail to reach it ("a wine server seems to
# be running, but I cannot connect to it"). The server stays 30 s after the last program
# instead; one already running answers 2 and is left as it is.
wineserver -p30 >/dev/null 2>&1 || true
exec wine "$@"
