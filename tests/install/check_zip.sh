#!/usr/bin/env bash
# check_zip.sh PACKAGES_DIR VERSION CXX RUNNER TOOLCHAIN OBJDUMP DLLTOOL DLLTOOL_MACHINE
# Unpacks the Windows zip a build made and checks it the way its users take it:
#  - it holds exactly the expected files, and licence notices for every Debian package whose
#    code went into a program or DLL of it (licenses/README.txt names them per image);
#  - the shipped .def files name exactly what the DLLs export;
#  - with mingw-w64 (CXX): a program linked through the import libraries for GNU ld, one linked
#    statically through pkg-config --static, and the CMake package (find_package with the
#    toolchain file) for the shared, config and static libraries;
#  - with an MSVC-compatible toolchain (clang for the msvc target, lld-link, an import library
#    of KERNEL32 made by DLLTOOL): a program without a C runtime linked through the import
#    libraries for MSVC's linker (mire.lib, vyrncfg.lib);
#  - every program runs under Wine (RUNNER) beside the DLLs and the stand-in, and the CMake
#    package answers version requests within its major version.
set -uo pipefail
dir=$1 version=$2 cxx=$3 runner=$4 toolchain=$5 objdump=$6 dlltool=$7 machine=$8
source=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bad=0
fail() {
  echo "$*"
  bad=1
}
# run LOG COMMAND...: runs the command with its output in LOG, shown when it fails.
run() {
  local log=$work/$1
  shift
  "$@" >"$log" 2>&1 || { fail "failed: $*"; cat "$log"; return 1; }
}

zips=("$dir"/mire-"$version"-win*.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || { echo "no single mire-$version zip in $dir"; exit 1; }
zip=${zips[0]}
name=$(basename "$zip" .zip)
(cd "$dir" && sha256sum --quiet -c "$name.zip.sha256") || fail "$name.zip: checksum differs"
unzip -q "$zip" -d "$work" || { echo "cannot unzip $zip"; exit 1; }
top=$work/$name
[ -d "$top" ] || { echo "$zip: no top directory $name"; exit 1; }

# The fixed contents, with the pages of docs/ as the tree holds them (every page but the
# reference's front page, the examples and the images); the notices are checked by what the
# index names.
expected=$(sort <<EOF
CHANGELOG.md
README.md
$(cd "$source/../.." && ls docs/*.md docs/examples/* docs/images/* | grep -vx docs/reference.md)
bin/mire.dll
bin/pciids2db.exe
bin/systype.exe
bin/vyrncfg.dll
include/mire/mire.h
include/mire/mire_base.h
include/mire/mire_config.h
include/mire/mire_digest.h
include/mire/mire_format.h
include/mire/mire_ipc.h
include/mire/mire_net.h
include/mire/mire_runtime.h
include/mire/mire_text.h
include/mire/mire_version.h
include/mire/vyrncfg.h
lib/cmake/mire/mire-config-version.cmake
lib/cmake/mire/mire-config.cmake
lib/cmake/mire/mireTargets-relwithdebinfo.cmake
lib/cmake/mire/mireTargets.cmake
lib/libmire.a
lib/libmire.dll.a
lib/libvyrncfg.dll.a
lib/mire.def
lib/mire.lib
lib/pkgconfig/mire.pc
lib/vyrncfg.def
lib/vyrncfg.lib
standin/qwvbas32.dll
EOF
)
got=$(cd "$top" && find . -type f ! -path './licenses/*' | sed 's#^\./##' | sort)
diff -u <(echo "$expected") <(echo "$got") >"$work/contents.diff" ||
  { fail "$name: contents differ from the expected (-) list:"; cat "$work/contents.diff"; }

index=$top/licenses/README.txt
for image in bin/mire.dll bin/vyrncfg.dll bin/systype.exe bin/pciids2db.exe standin/qwvbas32.dll; do
  base=$(basename "$image")
  holds=$(sed -n "s/^$base: //p" "$index" 2>/dev/null)
  [ -n "$holds" ] || { fail "licenses/README.txt names nothing for $base"; continue; }
  for package in ${holds//,/ }; do
    [ -s "$top/licenses/$package.txt" ] || fail "$base holds code of $package, without its notice"
  done
done
for ref in $(cat "$top"/licenses/*.txt |
             grep -oE '/usr/share/common-licenses/[A-Za-z0-9+-]+(\.[0-9]+)?' | sort -u); do
  [ -s "$top/licenses/common/$(basename "$ref")" ] || fail "no licenses/common/$(basename "$ref")"
done

# The .def files against the DLLs' export tables.
for dll in mire vyrncfg; do
  exported=$("$objdump" -p "$top/bin/$dll.dll" |
             sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^\t\[ *[0-9]*\] //p' | sort)
  defined=$(sed -n '/^EXPORTS/,$s/^ \{1,\}\([A-Za-z_][A-Za-z0-9_]*\).*/\1/p' "$top/lib/$dll.def" | sort)
  [ -n "$exported" ] && [ "$exported" = "$defined" ] || fail "lib/$dll.def differs from $dll.dll's exports"
  grep -qx "LIBRARY $dll.dll" "$top/lib/$dll.def" || fail "lib/$dll.def names another DLL"
done

# Each program runs in a directory of its own beside the DLLs and the stand-in.
deploy() {
  mkdir -p "$1"
  cp "$top/bin/mire.dll" "$top/bin/vyrncfg.dll" "$top/standin/qwvbas32.dll" "$1/"
}
imports() {
  "$objdump" -p "$1" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z'
}

inc=$top/include/mire
deploy "$work/gnu"
# The compiler's own runtime linked in, as the DLLs have theirs, so that the program needs no
# DLL of the toolchain.
if run gnu.log "$cxx" -std=c++20 -DCONSUMER_CALLS_VYRNCFG "$source/consumer/consumer.cpp" -I"$inc" \
     -L"$top/lib" -lmire -lvyrncfg -static-libgcc -static-libstdc++ -o "$work/gnu/consumer.exe"; then
  grep -qx mire.dll <<<"$(imports "$work/gnu/consumer.exe")" || fail "consumer.exe does not import mire.dll"
  run gnu-run.log env -u QWVBAS_PROFILE "$runner" "$work/gnu/consumer.exe"
fi

flags=$(PKG_CONFIG_LIBDIR=$top/lib/pkgconfig pkg-config --static --cflags --libs mire)
mkdir -p "$work/static"
if run static.log "$cxx" -std=c++20 "$source/consumer/consumer.cpp" $flags -static \
     -o "$work/static/consumer.exe"; then
  if grep -qx mire.dll <<<"$(imports "$work/static/consumer.exe")"; then
    fail "the static link (pkg-config --static: $flags) imports mire.dll"
  fi
  run static-run.log "$runner" "$work/static/consumer.exe"
fi

case $machine in
  i386) triple=i686-pc-windows-msvc lld_machine=x86 exit_process=ExitProcess@4 ;;
  i386:x86-64) triple=x86_64-pc-windows-msvc lld_machine=x64 exit_process=ExitProcess ;;
  *) echo "unknown machine $machine"; exit 1 ;;
