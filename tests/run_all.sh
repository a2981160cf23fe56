#!/usr/bin/env bash
# Installs what the tests need (Debian packages, when something is missing)
# and runs every test leg.  A CMake leg is a preset of CMakePresets.json,
# configured, built and tested under its own name; the other legs are the
# format check, the Python lint (pyflakes), valgrind memcheck runs of both programs (on the gcc-O3
# build, which it builds itself) and the compile check against Android's headers
# (skipped when CPUBENCH_ANDROID_HEADERS names none).  Legs run side by
# side in lanes (CPUBENCH_LANES, by default one for every five CPUs, at most
# three), the longest first; memcheck, which builds gcc-O3 itself, runs in
# that leg's lane after it.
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
have pyflakes3 || need+=(pyflakes3)
have valgrind || need+=(valgrind)
have python3 || need+=(python3)
have script || need+=(bsdutils)
have file || need+=(file)
have setpriv || need+=(util-linux)
have ld.lld || need+=(lld)
/usr/bin/python3 -c 'import matplotlib' >/dev/null 2>&1 || need+=(python3-matplotlib)
/usr/bin/python3 -c 'import jsonschema' >/dev/null 2>&1 || need+=(python3-jsonschema)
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
# A leg runs in a lane of its own, a subshell: it leaves its verdict in
# $logs/<leg>.result ("ok ...", "FAIL ..." or "skip ..."), which the tally
# reads once every lane has ended.
ok() { echo "ok   $1${2:+ ($2)}" >"$logs/$1.result"; }
fail() { echo "FAIL $1" >"$logs/$1.result"; }
skip() { echo "skip $1: $2" >"$logs/$1.result"; }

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
    lint)
      # pyflakes over every Python file of bench/ and tests/, the scripts
      # without a .py by their first line (not the templates that CMake
      # fills in): unused imports and names, names that do not exist.
      local py
      py=$(git ls-files bench tests | while read -r f; do
             case $f in *.py) echo "$f" ;; *.in) ;; *)
               if head -n 1 "$f" | grep -q '^#!.*python'; then echo "$f"; fi ;;
             esac
           done)
      if step lint pyflakes3 $py; then
        ok lint "pyflakes, $(echo "$py" | wc -l) files"
      else
        fail lint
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
# The longest first, so that the lanes end together: the two that run the
# sweep's curve under qemu, the sanitizers, the other cross builds, the
# native builds, the short checks.
[ ${#legs[@]} -gt 0 ] || legs=(softfp-clang-neon aarch64-clang sanitize
  aarch64-gcc armhf-gcc armhf-clang softfp-gcc-d16 armhf-gcc-vfpv4 gcc-O3
  memcheck clang-O3 gcc-lto clang-lto gcc-O2 clang-O2-unsigned-char
  android-headers format lint)
for l in "${legs[@]}"; do
  case $l in
    memcheck|format|lint|android-headers) ;;
    *) cmake --list-presets 2>/dev/null | grep -q "^  \"$l\" " ||
         { echo "unknown leg: $l" >&2; exit 2; } ;;
  esac
  rm -f "$logs/$l.result"
done

# The lanes' work: each leg, but memcheck after gcc-O3 where both run,
# since it builds in that leg's folder.
groups=()
with_gcc_O3=false
for l in "${legs[@]}"; do [ "$l" = gcc-O3 ] && with_gcc_O3=true; done
for l in "${legs[@]}"; do
  if [ "$l" = memcheck ] && $with_gcc_O3; then continue; fi
  if [ "$l" = gcc-O3 ] && [[ " ${legs[*]} " == *" memcheck "* ]]; then
    groups+=("gcc-O3 memcheck")
  else
    groups+=("$l")
  fi
done

lanes=${CPUBENCH_LANES:-$((jobs / 5))}
[ "$lanes" -ge 1 ] || lanes=1
[ -n "${CPUBENCH_LANES:-}" ] || [ "$lanes" -le 3 ] || lanes=3
# Each lane builds and tests with its share of the CPUs, and some more:
# a leg spends part of its time in steps that use one.
jobs=$(((2 * jobs + lanes - 1) / lanes))
[ "$jobs" -ge 2 ] || jobs=2
echo "== ${#legs[@]} legs in $lanes lanes, -j $jobs each"

# Says each verdict as its leg ends (a failed leg's tail with it).
said=()
say_new_results() {
  local l
  for l in "${legs[@]}"; do
    [ -f "$logs/$l.result" ] || continue
    [[ " ${said[*]} " == *" $l "* ]] && continue
    said+=("$l")
    cat "$logs/$l.result"
    if grep -q '^FAIL' "$logs/$l.result"; then
      echo "---- $l, the end of its log:"
      tail -n 60 "$logs/$l.log"
    fi
  done
}

running=0
for g in "${groups[@]}"; do
  if [ "$running" -ge "$lanes" ]; then
    wait -n || true
    running=$((running - 1))
    say_new_results
  fi
  (for l in $g; do run_leg "$l"; done) &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || true
  running=$((running - 1))
  say_new_results
done
say_new_results

passed=0
failed=()
skipped=()
for l in "${legs[@]}"; do
  case $(cut -c1-4 "$logs/$l.result" 2>/dev/null) in
    "ok  ") passed=$((passed + 1)) ;;
    skip) skipped+=("$l") ;;
    *) failed+=("$l") ;;
  esac
done
[ ${#failed[@]} -eq 0 ] || echo "failed: ${failed[*]}"
echo "$passed passed, ${#failed[@]} failed, ${#skipped[@]} skipped"
[ ${#failed[@]} -eq 0 ]
