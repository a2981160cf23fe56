#!/usr/bin/env bash
# Installs what the tests need (Debian packages, when something is missing)
# and runs every test: host GCC and Clang at -O2 and -O3, with link-time
# optimisation asked for, with unsigned plain char, with AddressSanitizer
# and UndefinedBehaviorSanitizer, 32-bit ARM GCC and Clang under qemu-arm,
# a valgrind memcheck run of cpubench, and the format check.
#
# Usage: tests/run_all.sh [leg ...]    (default: every leg)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)
out=$root/build/ci
mkdir -p "$out"

# --- what the tests need -------------------------------------------------
need=()
have() { command -v "$1" >/dev/null 2>&1; }
have cmake || need+=(cmake)
have g++ || need+=(g++)
have clang++ || need+=(clang)
have clang-format || need+=(clang-format)
have valgrind || need+=(valgrind)
have python3 || need+=(python3)
have qemu-arm || need+=(qemu-user)
have arm-linux-gnueabihf-g++ || need+=(g++-arm-linux-gnueabihf)
have arm-linux-gnueabi-g++ || need+=(g++-arm-linux-gnueabi)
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

# --- the legs ------------------------------------------------------------
# leg <name> <cmake configure arguments...>: configure, build, run ctest.
failed=()
passed=0
leg() {
  local name=$1
  shift
  local dir=$out/$name
  local log=$out/$name.log
  local start=$SECONDS
  if { cmake -S "$root" -B "$dir" -DCPUBENCH_WERROR=ON "$@" &&
       cmake --build "$dir" -j "$jobs" &&
       ctest --test-dir "$dir" --output-on-failure -j "$jobs"; } >"$log" 2>&1; then
    ok "$name" "$((SECONDS - start)) s"
  else
    echo "FAIL $name ($((SECONDS - start)) s), log follows"
    tail -n 60 "$log"
    failed+=("$name")
  fi
}

# check <name> <command...>: a step that is not a CMake build, its output
# in <name>.log, shown when it fails.
check() {
  local name=$1
  shift
  "$@" >"$out/$name.log" 2>&1 && return 0
  echo "FAIL $name, log follows"
  head -n 60 "$out/$name.log"
  failed+=("$name")
  return 1
}
ok() {
  echo "ok   $1${2:+ ($2)}"
  passed=$((passed + 1))
}

gcc=(-DCMAKE_CXX_COMPILER=g++)
clang=(-DCMAKE_CXX_COMPILER=clang++)
o2=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG")
o3=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG")
lto=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON)

run_leg() {
  case $1 in
    gcc-O3) leg gcc-O3 "${gcc[@]}" "${o3[@]}" -DCPUBENCH_REQUIRE_VALGRIND=ON ;;
    gcc-O2) leg gcc-O2 "${gcc[@]}" "${o2[@]}" -DCPUBENCH_REQUIRE_VALGRIND=ON ;;
    clang-O3) leg clang-O3 "${clang[@]}" "${o3[@]}" -DCPUBENCH_REQUIRE_VALGRIND=ON ;;
    clang-O2-unsigned-char)
      leg clang-O2-unsigned-char "${clang[@]}" "${o2[@]}" \
        -DCMAKE_CXX_FLAGS=-funsigned-char -DCPUBENCH_REQUIRE_VALGRIND=ON ;;
    gcc-lto) leg gcc-lto "${gcc[@]}" "${lto[@]}" -DCPUBENCH_REQUIRE_VALGRIND=ON ;;
    clang-lto) leg clang-lto "${clang[@]}" "${lto[@]}" -DCPUBENCH_REQUIRE_VALGRIND=ON ;;
    armhf-gcc)
      leg armhf-gcc -DCMAKE_TOOLCHAIN_FILE="$root/cmake/armhf-gcc.cmake" \
        -DCMAKE_BUILD_TYPE=Release ;;
    armhf-clang)
      leg armhf-clang -DCMAKE_TOOLCHAIN_FILE="$root/cmake/armhf-clang.cmake" \
        -DCMAKE_BUILD_TYPE=Release ;;
    softfp-clang-neon | softfp-gcc-d16)
      # Android's armeabi-v7a calling convention, on Debian's armel libraries.
      leg "$1" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$1.cmake" \
        -DCMAKE_BUILD_TYPE=Release ;;
    android-headers)
      # Every source compiled against Android's own headers, where
      # CPUBENCH_ANDROID_HEADERS names them; a clone of its own has none.
      if check android-headers sh tests/android_compile.sh \
           "${CPUBENCH_ANDROID_HEADERS:-}"; then
        if grep -q '^SKIP' "$out/android-headers.log"; then
          echo "skip android-headers: $(sed -n 's/^SKIP android: //p' "$out/android-headers.log")"
        else
          ok android-headers "$(grep -c '^ok' "$out/android-headers.log") sources"
        fi
      fi ;;
    sanitize)
      leg sanitize "${gcc[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCPUBENCH_SANITIZE=address,undefined ;;
    memcheck)
      # One run of the optimised cpubench: no errors and no leaks.
      local dir=$out/gcc-O3
      [ -x "$dir/cpubench" ] || run_leg gcc-O3
      if check memcheck valgrind --tool=memcheck --error-exitcode=1 \
           --leak-check=full --errors-for-leak-kinds=all \
           --show-leak-kinds=all "$dir/cpubench"; then
        ok memcheck "$(grep -Eo 'ERROR SUMMARY: [0-9]+ errors' "$out/memcheck.log")"
      fi ;;
    format)
      if check format sh -c \
           "git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror"; then
        ok format
      fi ;;
    known-answers)
      # The Whetstone table against a model of the modules written apart
      # from the program, in double and in 50-digit decimal arithmetic.
      if check known-answers python3 tests/whetstone_model.py --check \
           src/known_answers.h src/known_answers.cpp; then
        ok known-answers
      fi ;;
    *) echo "unknown leg: $1" >&2; exit 2 ;;
  esac
}

legs=("$@")
[ ${#legs[@]} -gt 0 ] || legs=(format known-answers gcc-O3 gcc-O2 clang-O3
  clang-O2-unsigned-char gcc-lto clang-lto sanitize memcheck armhf-gcc
  armhf-clang softfp-clang-neon softfp-gcc-d16 android-headers)
for l in "${legs[@]}"; do run_leg "$l"; done

[ ${#failed[@]} -eq 0 ] || echo "failed: ${failed[*]}"
echo "$passed passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