esac
deploy "$work/msvc"
printf 'LIBRARY kernel32.dll\nEXPORTS\n    %s\n' "$exit_process" >"$work/kernel32.def"
if run msvc.log clang --target=$triple -ffreestanding -fno-builtin -fno-stack-protector -O1 \
       -I"$inc" -c "$source/consumer/msvc_consumer.c" -o "$work/msvc_consumer.obj" &&
   run msvc.log "$dlltool" -m "$machine" -k -d "$work/kernel32.def" -l "$work/kernel32.lib" &&
   run msvc.log lld-link /nologo /machine:$lld_machine /subsystem:console /entry:start \
       /nodefaultlib "$work/msvc_consumer.obj" "$top/lib/mire.lib" "$top/lib/vyrncfg.lib" \
       "$work/kernel32.lib" /out:"$work/msvc/consumer.exe"; then
  [ "$(imports "$work/msvc/consumer.exe" | sort | tr '\n' ' ')" = "kernel32.dll mire.dll vyrncfg.dll " ] ||
    fail "the MSVC-linked consumer imports $(imports "$work/msvc/consumer.exe" | tr '\n' ' ')"
  run msvc-run.log env -u QWVBAS_PROFILE "$runner" "$work/msvc/consumer.exe"
fi

if run cmake.log cmake -S "$source/consumer" -B "$work/cmake" -G Ninja \
     -DCMAKE_TOOLCHAIN_FILE="$toolchain" -Dmire_DIR="$top/lib/cmake/mire" &&
   run cmake.log cmake --build "$work/cmake"; then
  deploy "$work/cmake"
  run cmake-run.log env -u QWVBAS_PROFILE "$runner" "$work/cmake/consumer.exe"
  run cmake-run.log "$runner" "$work/cmake/consumer_static.exe"
fi
run versions.log cmake -S "$source/versions" -B "$work/versions" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -Dmire_DIR="$top/lib/cmake/mire"

[ "$bad" -eq 0 ] && echo "$name.zip holds what it should, and programs link against it and run"
exit "$bad"
