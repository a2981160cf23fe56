#!/bin/sh
# Runs a 32-bit ARM cpubench under qemu-arm as several real cores: it must
# run, with its known answers, on a Cortex-A7, A9 and A15; on a Cortex-R5F,
# which has VFPv3-D16 but no NEON, a VFPv3-D16 build must run and a NEON
# build must stop with SIGILL (qemu-arm ends with the guest's signal, so
# the status is 128 + 4), not with any other failure.  A build for VFPv4
# is not run on the Cortex-A9, whose FPU is VFPv3.
# Usage: arm_cores_test.sh <neon|neon-vfpv4|vfpv3-d16> <emulator ...> <cpubench>
set -eu
fpu=$1
shift
status=0
for cpu in cortex-a7 cortex-a9 cortex-a15 cortex-r5f; do
  if [ "$cpu" = cortex-a9 ] && [ "$fpu" = neon-vfpv4 ]; then
    echo "--   $cpu: no VFPv4, not run"
    continue
  fi
  if QEMU_CPU=$cpu "$@" >/dev/null 2>&1; then rc=0; else rc=$?; fi
  want=0
  [ "$cpu" = cortex-r5f ] && [ "$fpu" != vfpv3-d16 ] && want=132
  if [ "$want" = 0 ] && [ "$rc" = 0 ]; then
    echo "ok   $cpu: runs, known answers hold"
  elif [ "$want" = 132 ] && [ "$rc" = 132 ]; then
    echo "ok   $cpu: a NEON build stops with SIGILL without NEON"
  else
    echo "FAIL $cpu: status $rc"
    status=1
  fi
done
exit $status
