#!/bin/sh
# Checks that a 32-bit ARM build really uses the hardware FPU, in the
# calling convention and with the registers it was built for:
# - the program's own objects (the benchmark library: a linker such as lld
#   keeps only one input's attributes in the executable) carry
#   Tag_FP_arch as configured; hard-float ones pass doubles in VFP
#   registers, softfp ones do not, and are Thumb-2;
# - pa and p3 do their arithmetic in VFP double instructions, and no
#   soft-float helper is called anywhere;
# - a NEON build uses d16-d31 (or q8-q15), a VFPv3-D16 build never does.
# Usage: arm_fpu_test.sh <readelf> <objdump> <benchmark library> <cpubench>
#                        <hard|softfp> <neon|neon-vfpv4|vfpv3-d16>
set -eu
readelf=$1
objdump=$2
lib=$3
exe=$4
abi=$5
fpu=$6
status=0
fail() { echo "FAIL $*"; status=1; }

# One block of attributes per member of the library.
attrs=$("$readelf" -A "$lib")
members=$(echo "$attrs" | grep -c '^File: ' || true)
[ "$members" -gt 0 ] || fail "no objects in $lib"
count() { echo "$attrs" | grep -cE "$1" || true; }
echo "$attrs" | grep -E 'Tag_FP_arch|Tag_ABI_VFP_args|Tag_THUMB_ISA_use|Tag_Advanced_SIMD' |
  sort | uniq -c
case $fpu in
  neon) want_fp='Tag_FP_arch: VFPv3$' ;;
  neon-vfpv4) want_fp='Tag_FP_arch: VFPv4$' ;;
  vfpv3-d16) want_fp='Tag_FP_arch: VFPv3-D16$' ;;
  *) fail "unknown FPU $fpu" ;;
esac
[ "$(count "$want_fp")" = "$members" ] || fail "not every object has $want_fp"
vfp_args=$(count 'Tag_ABI_VFP_args: VFP registers')
if [ "$abi" = hard ]; then
  [ "$vfp_args" = "$members" ] || fail "doubles are not passed in VFP registers"
else
  [ "$vfp_args" = 0 ] || fail "softfp objects pass doubles in VFP registers"
  [ "$(count 'Tag_THUMB_ISA_use: Thumb-2')" = "$members" ] ||
    fail "not every object is Thumb-2"
fi

check_ops() {
  code=$("$objdump" -d --no-show-raw-insn --disassemble="$1" "$exe")
  shift
  for op in "$@"; do
    n=$(echo "$code" | grep -c "$op" || true)
    echo "$fn $op: $n"
    [ "$n" -gt 0 ] || fail "$fn has no $op"
  done
}
fn=pa check_ops _Z2paPddd vadd.f64 vsub.f64 vmul.f64 vdiv.f64
fn=p3 check_ops _Z2p3PdS_S_ddd vadd.f64 vmul.f64 vdiv.f64

all=$("$objdump" -d --no-show-raw-insn "$exe")
helpers=$(echo "$all" | grep -cE '__aeabi_d(add|sub|mul|div|cmp)' || true)
echo "soft-float helper references: $helpers"
[ "$helpers" = 0 ] || fail "soft-float double helpers are called"

# Registers in the operands of VFP and NEON instructions (not in
# addresses or comments).  A static build holds libgcc's unwinder, whose
# helpers that save and restore d16-d31 run only for a frame that saved
# them, which no frame of a D16 build does.
high=$(echo "$all" | awk -F'\t' '/^[0-9a-f]+ <.*>:$/ { fn = $0 }
  fn ~ /<__gnu_Unwind_(Save|Restore)_VFP_D_16_to_31>/ { next }
  $2 ~ /^v/ { ops = $3; sub(/[@;<].*/, "", ops)
  if (ops ~ /(^|[^a-z0-9])(d(1[6-9]|2[0-9]|3[01])|q([89]|1[0-5]))([^0-9]|$)/) n++ }
  END { print n + 0 }')
echo "instructions using d16-d31: $high"
if [ "$fpu" != vfpv3-d16 ]; then
  [ "$high" -gt 0 ] || fail "a NEON build that never uses d16-d31"
else
  [ "$high" = 0 ] || fail "a VFPv3-D16 build uses d16-d31"
fi
exit $status
