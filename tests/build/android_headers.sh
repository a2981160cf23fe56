#!/bin/sh
# Compiles every source of both programs as the Android NDK would for
# armeabi-v7a at API level 21 (Clang's Android target, Thumb-2, NEON,
# softfp), against Android's own C library headers (bionic) and libc++'s,
# with every warning an error.  It cannot link or run: it catches what
# glibc's headers hide, such as a missing include or a function that
# Android added after API level 21.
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
status=0
for src in "$here"/src/*.cpp "$here"/src/*/*.cpp "$here"/src/*/*/*.cpp; do
  if "$cxx" --target=armv7a-linux-androideabi21 -mthumb -mfpu=neon \
      -mfloat-abi=softfp -std=c++17 -O2 -Wall -Wextra -Werror \
      -nostdinc -nostdinc++ -isystem "$libcxx" -isystem "$resource/include" \
      -isystem "$bionic/include" -isystem "$bionic/kernel/uapi" \
      -isystem "$bionic/kernel/uapi/asm-arm" \
      -isystem "$bionic/kernel/android/uapi" \
      -I"$here/include" -I"$here/src/platform" -I"$here/src/checks" \
      -I"$here/src/timed/cli" -I"$here/src/timed/machine" \
      -I"$here/src/timed/measure" -I"$here/src/timed/analysis" \
      -I"$here/src/timed/report" \
      -DCPUBENCH_VERSION='"android"' -DCPUBENCH_BUILD_FLAGS='"android"' \
      -c "$src" -o /dev/null; then
    echo "ok   ${src#"$here"/}"
  else
    echo "FAIL ${src#"$here"/}"
    status=1
  fi
done
exit $status
