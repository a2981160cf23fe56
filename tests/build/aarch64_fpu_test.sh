#!/bin/sh
# Checks that a 64-bit ARM build is what an arm64-v8a phone or an arm64
# board runs, and does its doubles in the FP unit as the benchmark says:
# - the executable and every object of the benchmark library are 64-bit
#   AArch64 ELF, and the executable asks for the LP64 dynamic linker (not
#   the ILP32 one, whose pointers are 32-bit), or for none when static;
# - pa and p3 do their arithmetic in double-precision scalar instructions
#   (fadd, fsub, fmul, fdiv on d registers), not in single precision.
# AArch64 has no soft-float variant and no optional FPU, so there is no
# calling convention or register bank to choose, as there is on 32-bit ARM.
# Usage: aarch64_fpu_test.sh <readelf> <objdump> <benchmark library> <cpubench>
set -eu
readelf=$1
objdump=$2
lib=$3
exe=$4
status=0
fail() { echo "FAIL $*"; status=1; }

headers=$("$readelf" -h "$lib" "$exe")
files=$(echo "$headers" | grep -c 'Class:' || true)
[ "$files" -gt 1 ] || fail "no objects in $lib"
echo "$headers" | grep -E 'Class:|Machine:' | sort | uniq -c
[ "$(echo "$headers" | grep -cE 'Class: +ELF64$' || true)" = "$files" ] ||
  fail "not every file is 64-bit ELF"
[ "$(echo "$headers" | grep -cE 'Machine: +AArch64$' || true)" = "$files" ] ||
  fail "not every file is AArch64"
interp=$("$readelf" -l "$exe" | sed -n 's/.*program interpreter: \(.*\)\]/\1/p')
echo "program interpreter: ${interp:-none}"
case $interp in
  */ld-linux-aarch64.so.1) ;;
  # A static build has none, and no dynamic section either.
  "") "$readelf" -d "$exe" | grep -q 'no dynamic section' ||
        fail "no program interpreter, yet a dynamic section" ;;
  *) fail "the program interpreter is not the LP64 one: $interp" ;;
esac

check_ops() {
  code=$("$objdump" -d --no-show-raw-insn --disassemble="$1" "$exe")
  shift
  for op in "$@"; do
    n=$(echo "$code" | grep -cE "[[:space:]]$op[[:space:]]+d[0-9]+, d[0-9]+, d[0-9]+" || true)
    echo "$fn $op on d registers: $n"
    [ "$n" -gt 0 ] || fail "$fn has no $op of doubles"
  done
}
fn=pa check_ops _Z2paPddd fadd fsub fmul fdiv
fn=p3 check_ops _Z2p3PdS_S_ddd fadd fmul fdiv
exit $status
