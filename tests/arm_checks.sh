#!/bin/sh
# Checks that a 32-bit ARM cpubench really uses the hardware FPU: VFP
# attributes in the binary, and the Whetstone arithmetic of pa and p3 done
# by VFP double instructions, with no soft-float helper calls anywhere.
# Usage: arm_checks.sh <readelf> <objdump> <cpubench> <hard-float ABI: 1|0>
set -eu
readelf=$1
objdump=$2
exe=$3
hard_abi=$4
status=0
fail() { echo "FAIL $*"; status=1; }

attrs=$("$readelf" -A "$exe")
echo "$attrs" | grep -E 'Tag_FP_arch|Tag_ABI_VFP_args' || true
echo "$attrs" | grep -Eq 'Tag_FP_arch: *VFPv[3-9]' ||
  fail "no VFPv3 or later Tag_FP_arch"
if [ "$hard_abi" = 1 ]; then
  echo "$attrs" | grep -Eq 'Tag_ABI_VFP_args: *VFP registers' ||
    fail "doubles are not passed in VFP registers"
fi

for fn in _Z2paPddd _Z2p3PdS_S_ddd; do
  code=$("$objdump" -d --no-show-raw-insn --disassemble="$fn" "$exe")
  for op in vadd.f64 vmul.f64 vdiv.f64; do
    n=$(echo "$code" | grep -c "$op" || true)
    echo "$fn $op: $n"
    [ "$n" -gt 0 ] || fail "$fn has no $op"
  done
done

helpers=$("$objdump" -d "$exe" | grep -cE '__aeabi_d(add|sub|mul|div|cmp)' || true)
echo "soft-float helper references: $helpers"
[ "$helpers" = 0 ] || fail "soft-float double helpers are called"
exit $status
