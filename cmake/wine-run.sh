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
# One lock, held only here, for making the prefix and for starting its server.
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/system.reg" ]; then
  wineboot -i </dev/null >/dev/null 2>&1 9>&-
  wineserver -w 9>&-
fi
# Debian's wineserver wrapper starts the server with -p0: it ends the moment the prefix's last
# program does, and a program starting just then can fail to reach it ("a wine server seems to
# be running, but I cannot connect to it"). The server stays 30 s after the last program
# instead (one already running answers 2 and is left as it is). A new server's first program
# starts Wine's own services, which keep its output open for as long as the server lives, so
# that a test's output would not end with its program: that first program is a throwaway one
# with no output.
if wineserver -p30 </dev/null >/dev/null 2>&1 9>&-; then
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
fi
exec 9>&-
exec wine "$@"
