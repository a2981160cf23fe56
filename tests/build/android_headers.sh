#!/bin/sh
# Compiles every source of both programs as the Android NDK would at API
# level 21, for each ABI: armeabi-v7a (Clang's Android target, Thumb-2,
# NEON, softfp) and arm64-v8a (AArch64), against Android's own C library
# headers (bionic) and libc++'s, with every warning an error.  It cannot
# link or run: it catches what glibc's headers hide, such as a missing
# include or a function that Android added after API level 21.
# Usage: android_headers.sh <bionic headers folder> [clang++]
# An empty folder name skips the check; a folder without the headers fails.
set -eu
bionic=$1
cxx=${2:-clang++}
here=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "$bionic" ]; then
  echo "SKIP android: CPUBENCH_ANDROID_HEADERS names no bionic headers"
  exit 0
fi
if [ ! -d "$bionic/include" ]; then
  echo "FAIL android: no bionic headers at $bionic"
  exit 1
fi
libcxx=
for v in 14 15 16 17 18 19; do
  [ -d "/usr/lib/llvm-$v/include/c++/v1" ] && libcxx=/usr/lib/llvm-$v/include/c++/v1
done
[ -n "$libcxx" ] || { echo "FAIL android: no libc++ headers (libc++-14-dev)"; exit 1; }
resource=$("$cxx" -print-resource-dir)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# compile <abi> <kernel headers' architecture> <target flags...>: every
# source for one ABI; its lines go to $tmp/<abi>, its status to
# $tmp/<abi>.failed.
compile() {
  abi=$1
  asm=$2
  shift 2
  for src in "$here"/src/*.cpp "$here"/src/*/*.cpp "$here"/src/*/*/*.cpp; do
    if "$cxx" "$@" -std=c++17 -O2 -Wall -Wextra -Werror \
        -nostdinc -nostdinc++ -isystem "$libcxx" -isystem "$resource/include" \
        -isystem "$bionic/include" -isystem "$bionic/kernel/uapi" \
        -isystem "$bionic/kernel/uapi/asm-$asm" \
        -isystem "$bionic/kernel/android/uapi" \
        -I"$here/include" -I"$here/src/platform" -I"$here/src/checks" \
        -I"$here/src/timed/plan" -I"$here/src/timed/cli" -I"$here/src/timed/machine" \
        -I"$here/src/timed/measure" -I"$here/src/timed/analysis" \
        -I"$here/src/timed/report" -I"$here/src/timed/sweep" \
        -I"$here/src/timed/program" \
        -DCPUBENCH_VERSION='"android"' -DCPUBENCH_BUILD_FLAGS='"android"' \
        -DCPUBENCH_LAYOUT_SEED=0 \
        -c "$src" -o /dev/null; then
      echo "ok   $abi ${src#"$here"/}"
    else
      echo "FAIL $abi ${src#"$here"/}"
      touch "$tmp/$abi.failed"
    fi
  done >"$tmp/$abi" 2>&1
}
# The two ABIs side by side.
compile armeabi-v7a arm --target=armv7a-linux-androideabi21 -mthumb \
  -mfpu=neon -mfloat-abi=softfp &
compile arm64-v8a arm64 --target=aarch64-linux-android21 &
wait
cat "$tmp/armeabi-v7a" "$tmp/arm64-v8a"
! ls "$tmp"/*.failed >/dev/null 2>&1
