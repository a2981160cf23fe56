#!/usr/bin/env bash
# Installs what the tests need (Debian packages, when something is missing)
# and runs every test leg.  A CMake leg is a preset of CMakePresets.json,
# configured, built and tested under its own name; the other legs are the
# format check, valgrind memcheck runs of both programs (on the gcc-O3
# build, which it builds itself) and the compile check against Android's headers
# (skipped when CPUBENCH_ANDROID_HEADERS names none).
#
# Usage: tests/run_all.sh [leg ...]    (default: every leg)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)
logs=$root/build/logs
mkdir -p "$logs"

# --- what the tests need -------------------------------------------------
need=()
have() { command -v "$1" >/dev/null 2>&1; }
have cmake || need+=(cmake)
have g++ || need+=(g++)
have clang++ || need+=(clang)
have clang-format || need+=(clang-format)
have valgrind || need+=(valgrind)
have python3 || need+=(python3)
have script || need+=(bsdutils)
have setpriv || need+=(util-linux)
have ld.lld || need+=(lld)
/usr/bin/python3 -c 'import matplotlib' >/dev/null 2>&1 || need+=(python3-matplotlib)
have qemu-arm && have qemu-aarch64 || need+=(qemu-user)
have arm-linux-gnueabihf-g++ || need+=(g++-arm-linux-gnueabihf)
have arm-linux-gnueabi-g++ || need+=(g++-arm-linux-gnueabi)
have aarch64-linux-gnu-g++ || need+=(g++-aarch64-linux-gnu)
[ -d /usr/lib/llvm-14/include/c++/v1 ] || need+=(libc++-14-dev)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
if [ ${#need[@]} -gt 0 ]; then
  echo "== installing: ${need[*]}"
  sudo=
  [ "$(id -u)" = 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# --- the tally -----------------------------------------------------------
passed=0
failed=()
skipped=()
ok() {
  echo "ok   $1${2:+ ($2)}"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL $1, log follows"
  tail -n 60 "$logs/$1.log"
  failed+=("$1")
}
skip() {
  echo "skip $1: $2"
  skipped+=("$1")
}

# --- the legs ------------------------------------------------------------
# preset <name>: configure, build and test one preset.
preset() {
  local start=$SECONDS
  if { cmake --preset "$1" &&
       cmake --build --preset "$1" -j "$jobs" &&
       ctest --preset "$1" -j "$jobs"; } >"$logs/$1.log" 2>&1; then
    local tests skipped_tests
    tests=$(grep -Eo 'out of [0-9]+' "$logs/$1.log" | tail -1 | sed 's/out of //')
    skipped_tests=$(grep -c ' (Skipped)$' "$logs/$1.log" || true)
    ok "$1" "$((SECONDS - start)) s, $tests tests, $skipped_tests skipped here"
  else
    fail "$1"
  fi
}

# step <name> <command...>: a leg that is not a CMake build.
step() {
  local name=$1
  shift
  "$@" >"$logs/$name.log" 2>&1
}

run_leg() {
  case $1 in
    memcheck)
      # One run of the optimised cpubench: no errors and no leaks; and a
      # short one of cpubench-timed with its sampler and copies: no errors,
      # nothing lost (what its tables keep to the end is still reachable).
      if step memcheck sh -c 'cmake --preset gcc-O3 &&
           cmake --build --preset gcc-O3 -j "$1" --target cpubench cpubench-timed &&
           valgrind --tool=memcheck --error-exitcode=1 --leak-check=full \
             --errors-for-leak-kinds=all --show-leak-kinds=all \
             build/gcc-O3/cpubench &&
           valgrind --tool=memcheck --error-exitcode=1 --leak-check=full \
             --errors-for-leak-kinds=definite,indirect \
             build/gcc-O3/cpubench-timed --seconds 0.3 --repeat 1 --sensors 0.1 \
             --copies 2 --only dhrystone' sh "$jobs"; then
        ok memcheck "$(grep -c 'ERROR SUMMARY: 0 errors' "$logs/memcheck.log") processes, 0 errors"
      else
        fail memcheck
      fi ;;
    format)
      if step format sh -c \
           "git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror"; then
        ok format
      else
        fail format
      fi ;;
    android-headers)
      # Every source compiled against Android's own headers, where
      # CPUBENCH_ANDROID_HEADERS names them; a clone of its own has none.
      if [ -z "${CPUBENCH_ANDROID_HEADERS:-}" ]; then
        skip android-headers "CPUBENCH_ANDROID_HEADERS names no bionic headers"
      elif step android-headers sh tests/build/android_headers.sh \
             "$CPUBENCH_ANDROID_HEADERS"; then
        ok android-headers "$(grep -c '^ok' "$logs/android-headers.log") compiles, armeabi-v7a and arm64-v8a"
      else
        fail android-headers
      fi ;;
    *)
      if cmake --list-presets 2>/dev/null | grep -q "^  \"$1\" "; then
        preset "$1"
      else
        echo "unknown leg: $1" >&2
        exit 2
      fi ;;
  esac
}

legs=("$@")
[ ${#legs[@]} -gt 0 ] || legs=(format gcc-O3 gcc-O2 clang-O3
  clang-O2-unsigned-char gcc-lto clang-lto sanitize memcheck armhf-gcc
  armhf-clang softfp-clang-neon softfp-gcc-d16 armhf-gcc-vfpv4 aarch64-gcc
  aarch64-clang android-headers)
for l in "${legs[@]}"; do run_leg "$l"; done

[ ${#failed[@]} -eq 0 ] || echo "failed: ${failed[*]}"
echo "$passed passed, ${#failed[@]} failed, ${#skipped[@]} skipped"
[ ${#failed[@]} -eq 0 ]
